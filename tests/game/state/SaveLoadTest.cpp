// Save games over the real managers and two recording objects: what a save holds, the order of
// a load's passes, the files that are refused before anything changes, and a load that fails
// part-way putting the running game back.

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/SaveData.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/VCPUSceneManager.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "program/Program.h"
#include "tests/game/state/SnapTestSupport.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/save/PayloadBuilder.h"
#include "tools/save/SaveContainerWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using qztest::Bytes;

// A saved object that records its hooks and keeps one number as its record.
class Recorder : public ISavedObject<_tagSaveData> {
public:
    // Registering puts the object among those that a save or load walks. The call list belongs to
    // the fixture and has to outlive the recorder.
    Recorder(Calls& calls, const char* name) : m_calls(calls) { Register(name, 0); }
    void Save(SaveDataLoader3::save_ostream& out) override { QZLib::WriteLE(out, value); }
    void Load(SaveDataLoader3::save_istream& in, std::int32_t) override {
        // The number is read before anything is noted or changed: a record that is too short
        // throws here, leaving neither a "load" entry nor a half-taken value.
        const auto read = QZLib::ReadLE<std::int32_t>(in);
        m_calls.push_back("load " + GetKey().name);
        value = read;
    }
    void BeforeLoad() override { m_calls.push_back("before " + GetKey().name); }
    void AfterLoad() override { m_calls.push_back("after " + GetKey().name); }

    std::int32_t value = 0;

private:
    Calls& m_calls;
};

// Every saved object of the game as the start-up makes them, without a device or a sound
// engine, and the two recorders.
class SaveLoad : public testing::Test {
protected:
    void SetUp() override {
        ::mkdir(Host("save").c_str(), 0755);
        // Later checks rest on these small sizes: the inspector's listing expects 16 flags and 2
        // sound channels, and 24 pixel bytes for the 4 x 2 image.
        Flags().Alloc(16);
        Params().Alloc(4);
        CQZSingleton<CSEManager>::GetInstance()->Alloc(2);
        CQZSingleton<CBGMManager>::GetInstance();
        CQZSingleton<CLoopSEManager>::GetInstance();
        CQZSingleton<CNovelSystem>::GetInstance();
        Snap().Register("SnapImage", 0);
        Snap().SetSize(4, 2);
        // Owned by the fixture, unlike the singletons around it, and so released by hand in
        // TearDown.
        m_sceneFlow = std::make_unique<CVCPUSceneManager>();
        m_first = std::make_unique<Recorder>(m_calls, "FirstFake");
        m_second = std::make_unique<Recorder>(m_calls, "SecondFake");
    }
    void TearDown() override {
        m_first.reset();
        m_second.reset();
        m_sceneFlow.reset();
        // Drops the singletons, so the next case's SetUp begins with new managers.
        ReleaseGameManagers();
    }

    static CGameFlagsManager& Flags() { return *CQZSingleton<CGameFlagsManager>::GetInstance(); }
    static CGameParameterManager& Params() {
        return *CQZSingleton<CGameParameterManager>::GetInstance();
    }
    static CMessageLogManager& Log() { return *CQZSingleton<CMessageLogManager>::GetInstance(); }
    static CSnapImage& Snap() { return *CQZSingleton<CSnapImage>::GetInstance(); }

    // One game's state in every object.
    void PlayA() {
        Flags().Set(3, true);
        Params().Set(0, 1);
        Log().GetRing().Push().Set("Yuki", "yuki", "first line", "voice\\y.ogg");
        m_first->value = 11;
        m_second->value = 12;
    }
    void PlayB() {
        // Flag 3 from PlayA has to be off here, or a load that restores no flags would still pass
        // the check for it.
        Flags().ClearAll();
        Flags().Set(9, true);
        Params().Set(0, 7);
        // Without this the entry from PlayA could stay in the ring, and the text at 0 would not
        // tell the two games apart.
        Log().ClearEntries();
        Log().GetRing().Push().Set("Haru", "haru", "another line", "");
        m_first->value = 21;
        m_second->value = 22;
    }

