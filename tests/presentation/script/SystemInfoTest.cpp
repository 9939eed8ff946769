#include "presentation/script/SystemInfo.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// A game folder with a fresh log and fresh managers; each case writes "AS\InitSystem.as".
class SystemInfo : public testing::Test {
protected:
    SystemInfo() {
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        ResetManagers();
    }
    ~SystemInfo() override { ResetManagers(); }

    static void ResetManagers() {
        CQZSingleton<CSaveDataManager>::Release();
        CQZSingleton<CSnapImage>::Release();
        SetSaveNamePattern("save_%05d.sav");
        SetQuickSavePath("save\\q.sav");
    }

    void RunScript(const std::string& text) {
        std::filesystem::create_directories(m_dir / "AS");
        qztest::WriteFile(m_dir / "AS/InitSystem.as", text);
        CQZSingleton<CSystemInfo>::GetInstance()->Run("AS\\InitSystem.as");
    }
    // Runs `body` inside Initialize.
    void RunInitialize(const std::string& body) {
        RunScript("void Initialize() {\n" + body + "\n}\n");
    }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }

    static CSaveDataManager& Slots() { return *CQZSingleton<CSaveDataManager>::GetInstance(); }
    static CSnapImage& Snap() { return *CQZSingleton<CSnapImage>::GetInstance(); }

    qztest::TempDir m_dir;
    qztest::ScopedWorkingDir m_cwd{m_dir.Path()};
};

TEST_F(SystemInfo, SaveNameChangesEverySlotAndLeavesTheQuickSave) {
    RunInitialize("SetSaveName('save\\\\save_%05d.sav');");
    EXPECT_EQ(GetSaveFilePath(0), "save\\save_00000.sav");
    EXPECT_EQ(GetSaveFilePath(59), "save\\save_00059.sav");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\q.sav");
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
    EXPECT_EQ(Slots().GetDigitPlacements()[16].y, 2.5f);
    EXPECT_EQ(Slots().GetDigitPatternNumbers()[9], 19);
    EXPECT_EQ(Snap().GetPixelBytes(), 57600u);
    EXPECT_EQ(Log(), "");
}

// Each refused value leaves the one before it and logs one line.
TEST_F(SystemInfo, RefusalsKeepThePreviousValue) {
    struct Case {
        std::string call;
        std::string line;
        std::function<bool()> kept;
    };
    auto slotsKept = [] { return Slots().GetTotal() == 60 && Slots().GetVisible() == 12; };
    auto patternKept = [] { return GetSaveNamePattern() == "save\\s_%03d.sav"; };
    auto quickKept = [] { return GetQuickSavePath() == "save\\quick.sav"; };
    auto snapKept = [] { return Snap().GetPixelBytes() == 160u * 120u * 3u; };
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
    };
    for (const Case& c : kCases) {
        ResetManagers();
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        RunInitialize("SetSaveName('save\\\\s_%03d.sav');\n"
                      "SetQuicSavePath('save\\\\quick.sav');\n"
                      "SetSaveDataInfo(60, 12);\n"
                      "SetSaveDataInfoNumber(16, 1.0f, 1.0f, 1.0f);\n"
                      "SetSaveDataInfoNumberPatNo(9, 7);\n"
                      "SetSnapImageSize(160, 120);\n" +
                      c.call);
        EXPECT_EQ(Log(), c.line) << c.call;
        EXPECT_TRUE(c.kept()) << c.call;
    }
}

TEST_F(SystemInfo, ScriptsThatRunNothing) {
    // No Initialize.
    RunScript("void Setup() { SetSaveDataInfo(60, 12); }\n");
    EXPECT_EQ(Slots().GetTotal(), 0);
    EXPECT_EQ(Log(), "");
    // A compile error: its lines, nothing run.
    RunScript("void Initialize() {\n  SetSaveDataInfo(60, 12);\n  Nothing();\n}\n");
    EXPECT_EQ(Slots().GetTotal(), 0);
    EXPECT_EQ(Log(), "AS\\InitSystem.as(1,1) : INFO : Compiling void Initialize()\n"
                     "AS\\InitSystem.as(3,3) : ERR  : No matching symbol 'Nothing'\n");
}

TEST_F(SystemInfo, MissingFileLogsTheFileLayerLineOnly) {
    CQZSingleton<CSystemInfo>::GetInstance()->Run("AS\\InitSystem.as");
    EXPECT_EQ(Slots().GetTotal(), 0);
    EXPECT_EQ(Snap().GetPixelBytes(), 0u);
    EXPECT_EQ(Log(), "\x83\x74\x83\x40\x83\x43\x83\x8B[AS\\InitSystem.as]\x82\xCC\x93\xC7\x82"
                     "\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n");
}

// The settings engine offers no system API and no math.
TEST_F(SystemInfo, NoSystemApiOrMath) {
    RunInitialize("Log('x'); float f = cos(0.0f);");
    EXPECT_NE(Log().find("ERR  : No matching symbol 'Log'"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ERR  : No matching symbol 'cos'"), std::string::npos) << Log();
}

// Start-up's port reaches the singleton.
TEST_F(SystemInfo, PortRunsTheScript) {
    std::filesystem::create_directories(m_dir / "AS");
    qztest::WriteFile(m_dir / "AS/InitSystem.as",
                      "void Initialize() { SetSaveDataInfo(30, 6); }\n");
    SystemInfoPort().Run("AS\\InitSystem.as");
    EXPECT_EQ(Slots().GetTotal(), 30);
}

} // namespace
