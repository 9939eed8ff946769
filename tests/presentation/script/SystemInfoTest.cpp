/*
 * Runs settings scripts through the system-info singleton and checks what their Initialize
 * function leaves in the configuration, save-slot, snapshot, flag and parameter managers. Each
 * case works in a temporary game folder: it writes the script, has it compiled and run, then reads
 * the managers and the log file back. The managers and the two save paths are global, so the
 * fixture resets them around each case. An exact comparison with the log also shows that accepted
 * values are silent and that a refused one leaves a single line.
 */
#include "presentation/script/SystemInfo.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "presentation/script/ScriptHost.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// A game folder with a fresh log and fresh managers; each case writes "AS\InitSystem.as".
class SystemInfo : public testing::Test {
protected:
    // The members are built before this body runs, so the working directory is already the
    // temporary folder and "log.txt" is opened there.
    SystemInfo() {
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        ResetManagers();
    }
    ~SystemInfo() override { ResetManagers(); }

    static void ResetManagers() {
        CQZSingleton<CSaveDataManager>::Release();
        CQZSingleton<CSnapImage>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        CQZSingleton<CGameFlagsManager>::Release();
        CQZSingleton<CGameParameterManager>::Release();
        // The name pattern and the quick-save path are not reset by releasing the singletons
        // above, so they are put back by hand. Otherwise one case would see the paths of the case
        // before it.
        SetSaveNamePattern("save_%05d.sav");
        SetQuickSavePath("save\\q.sav");
    }

    // May be called several times in one test: existing folders are accepted, and each call writes
    // the script again under the same name before running it.
    void RunScript(const std::string& text) {
        std::filesystem::create_directories(m_dir / "AS");
        qztest::WriteFile(m_dir / "AS/InitSystem.as", text);
        CQZSingleton<CSystemInfo>::GetInstance()->Run("AS\\InitSystem.as");
    }
    // Runs `body` inside Initialize.
    void RunInitialize(const std::string& body) {
        RunScript("void Initialize() {\n" + body + "\n}\n");
    }
    // Reads the file from disk while the log manager has it open, so it shows what has been
    // written out so far.
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }

    static CSaveDataManager& Slots() { return *CQZSingleton<CSaveDataManager>::GetInstance(); }
    static CSnapImage& Snap() { return *CQZSingleton<CSnapImage>::GetInstance(); }
    static CConfigDataManager& Config() { return *CQZSingleton<CConfigDataManager>::GetInstance(); }
    static CGameFlagsManager& Flags() { return *CQZSingleton<CGameFlagsManager>::GetInstance(); }
    static CGameParameterManager& Parameters() {
        return *CQZSingleton<CGameParameterManager>::GetInstance();
    }

    qztest::TempDir m_dir;
    qztest::ScopedWorkingDir m_cwd{m_dir.Path()};
};