    // The records of a save file by name.
    std::map<std::string, Bytes> Records(const std::string& path) const {
        SaveDataLoader3::SaveData data;
        ReadSaveDataFile(path.c_str(), data);
        // The map sorts by "name id", so two saves compare equal whatever order their records have
        // in the file.
        std::map<std::string, Bytes> records;
        for (const CSaveDataKey& key : data.GetKeys()) {
            SaveDataLoader3::save_istream in;
            data.FindNode(key)->GetReader(in);
            // Skip gives the start of the bytes it passes over. An empty record is not skipped,
            // and the null pair then makes an empty payload.
            const unsigned char* bytes = in.GetSize() != 0 ? in.Skip(in.GetSize()) : nullptr;
            records[key.name + " " + std::to_string(key.id)] = Bytes(bytes, bytes + in.GetSize());
        }
        return records;
    }
    // The save at path with records replaced (nullopt: left out) and added, written as a
    // crafted file.
    void Craft(const std::string& from, const std::string& to,
               const std::map<std::string, std::optional<Bytes>>& changes) const {
        std::vector<qztools::SaveRecord> records;
        // A copy that loses each change as it is used; what remains after the walk names records
        // the save did not have, and these are added.
        std::map<std::string, std::optional<Bytes>> left = changes;
        for (const auto& [key, payload] : Records(from)) {
            // The keys read "name id", so the name ends at the first space. The records are
            // written back with id 0, which is what the objects here register with.
            const std::string name = key.substr(0, key.find(' '));
            auto change = left.find(name);
            if (change == left.end()) {
                records.push_back({name, 0, payload});
                continue;
            }
            // A change without a payload writes nothing, which leaves the record out of the new
            // file.
            if (change->second) {
                records.push_back({name, 0, *change->second});
            }
            left.erase(change);
        }
        for (const auto& [name, payload] : left) {
            // What is left is dereferenced, so a nullopt may only name a record that the source
            // save holds.
            records.push_back({name, 0, *payload});
        }
        std::string error;
        ASSERT_TRUE(qztools::WriteContainer(records, Host(to), kScrambleMask, error)) << error;
    }
    static std::string Host(const std::string& path) { return qztest::GameHostPath(path); }

    // Declared first and so destroyed last: the folder outlasts the objects below, and the call
    // list outlasts the recorders that refer to it.
    qztest::ScopedGameFolder m_folder;
    Calls m_calls;
    // The scene flow's machine belongs to the application, not to a holder.
    std::unique_ptr<CVCPUSceneManager> m_sceneFlow;
    std::unique_ptr<Recorder> m_first;
    std::unique_ptr<Recorder> m_second;
};

TEST_F(SaveLoad, ASaveHoldsOneRecordPerRegisteredKeyAndALoadRestoresEveryObject) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    const std::map<std::string, Bytes> saved = Records("save\\a.sav");
    std::vector<std::string> keys;
    for (const auto& [key, payload] : saved) {
        keys.push_back(key);
    }
    // The map's byte order puts "SE" before "SceneManager", as capital letters sort before small
    // ones.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"BGM 0", "FirstFake 0", "GameFlags 0", "GameParameter 0",
                                        "Log 0", "LoopSE 0", "NovelSystem 0", "SE 0",
                                        "SceneManager 0", "SecondFake 0", "SnapImage 0"}));

    PlayB();
    ASSERT_TRUE(SaveGame("save\\b.sav"));
    // The two games have to differ, or the comparison after the load would prove nothing.
    ASSERT_NE(Records("save\\b.sav"), saved);
    ASSERT_TRUE(CanLoadGame("save\\a.sav"));
    // Only the calls made by LoadGame itself are to be in the list checked below.
    m_calls.clear();
    ASSERT_TRUE(LoadGame("save\\a.sav"));
    ASSERT_TRUE(SaveGame("save\\again.sav"));
    // Saving once more and comparing all records covers the objects that have no check of their
    // own below.
    EXPECT_EQ(Records("save\\again.sav"), saved);
    EXPECT_TRUE(Flags().Get(3));
    EXPECT_EQ(Params().Get(0), 1);
    EXPECT_EQ(Log().GetText(0), "first line");
    EXPECT_EQ(m_first->value, 11);
    // Every before-load hook, then every load, then every after-load hook, in walk order.
    const auto& registry = CSavedObjectRegistry<_tagSaveData>::Get();
    // The walk goes by the registry's buckets, which depend on the key, so the expected order of
    // the two recorders is worked out here and not written down.
    const bool firstFirst = registry.BucketOf(CSaveDataKey("FirstFake", 0)) <
                            registry.BucketOf(CSaveDataKey("SecondFake", 0));
    const std::string a = firstFirst ? "FirstFake" : "SecondFake";
    const std::string b = firstFirst ? "SecondFake" : "FirstFake";
    EXPECT_EQ(m_calls, (Calls{"before " + a, "before " + b, "load " + a, "load " + b, "after " + a,
                              "after " + b}));
    EXPECT_EQ(m_folder.Text(), "");
}

