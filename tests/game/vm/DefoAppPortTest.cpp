/*
 * Checks CDefoAppPort against a real application window, the game folder, the scene manager and
 * the opening of links. The port is called directly and also through instructions, for which RunOn
 * puts it under a fresh CBaseAppVCPU. Some of the state involved belongs to the process, namely
 * the common state, the config data and the shell spawner, so it has to be released or reset
 * before the next test.
 */
#include "game/vm/DefoAppPort.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "game/app/AppCommonInfo.h"
#include "game/scene/SceneManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/vm/BaseAppVCPU.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/ShellFixtures.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

using qztest::Assemble;

// The result of Run is dropped; callers end their source with stop and look at what the port has
// changed.
void RunOn(IAppPort& port, const std::string& source) {
    CBaseAppVCPU cpu;
    cpu.SetAppPort(&port);
    cpu.SetCode(qztest::Code(Assemble(source)));
    cpu.Jump(0);
    cpu.Run();
}

class DefaultAppPort : public testing::Test {
protected:
    // The screen mode set through the port lives in this singleton and would otherwise carry over
    // into the next test.
    void TearDown() override { CQZSingleton<CAppCommonInfo>::Release(); }

    qztest::ScopedGameFolder m_folder;
    CDefoAppPort m_port;
};

TEST_F(DefaultAppPort, CaptionsGoToTheApplicationsWindow) {
    // Without an application there is no window to name.
    m_port.SetCaption("none");
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort graphics;
    app.SetGraphicsPort(&graphics);
    ASSERT_TRUE(app.MakeWindowAndInit());
    // "テスト" and "ソ" in code page 932; the caption of instruction 6 formats them.
    RunOn(m_port, "capfmt \"\\x83\\x65\\x83\\x58\\x83\\x67\", 3, \"\\x83\\x5C\"\nstop\n");
    // SDL keeps titles in UTF-8, so the match also shows the conversion from code page 932. The
    // last character is a hard case: its second byte, 0x5C, is a backslash in ASCII and must not
    // be handled as one.
    EXPECT_STREQ(SDL_GetWindowTitle(qzplatform::SdlWindowOf(app.Hwnd())), "テスト(3): ソ");
}

TEST_F(DefaultAppPort, WindowedLeavesFullScreenThroughTheCommonState) {
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort graphics;
    app.SetGraphicsPort(&graphics);
    ASSERT_TRUE(app.MakeWindowAndInit());
    EXPECT_FALSE(m_port.IsFullScreen());
    RunOn(m_port, "windowed\nstop\n");
    // The window was not full-screen, so the instruction must not ask for a change.
    EXPECT_FALSE(app.IsModeChangePending());
    m_port.SetScreenMode(1);
    EXPECT_TRUE(m_port.IsFullScreen());
    app.Idle();
    RunOn(m_port, "windowed\nstop\n");
    EXPECT_FALSE(m_port.IsFullScreen());
    // The port and the common state have to agree, as the port's answer alone would not show that
    // the shared setting was changed.
    EXPECT_EQ(CQZSingleton<CAppCommonInfo>::GetInstance()->IsFullScreen(), 0);
    EXPECT_TRUE(app.IsModeChangePending());
}