// The sample game's own settings script, as the build ships it (code page 932).
TEST_F(SystemInfo, TheSampleScriptSetsUpEveryManager) {
    const std::string script = qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/AS/InitSystem.as");
    // Stops here if the sample is missing, since an empty script would make the failures further
    // down misleading.
    ASSERT_FALSE(script.empty());
    // Shipped in code page 932: "システム" in its first comment line.
    ASSERT_NE(script.find("\x83\x56\x83\x58\x83\x65\x83\x80"), std::string::npos);
    RunScript(script);
    // An empty log means that the sample compiled without messages and that none of its values was
    // refused.
    EXPECT_EQ(Log(), "");

    const std::map<std::int32_t, std::int32_t> defaults = {
        {CFG_VOLUME_BGM, 80},        {CFG_VOLUME_SE, 80},          {CFG_VOLUME_VOICE, 100},
        {CFG_CHAR_DRAW_INTERVAL, 2}, {CFG_AUTOMODE_WAIT_FRAME, 1}, {CFG_ENABLE_FAST_SKIP, 0},
        {CFG_STOP_VOICE, 1},         {USER_CFG_INDEX, 1},          {USER_CFG_INDEX + 1, 100},
        {USER_CFG_INDEX + 2, 1},     {USER_CFG_INDEX + 3, 100},
    };
    // The whole map is compared, so a setting that the script initialises beyond these eleven
    // fails the test too.
    EXPECT_EQ(Config().GetValues(), defaults);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Config().GetMaxVolume(i), 100.0f) << i;
    }
    const std::uint32_t intervals[] = {0, 1, 3, 5, 8};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Config().GetIntervalRenderingText(i), intervals[i]) << i;
    }
    const std::uint32_t waits[] = {60, 120, 180, 240};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Config().GetWaitFrameAutoSkipMode(i), waits[i]) << i;
    }
    Config().SetConfigValue(CFG_CHAR_DRAW_INTERVAL, 2);
    // The setting is an index into the interval table, not the interval itself: entry 2 of {0, 1,
    // 3, 5, 8} is 3.
    EXPECT_EQ(Config().GetCharDrawInterval(), 3u);
    // Works the same way: the default 1 picks the second wait, 120 frames.
    EXPECT_EQ(Config().GetAutoModeWait(), 120u);

    EXPECT_EQ(Slots().GetTotal(), 60);
    EXPECT_EQ(Slots().GetVisible(), 12);
    // Slot numbers are filled up to five digits, so 7 becomes 00007. Slot -1 stands for the quick
    // save, which has a path of its own.
    EXPECT_EQ(GetSaveFilePath(7), "save\\save_00007.sav");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\q.sav");
    const float digitX[] = {16,  28,  40,  96,  108, 120, 132, 152, 164,
                            184, 196, 224, 236, 256, 268, 288, 300};
    for (std::uint32_t k = 0; k < CSaveDataManager::kDigitPositions; ++k) {
        const SaveDataDigitPlacement& p = Slots().GetDigitPlacements()[k];
        EXPECT_EQ(p.x, digitX[k]) << k;
        // The 17 digits stand in two rows: positions 0 to 10 at height 8, and the remaining six at
        // height 32.
        EXPECT_EQ(p.y, k < 11 ? 8.0f : 32.0f) << k;
        EXPECT_EQ(p.z, 0.0f) << k;
    }
    for (std::uint32_t d = 0; d < CSaveDataManager::kDecimalDigits; ++d) {
        // Digit d uses pattern 10 + d, so a 3 is drawn with pattern 13.
        EXPECT_EQ(Slots().GetDigitPatternNumbers()[d], static_cast<std::int32_t>(10 + d)) << d;
    }
    EXPECT_EQ(Flags().GetFlagCount(), 1024u);
    EXPECT_EQ(Parameters().GetCount(), 256u);
    int w = 0;
    int h = 0;
    Snap().GetSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // Three bytes per pixel: 160 x 120 x 3 = 57600.
    EXPECT_EQ(Snap().GetPixelBytes(), 57600u);
}

TEST_F(SystemInfo, TablesAndValues) {
    RunInitialize("InitConfigValue(USER_CFG_INDEX, 5);\n"
                  "InitConfigValue(USER_CFG_INDEX, 6);\n"
                  "InitMaxVolume();\n"
                  "AddMaxVoluem(7);\n"
                  "InitMaxVolume();\n"
                  "AddMaxVoluem(100);\n"
                  "InitIntervalRenderingText();\n"
                  "AddIntervalRenderingText(4);\n"
                  "InitWaitFrameAutoSkipMode();\n"
                  "AddWaitFrameAutoSkipMode(90);\n"
                  "AllocGameParam(3);\n"
                  "AllocGameFlags(10);");
    // The index is initialised twice, with 5 and then 6, and the first value stays.
    EXPECT_EQ(Config().GetConfigValue(USER_CFG_INDEX), 5);
    // The second InitMaxVolume empties the table, so the 7 is gone and 100 is entry 0. If it did
    // not, entry 0 would still be 7.
    EXPECT_EQ(Config().GetMaxVolume(0), 100.0f);
    EXPECT_EQ(Config().GetIntervalRenderingText(0), 4u);
    EXPECT_EQ(Config().GetWaitFrameAutoSkipMode(0), 90u);
    EXPECT_EQ(Parameters().GetCount(), 3u);
    EXPECT_EQ(Flags().GetFlagCount(), 10u);
    EXPECT_EQ(Log(), "");
}

TEST_F(SystemInfo, SaveNameChangesEverySlotAndLeavesTheQuickSave) {
    RunInitialize("SetSaveName('save\\\\save_%05d.sav');");
    // The path starts with the folder given in the script; the fixture's own pattern has none.
    EXPECT_EQ(GetSaveFilePath(0), "save\\save_00000.sav");
    EXPECT_EQ(GetSaveFilePath(59), "save\\save_00059.sav");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\q.sav");
    // This second script sets only the quick-save path. Slot 1 must still use the pattern from the
    // first run, which shows that a run does not reset what it does not mention.
    RunInitialize("SetQuicSavePath('save\\\\quick.sav');");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\quick.sav");
    EXPECT_EQ(GetSaveFilePath(1), "save\\save_00001.sav");
    EXPECT_EQ(Log(), "");
}