TEST_F(SaveLoad, ExtraRecordsAreIgnored) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    // No object is registered under this name, so the load finds nobody to give the record to and
    // goes on.
    Craft("save\\a.sav", "save\\extra.sav", {{"Extra", Bytes{1, 2, 3}}});
    PlayB();
    EXPECT_TRUE(CanLoadGame("save\\extra.sav"));
    EXPECT_TRUE(LoadGame("save\\extra.sav"));
    EXPECT_EQ(m_first->value, 11);
}

// Files refused before the first hook: the running game stays as it is.
TEST_F(SaveLoad, FilesThatCannotBeLoadedChangeNothingAndRunNoHook) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    // The reverse of an extra record: a registered object without its record makes the whole file
    // unfit to load.
    Craft("save\\a.sav", "save\\missing.sav", {{"SecondFake", std::nullopt}});
    std::string error;
    // A well-formed container that holds no records, so the refusal is about its content and not
    // its form.
    ASSERT_TRUE(qztools::WriteContainer({}, Host("save\\empty.sav"), kScrambleMask, error));
    const std::string plain = qztest::ReadFile(Host("save\\a.sav"));
    qztest::WriteFile(Host("save\\mask.sav"), [&] {
        std::string other = plain;
        for (char& c : other) {
            // The bytes on disk are already scrambled: XOR with the mask takes that off, and XOR
            // with 0x01 puts another mask on.
            c = static_cast<char>(c ^ kScrambleMask ^ 0x01);
        }
        return other;
    }());
    qztest::WriteFile(Host("save\\cut.sav"), plain.substr(0, plain.size() / 2));
    PlayB();
    // Holds the running game as it is before the refused loads, for the comparison at the end.
    ASSERT_TRUE(SaveGame("save\\b.sav"));
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case kCases[] = {
        {"save\\missing.sav", "save\\missing.sav: no record [SecondFake] 0"},
        {"save\\none.sav", "save\\none.sav: cannot be opened"},
        {"save\\empty.sav", "no record"},
        {"save\\mask.sav", "another mask"},
        {"save\\cut.sav", "save\\cut.sav: "},
    };
    for (const Case& c : kCases) {
        std::string reason;
        EXPECT_FALSE(CanLoadGame(c.path, &reason)) << c.path;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The log gathers lines over the whole case, so each load is measured by how far the count
        // goes up.
        const int before = m_folder.Count("Failed to load the game");
        EXPECT_FALSE(LoadGame(c.path)) << c.path;
        EXPECT_EQ(m_folder.Count("Failed to load the game"), before + 1) << c.path;
        // The path stands in the log once although two calls were refused: CanLoadGame gives its
        // reason to the caller and logs nothing, and only LoadGame writes a line.
        EXPECT_EQ(m_folder.Count(c.path), 1) << m_folder.Text();
    }
    // The list was not cleared in this case, so it also shows that saving runs none of these
    // hooks.
    EXPECT_EQ(m_calls, Calls{}) << "no hook ran";
    ASSERT_TRUE(SaveGame("save\\after.sav"));
    EXPECT_EQ(Records("save\\after.sav"), Records("save\\b.sav"));
}

