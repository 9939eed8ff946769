/*
 * Tests LoadConfigFile and SaveConfigFile against real files in a temporary game folder, with the
 * singletons as the state between them. The file holds three records, Readed, Config and CGShown,
 * in that order, and a fault in one keeps what came before it. A save is refused until a load has
 * been tried in the same run, so most tests load first. PutConfigFile and ConfigFileBytes deal in
 * plain bytes, while ConfigFileRaw shows the scrambled ones on disk. The last test uses separate
 * processes, so only the file can carry state across.
 */
#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/state/ConfigDataManager.h"
#include "tests/game/state/StateTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tools/save/ConfigFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using qztest::Bytes;
using qztools::ConfigLoadStop;

// The name under which the golden file keeps its read flags, with 0 and 2 set out of 64.
constexpr char kFile[] = "bin\\a.bin";

CConfigDataManager& Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

// Counts newlines, so a test can require that exactly one message was added without fixing its
// wording.
int LogLines(const qztest::ScopedGameFolder& folder) {
    const std::string text = folder.Text();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class ConfigFile : public qztest::StateTest {};

TEST_F(ConfigFile, TheGoldenFileIs139BytesAsLaidOut) {
    EXPECT_EQ(qztools::GoldenConfigFile().size(), 139u);
    const Bytes golden = qztools::GoldenConfigFile();
    EXPECT_EQ(std::string(golden.begin(), golden.begin() + 16), "_SAVE_DATA_FILE_");
}

TEST_F(ConfigFile, LoadingTheGoldenFileOverridesTheDefaults) {
    // The two defaults show both outcomes. Index 0 is in the file, so 10 becomes 100; index 5 is
    // not, so 7 survives. Index 1 was never initialised, yet the load adds it with 80, unlike
    // SetConfigValue, which changes only present values.
    Config().InitConfigValue(CFG_VOLUME_BGM, 10);
    Config().InitConfigValue(CFG_ENABLE_FAST_SKIP, 7);
    PutConfigFile(qztools::GoldenConfigFile());
    EXPECT_TRUE(LoadConfigFile());
    const std::map<std::int32_t, std::int32_t> values{{0, 100}, {1, 80}, {5, 7}};
    EXPECT_EQ(Config().GetValues(), values);
    EXPECT_EQ(CQZSingleton<CAppCommonInfo>::GetInstance()->IsFullScreen(), 0);
    const CReadedFlagManager& read = Config().GetReadedFlags();
    EXPECT_TRUE(read.IsRead(kFile, 0));
    EXPECT_FALSE(read.IsRead(kFile, 1));
    EXPECT_TRUE(read.IsRead(kFile, 2));
    EXPECT_EQ(read.FindNode(kFile)->GetLength(), 64u);
    EXPECT_EQ(read.GetFileFlag(kFile), 0);
    EXPECT_TRUE(Config().GetCGShownFlags().Contains("ev01"));
    EXPECT_EQ(m_folder.Text(), "");
}

TEST_F(ConfigFile, SavingTheGoldenStateWritesTheGoldenFile) {
    PutConfigFile(qztools::GoldenConfigFile());
    ASSERT_TRUE(LoadConfigFile());
    // With the old file gone, the comparison below can only pass on bytes that this save wrote.
    std::filesystem::remove(ConfigFilePath());
    EXPECT_TRUE(SaveConfigFile());
    EXPECT_EQ(ConfigFileBytes(), qztools::GoldenConfigFile());
    // Every byte on disk is scrambled.
    EXPECT_EQ(ConfigFileRaw().find("_SAVE_DATA_FILE_"), std::string::npos);
}

TEST_F(ConfigFile, AMissingFileLeavesTheDefaultsAndTheExitWritesThem) {
    Config().InitConfigValue(CFG_VOLUME_SE, 55);
    // Finding no file returns false but still counts as the load, which is why the save below is
    // allowed.
    EXPECT_FALSE(LoadConfigFile());
    EXPECT_EQ(Config().GetConfigValue(CFG_VOLUME_SE), 55);
    EXPECT_TRUE(SaveConfigFile());
    // The three records, in walk order.
    SaveDataLoader3::SaveData data;
    ReadSaveDataFile("cfg.cfg", data);
    std::vector<std::string> names;
    for (const CSaveDataKey& key : data.GetKeys()) {
        names.push_back(key.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Readed", "Config", "CGShown"}));
    // With no read flags the record is still written, with an empty payload.
    EXPECT_EQ(data.FindNode(CSaveDataKey("Readed", 0))->GetPayloadSize(), 0u);
}

TEST_F(ConfigFile, AFileThatIsAFolderIsNotRead) {
    // A folder in the file's place behaves like a missing file: false, the defaults kept and
    // nothing logged.
    std::filesystem::create_directory(ConfigFilePath());
    Config().InitConfigValue(CFG_VOLUME_SE, 55);
    EXPECT_FALSE(LoadConfigFile());
    EXPECT_EQ(Config().GetConfigValue(CFG_VOLUME_SE), 55);
    EXPECT_EQ(m_folder.Text(), "");
}

TEST_F(ConfigFile, MalformedFilesLoadWhatPrecedesTheFaultAndAllocateLittle) {
    for (const qztools::MalformedConfigFile& row : qztools::MalformedConfigFiles()) {
        SCOPED_TRACE(row.name);
        // Each row needs fresh managers, or values loaded by the row before would pass for this
        // row's.
        qztest::ReleaseStateSingletons();
        // Both defaults differ from the file's 100 and 80, so the values afterwards tell whether
        // the Config record was taken.
        Config().InitConfigValue(CFG_VOLUME_BGM, 10);
        Config().InitConfigValue(CFG_VOLUME_SE, 20);
        PutConfigFile(row.plain);
        // The log is shared by all the rows, so only the growth during this load is compared.
        const int linesBefore = LogLines(m_folder);
        bool loaded = false;
        std::size_t largest = 0;
        {
            // The probe covers the load alone. Building the rows and reading the log also allocate
            // and must not count.
            qztest::ScopedAllocationProbe probe;
            loaded = LoadConfigFile();
            largest = probe.Largest();
        }
        const bool fails = row.stop != ConfigLoadStop::Nowhere;
        EXPECT_EQ(loaded, !fails);
        EXPECT_EQ(LogLines(m_folder) - linesBefore, fails ? 1 : 0);
        // Stream buffers are of fixed size; nothing grows with a count from the file.
        EXPECT_LT(largest, 64u * 1024);

        // The three conditions follow the record order. A stop at Config, for example, leaves the
        // read flags loaded, the values at 10 and 20, and no CG names.
        const bool readLoaded =
            row.stop != ConfigLoadStop::Container && row.stop != ConfigLoadStop::Readed;
        const bool configLoaded =
            row.stop == ConfigLoadStop::Nowhere || row.stop == ConfigLoadStop::CGShown;
        // A count of -1 is the special case: the load succeeds and simply yields no names.
        const bool shownLoaded =
            row.stop == ConfigLoadStop::Nowhere && std::string(row.name) != "CGShown n = -1";
        const CReadedFlagManager& read = Config().GetReadedFlags();
        // A name stored twice must end as one node, here 32 long with 1 set and 0 clear, so the
        // general checks on flag 2 do not fit this row.
        if (std::string(row.name) == "Readed file twice") {
            EXPECT_FALSE(read.IsRead(kFile, 0));
            EXPECT_TRUE(read.IsRead(kFile, 1));
            EXPECT_EQ(read.FindNode(kFile)->GetLength(), 32u);
            EXPECT_EQ(read.GetFileFlag(kFile), 1);
            EXPECT_EQ(read.GetNodes().size(), 1u);
        } else {
            EXPECT_EQ(read.IsRead(kFile, 2), readLoaded);
            EXPECT_EQ(read.GetNodes().size(), readLoaded ? 1u : 0u);
        }
        EXPECT_EQ(Config().GetConfigValue(CFG_VOLUME_BGM), configLoaded ? 100 : 10);
        EXPECT_EQ(Config().GetConfigValue(CFG_VOLUME_SE), configLoaded ? 80 : 20);
        EXPECT_EQ(Config().GetCGShownFlags().Contains("ev01"), shownLoaded);
        EXPECT_EQ(Config().GetCGShownFlags().GetNames().size(), shownLoaded ? 1u : 0u);
    }
}

TEST_F(ConfigFile, SavingWithoutTheLoadLeavesTheStoredFileAlone) {
    PutConfigFile(qztools::GoldenConfigFile());
    const std::string before = ConfigFileRaw();
    // No config data at all, as after a start-up that stopped in the DirectX start-up.
    EXPECT_FALSE(SaveConfigFile());
    // Config data a script made, but no load.
    Config().InitConfigValue(CFG_VOLUME_BGM, 1);
    // Going ahead here would replace the stored settings with the single default of 1. The refusal
    // and its message are the same as when no config data existed.
    EXPECT_FALSE(SaveConfigFile());
    EXPECT_EQ(ConfigFileRaw(), before);
    EXPECT_EQ(m_folder.Count("were not loaded in this run"), 2);
    EXPECT_EQ(LogLines(m_folder), 2);
}

TEST_F(ConfigFile, AFailedWriteKeepsTheOldFile) {
    PutConfigFile(qztools::GoldenConfigFile());
    const std::string before = ConfigFileRaw();
    ASSERT_TRUE(LoadConfigFile());
    // Makes the new contents differ from the stored ones, so unchanged bytes below prove that the
    // write never reached the file.
    Config().SetConfigValue(CFG_VOLUME_BGM, 1);
    // A folder where the replacing write puts its temporary file; root cannot write there
    // either.
    std::filesystem::create_directory(ConfigFilePath() + ".tmp");
    EXPECT_FALSE(SaveConfigFile());
    EXPECT_EQ(ConfigFileRaw(), before);
    EXPECT_EQ(LogLines(m_folder), 1);
    EXPECT_EQ(m_folder.Count("cfg.cfg"), 1);
}

// Runs the driver as its own process, with fresh singletons. The program and the folder go in
// front of the options, which are taken by value for that reason.
qztest::ProgramResult Drive(const std::string& folder, std::vector<std::string> options) {
    options.insert(options.begin(), {QZ_CONFIG_DRIVER, folder});
    return qztest::RunProgram(options);
}

TEST_F(ConfigFile, SettingsReadFlagsAndCGNamesSurviveTwoRuns) {
    qztest::TempDir dir;
    // Chosen for the edge cases: 9 has no default, bit 70 needs more than 64 bits, never.bin is
    // flagged without having been read, and the CG names are given out of order.
    qztest::ProgramResult first =
        Drive(dir.Path(),
              {"--init",        "9=5",          "--set",      "0=33",         "--set",
               "2=44",          "--fullscreen", "--read",     "bin\\a.bin:3", "--read",
               "bin\\b.bin:70", "--flag",       "bin\\b.bin", "--flag",       "bin\\never.bin",
               "--cg",          "ev02",         "--cg",       "ev01",         "--cg",
               "ev03"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The state is printed before the changes apply, so 0 and 2 still show 100 here. The request
    // comes from --fullscreen, after the load.
    EXPECT_EQ(first.out, "loaded 0\n"
                         "value 0 100\nvalue 1 100\nvalue 2 100\nvalue 3 1\nvalue 4 1\n"
                         "value 5 0\nvalue 6 1\nvalue 9 5\n"
                         "request 1\n"
                         "saved 1\n");
    // The second run never initialises 9, and starts windowed.
    qztest::ProgramResult second = Drive(dir.Path(), {});
    ASSERT_EQ(second.status, 0) << second.err;
    // Now the request comes first, because the stored mode is applied during the load. Value 9
    // comes from the file alone, bit 70 has grown its node to 128, never.bin left no node, and the
    // CG names come back sorted.
    EXPECT_EQ(second.out, "request 1\n"
                          "loaded 1\n"
                          "value 0 33\nvalue 1 100\nvalue 2 44\nvalue 3 1\nvalue 4 1\n"
                          "value 5 0\nvalue 6 1\nvalue 9 5\n"
                          "read bin\\a.bin 64 3 flag 0\n"
                          "read bin\\b.bin 128 70 flag 1\n"
                          "cg ev01\ncg ev02\ncg ev03\n"
                          "saved 1\n");
}

} // namespace