TEST_F(SystemInfo, SlotLayoutDigitsAndSnapSize) {
    RunInitialize("SetSaveDataInfo(60, 12);\n"
                  "SetSaveDataInfoNumber(16, 1.5f, 2.5f, 3.5f);\n"
                  "SetSaveDataInfoNumberPatNo(9, 19);\n"
                  "SetSnapImageSize(160, 120);");
    EXPECT_EQ(Slots().GetTotal(), 60);
    EXPECT_EQ(Slots().GetVisible(), 12);
    // Position 16 is the last one. The three coordinates differ, so a mix-up in their order would
    // show here.
    EXPECT_EQ(Slots().GetDigitPlacements()[16].y, 2.5f);
    EXPECT_EQ(Slots().GetDigitPatternNumbers()[9], 19);
    EXPECT_EQ(Snap().GetPixelBytes(), 57600u);
    EXPECT_EQ(Log(), "");
}

// Each refused value leaves the one before it and logs one line.
TEST_F(SystemInfo, RefusalsKeepThePreviousValue) {
    // One refused call, the exact line it logs, and a check that the value set before it is still
    // there.
    struct Case {
        std::string call;
        std::string line;
        std::function<bool()> kept;
    };
    // These checks look for the values that the common part of the script below sets, so both
    // places must change together.
    auto slotsKept = [] { return Slots().GetTotal() == 60 && Slots().GetVisible() == 12; };
    auto patternKept = [] { return GetSaveNamePattern() == "save\\s_%03d.sav"; };
    auto quickKept = [] { return GetQuickSavePath() == "save\\quick.sav"; };
    auto snapKept = [] { return Snap().GetPixelBytes() == 160u * 120u * 3u; };
    // A save name needs exactly one complete number conversion: none, two, or one cut off as in
    // "%05" are refused. So are paths that climb out of the game folder, name a drive or start at
    // the root. The numeric cases use negative sizes, indices one past the last, and counts that
    // are too large, such as 1025 visible slots or 0xFFFFFFFF flags.
    const Case kCases[] = {
        {"SetSaveName('save.sav');", "SetSaveName: refused \"save.sav\"\n", patternKept},
        {"SetSaveName('save_%d_%d.sav');", "SetSaveName: refused \"save_%d_%d.sav\"\n",
         patternKept},
        {"SetSaveName('save_%05');", "SetSaveName: refused \"save_%05\"\n", patternKept},
        {"SetSaveName('..\\\\x%d.sav');", "SetSaveName: refused \"..\\x%d.sav\"\n", patternKept},
        {"SetSaveName('C:\\\\x%d.sav');", "SetSaveName: refused \"C:\\x%d.sav\"\n", patternKept},
        {"SetSaveName('/x%d.sav');", "SetSaveName: refused \"/x%d.sav\"\n", patternKept},
        {"SetQuicSavePath('..\\\\q.sav');", "SetQuicSavePath: refused \"..\\q.sav\"\n", quickKept},
        {"SetQuicSavePath('');", "SetQuicSavePath: refused \"\"\n", quickKept},
        {"SetSaveDataInfo(60, -1);", "SetSaveDataInfo: refused 60 slots, -1 visible\n", slotsKept},
        {"SetSaveDataInfo(-1, 6);", "SetSaveDataInfo: refused -1 slots, 6 visible\n", slotsKept},
        {"SetSaveDataInfo(2000, 1025);", "SetSaveDataInfo: refused 2000 slots, 1025 visible\n",
         slotsKept},
        {"SetSaveDataInfoNumber(17, 9.0f, 9.0f, 9.0f);",
         "SetSaveDataInfoNumber: refused digit position 17\n",
         [] { return Slots().GetDigitPlacements()[16].x == 1.0f; }},
        {"SetSaveDataInfoNumberPatNo(10, 99);", "SetSaveDataInfoNumberPatNo: refused digit 10\n",
         [] { return Slots().GetDigitPatternNumbers()[9] == 7; }},
        {"SetSnapImageSize(0, 0);", "SetSnapImageSize: refused 0 x 0\n", snapKept},
        {"SetSnapImageSize(5000, 5000);", "SetSnapImageSize: refused 5000 x 5000\n", snapKept},
        {"SetSnapImageSize(-160, 120);", "SetSnapImageSize: refused -160 x 120\n", snapKept},
        {"AllocGameFlags(0xFFFFFFFF);",
         "AllocGameFlags: 4294967295 flags refused (at most 1048576)\n",
         [] { return Flags().GetFlagCount() == 10; }},
    };
    for (const Case& c : kCases) {
        // Each round starts from fresh managers and a newly opened log, because the comparison
        // below expects the log to hold this round's line and nothing else.
        ResetManagers();
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        // Valid values come first and log nothing. The refused call is appended as the last
        // statement, so there is an earlier value for it to damage.
        RunInitialize("SetSaveName('save\\\\s_%03d.sav');\n"
                      "SetQuicSavePath('save\\\\quick.sav');\n"
                      "SetSaveDataInfo(60, 12);\n"
                      "SetSaveDataInfoNumber(16, 1.0f, 1.0f, 1.0f);\n"
                      "SetSaveDataInfoNumberPatNo(9, 7);\n"
                      "SetSnapImageSize(160, 120);\n"
                      "AllocGameFlags(10);\n" +
                      c.call);
        EXPECT_EQ(Log(), c.line) << c.call;
        EXPECT_TRUE(c.kept()) << c.call;
    }
}