// Records that fail after others were taken: each puts the game before the load back.
TEST_F(SaveLoad, ARecordFailingPartWayPutsTheGameBack) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    struct Case {
        const char* record;
        Bytes payload;
        const char* reason;
    };
    // Each payload breaks in its own way: a track number of 5, a negative size, a size far beyond
    // the bytes given, a picture record that ends after its size, two bytes where four are read,
    // and a log that claims one entry but ends after the name.
    const Case kCases[] = {
        {"BGM", qztools::PayloadBuilder().U32(5).Get(), "current track 5"},
        {"SnapImage", qztools::PayloadBuilder().I32(-1).I32(2).Byte(0).Str("").Get(), "size -1"},
        {"SnapImage", qztools::PayloadBuilder().I32(4096).I32(4096).Byte(0).Str("").Get(),
         "do not fit"},
        {"SnapImage", qztools::PayloadBuilder().I32(4).I32(2).Get(), "do not fit"},
        {"SecondFake", Bytes{1, 2}, "[SecondFake] 0"},
        {"Log", qztools::PayloadBuilder().I32(1).Str("name").Get(), "[Log] 0"},
    };
    PlayB();
    ASSERT_TRUE(SaveGame("save\\b.sav"));
    for (const Case& c : kCases) {
        // The other records stay good, so objects walked before the bad one have already taken
        // their data from game A when the load fails.
        Craft("save\\a.sav", "save\\bad.sav", {{c.record, c.payload}});
        m_calls.clear();
        // CanLoadGame looks for the keys and does not try the payloads, so these files pass it and
        // fail only inside LoadGame.
        ASSERT_TRUE(CanLoadGame("save\\bad.sav")) << "every key is there";
        const int before = m_folder.Count("Failed to load the game from [save\\bad.sav]");
        EXPECT_FALSE(LoadGame("save\\bad.sav")) << c.record;
        EXPECT_EQ(m_folder.Count("Failed to load the game from [save\\bad.sav]"), before + 1);
        const std::string text = m_folder.Text();
        // Lines of earlier rows are still in the log; the last match is the one this load wrote.
        const std::string line = text.substr(text.rfind("Failed to load the game"));
        EXPECT_NE(line.find(std::string("record [") + c.record + "] 0"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("the game goes on as it was"), std::string::npos) << line;
        ASSERT_TRUE(SaveGame("save\\after.sav"));
        // Equal records mean that the objects loaded before the failure are back at game B as
        // well, not only the one that failed.
        EXPECT_EQ(Records("save\\after.sav"), Records("save\\b.sav")) << c.record;
    }
    EXPECT_EQ(Params().Get(0), 7);
    EXPECT_EQ(Log().GetText(0), "another line");
}

TEST_F(SaveLoad, AFailedSaveKeepsTheOldFileByteForByte) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    const std::string old = qztest::ReadFile(Host("save\\a.sav"));
    PlayB();
    // Root writes through any permission: a folder where the temporary file goes stops it.
    ASSERT_EQ(::mkdir(Host("save\\a.sav.tmp").c_str(), 0755), 0);
    // The new save goes to the path with .tmp added and takes the old file's place only once it is
    // written, so a failure before that leaves the old file whole.
    EXPECT_FALSE(SaveGame("save\\a.sav"));
    EXPECT_EQ(qztest::ReadFile(Host("save\\a.sav")), old);
    EXPECT_EQ(m_folder.Count("save\\a.sav"), 1) << m_folder.Text();
    // A missing folder is not made for the save; the call fails and logs the path once.
    EXPECT_FALSE(SaveGame("save\\none\\a.sav"));
    EXPECT_EQ(m_folder.Count("save\\none\\a.sav"), 1) << m_folder.Text();
}

TEST_F(SaveLoad, TheQuickSaveIsSlotMinusOne) {
    PlayA();
    ASSERT_TRUE(SaveGame(GetSaveFilePath(-1)));
    EXPECT_TRUE(qztest::FileExists(Host("save\\q.sav")));
    PlayB();
    // Saved by slot number and loaded by the quick save path: both have to lead to the same file.
    EXPECT_TRUE(LoadGame(GetQuickSavePath()));
    EXPECT_EQ(Params().Get(0), 1);
}

// The inspector decodes every record the game writes, to its last byte.
TEST_F(SaveLoad, QzsaveListsEveryRecordOfARealSaveFieldByField) {
    PlayA();
    ASSERT_TRUE(SaveGame("save\\a.sav"));
    // The inspector runs as a program of its own, so its decoding is held against bytes the game
    // really wrote and not against crafted records.
    const qztest::ProgramResult r =
        qztest::RunProgram({QZSAVE_EXE, "dump", "--fields", Host("save\\a.sav")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The values are those of PlayA and SetUp: flag 3 of 16, parameter 0 set to 1, and 4 * 2 * 3 =
    // 24 pixel bytes.
    for (const char* line :
         {"SnapImage 0 ", "  size 4 x 2, 24 pixel bytes\n", "  file flag 0, name \n", "Log 0 ",
          "  entry 0: name Yuki, key yuki, text first line, voice voice\\y.ogg\n", "NovelSystem 0 ",
          "  member records 0 bytes\n", "SceneManager 0 ", "  restart address 0\n", "GameFlags 0 ",
          "  flags 16, set 3\n", "GameParameter 0 ", "  parameter 0 = 1\n", "BGM 0 ",
          "  track 1: file , ", "LoopSE 0 ", "  slots 16\n", "SE 0 ", "  channels 2\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    // The tool prints this phrase when a record goes on after its last known field, so its absence
    // shows that each was decoded to the end.
    EXPECT_EQ(r.out.find("bytes more"), std::string::npos) << r.out;
}

} // namespace