TEST_F(DefaultAppPort, FileExistsAsksTheFileLayer) {
    m_folder.Put("se/here.ogg", {1});
    EXPECT_TRUE(m_port.CheckFileExists("se\\here.ogg"));
    // The file was stored in lower case with a slash, so this name needs both the separator and
    // the case to be matched loosely.
    EXPECT_TRUE(m_port.CheckFileExists("SE\\HERE.OGG"));
    EXPECT_FALSE(m_port.CheckFileExists("se\\gone.ogg"));
    // A folder is no file, even though "se" exists here. The names after it leave the game folder,
    // are absolute or are empty, and must fail whether or not the host has such a file.
    EXPECT_FALSE(m_port.CheckFileExists("se"));
    EXPECT_FALSE(m_port.CheckFileExists("..\\etc\\passwd"));
    EXPECT_FALSE(m_port.CheckFileExists("/etc/passwd"));
    EXPECT_FALSE(m_port.CheckFileExists(""));
    CBaseAppVCPU cpu;
    cpu.SetAppPort(&m_port);
    cpu.SetCode(qztest::Code(Assemble(R"(
        jexist "/etc/passwd", bad
        jexist "se\\here.ogg", good
    bad:
        yield 1
    good:
        yield 2
    )")));
    cpu.Jump(0);
    // Both answers must be right for a 2: a jump on the first name or a missed jump on the second
    // ends at bad with 1.
    EXPECT_EQ(cpu.Run(), 2);
}

TEST_F(DefaultAppPort, TheNovelRequestsReachTheApplicationTheSceneFlowAndTheSettings) {
    // Nothing to reach: nothing happens.
    m_port.RequestClose();
    m_port.RequestReset();
    qztest::TestApp app;
    app.initScript = [](qztest::TestApp& a) { return a.MakeWindowAndInit() ? 1 : 0; };
    app.onFrame = [this](qztest::TestApp& a) {
        if (a.frames == 2) {
            m_port.RequestClose();
        }
    };
    app.Run();
    // The close was requested in frame 2, so a count still at 2 shows that no further frame began.
    EXPECT_EQ(app.frames, 2);

    CSceneManager scenes;
    m_port.RequestReset();
    EXPECT_EQ(scenes.GetResetRequest(), 1);

    // The settings file is written once this run has read it.
    const std::string file = GetApplicationFolder() + kConfigFileName;
    m_port.SaveConfigFile();
    EXPECT_FALSE(qztest::FileExists(file));
    LoadConfigFile();
    m_port.SaveConfigFile();
    EXPECT_TRUE(qztest::FileExists(file));
    // LoadConfigFile filled this singleton, and the fixture's TearDown releases only the common
    // state.
    CQZSingleton<CConfigDataManager>::Release();
}

class DefaultShellOpen : public testing::Test {
protected:
    void SetUp() override {
        // Records the command instead of starting it. The lambda holds this, so TearDown must
        // remove it before the fixture is destroyed.
        qzplatform::SetShellSpawner([this](const std::vector<std::string>& argv) {
            m_spawned.push_back(argv);
            return true;
        });
    }
    void TearDown() override { qzplatform::SetShellSpawner(nullptr); }

    qztest::ScopedGameFolder m_log;
    std::vector<std::vector<std::string>> m_spawned;
};

TEST_F(DefaultShellOpen, OpensLinksAndLogsWhatItRefuses) {
    CDefoAppPort port;
    port.ShellOpen("https://example.org/a?b=1");
    // Other schemes, a bare path, a space, a control character and a link of 8 + 2041 = 2049
    // characters. The literal with \x01 is split because the hex escape would otherwise take in
    // the following b.
    const std::string refused[] = {"file:///etc/passwd",
                                   "/bin/sh",
                                   "javascript:x",
                                   "https://a b",
                                   "https://a\x01"
                                   "b",
                                   "https://" + std::string(2041, 'a')};
    for (const std::string& file : refused) {
        port.ShellOpen(file);
        EXPECT_EQ(m_log.Count("ShellExecute [" + file + "] refused: "), 1) << file;
    }
    // The whole list is compared, so a refused name that was spawned after all would fail here.
    // The link arrives as one argument of its own.
    EXPECT_EQ(m_spawned,
              (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/a?b=1"}}));
    EXPECT_EQ(m_log.Count("refused"), 6);
}

TEST_F(DefaultShellOpen, TheInstructionGoesThroughTheDefaultPort) {
    CDefoAppPort port;
    CBaseAppVCPU cpu;
    cpu.SetAppPort(&port);
    cpu.SetCode(qztest::Code(Assemble("open \"http://example.org/x\"\nopen \"/bin/sh\"\nstop\n")));
    cpu.Jump(0);
    cpu.Run();
    EXPECT_EQ(m_spawned,
              (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.org/x"}}));
    EXPECT_EQ(m_log.Count("ShellExecute [/bin/sh] refused"), 1);
}

} // namespace