TEST_F(SystemInfo, ScriptsThatRunNothing) {
    // No Initialize.
    RunScript("void Setup() { SetSaveDataInfo(60, 12); }\n");
    EXPECT_EQ(Slots().GetTotal(), 0);
    // A script without Initialize is not an error: it compiles, its other function is not called,
    // and nothing is logged.
    EXPECT_EQ(Log(), "");
    // A compile error: its lines, nothing run.
    RunScript("void Initialize() {\n  SetSaveDataInfo(60, 12);\n  Nothing();\n}\n");
    // The valid call stands before the faulty line, yet the total stays 0: a script that does not
    // compile is not run in part.
    EXPECT_EQ(Slots().GetTotal(), 0);
    // The log is not reopened between the two runs, so this also confirms that the first one wrote
    // nothing. The error points to row 3, column 3, behind the two spaces of indentation.
    EXPECT_EQ(Log(), "AS\\InitSystem.as(1,1) : INFO : Compiling void Initialize()\n"
                     "AS\\InitSystem.as(3,3) : ERR  : No matching symbol 'Nothing'\n");
}

TEST_F(SystemInfo, MissingFileLogsTheFileLayerLineOnly) {
    // Run is called directly, without the helper that would write the script first.
    CQZSingleton<CSystemInfo>::GetInstance()->Run("AS\\InitSystem.as");
    EXPECT_EQ(Slots().GetTotal(), 0);
    EXPECT_EQ(Snap().GetPixelBytes(), 0u);
    // Without a script the managers still answer, with empty tables and counts of 0.
    EXPECT_TRUE(Config().GetValues().empty());
    EXPECT_EQ(Flags().GetFlagCount(), 0u);
    EXPECT_EQ(Parameters().GetCount(), 0u);
    EXPECT_EQ(Log(), "\x83\x74\x83\x40\x83\x43\x83\x8B[AS\\InitSystem.as]\x82\xCC\x93\xC7\x82"
                     "\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n");
}

// The settings engine offers no system API and no math.
TEST_F(SystemInfo, NoSystemApiOrMath) {
    RunInitialize("Log('x'); float f = cos(0.0f);");
    // Both names are looked for, since the compiler goes on after the first unknown symbol and
    // reports the second as well.
    EXPECT_NE(Log().find("ERR  : No matching symbol 'Log'"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ERR  : No matching symbol 'cos'"), std::string::npos) << Log();
}

// Start-up's port reaches the singleton.
TEST_F(SystemInfo, PortRunsTheScript) {
    // The script is written by hand because RunScript would call the singleton itself and bypass
    // the port under test.
    std::filesystem::create_directories(m_dir / "AS");
    qztest::WriteFile(m_dir / "AS/InitSystem.as",
                      "void Initialize() { SetSaveDataInfo(30, 6); }\n");
    SystemInfoPort().Run("AS\\InitSystem.as");
    EXPECT_EQ(Slots().GetTotal(), 30);
}

TEST(SystemInfoEngine, Manifest) {
    const std::vector<std::string> expected = {
        "void InitIntervalRenderingText()",
        "void AddIntervalRenderingText(uint)",
        "void InitWaitFrameAutoSkipMode()",
        "void AddWaitFrameAutoSkipMode(uint)",
        "void InitMaxVolume()",
        "void AddMaxVoluem(uint)",
        "void InitConfigValue(int, int)",
        "void SetSaveDataInfo(int, int)",
        "void SetSaveName(string&in)",
        "void SetQuicSavePath(string&in)",
        "void AllocGameParam(uint)",
        "void AllocGameFlags(uint)",
        "void SetSnapImageSize(int, int)",
        "void SetSaveDataInfoNumber(uint, float, float, float)",
        "void SetSaveDataInfoNumberPatNo(uint, uint)",
    };
    // Scripts call the natives by exactly these spellings, AddMaxVoluem and SetQuicSavePath
    // included, so renaming one stops existing settings scripts from compiling.
    qztest::ExpectManifest(&RegisterSystemInfoAPI, expected);
}

} // namespace
