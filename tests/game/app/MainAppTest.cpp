/*
 * Runs the game application from start to exit against fakes and checks the order of its start-up,
 * its frame loop and what it leaves behind. A subclass of the application logs its virtual steps
 * and lets a test replace the DirectX start-up or act after a frame; a hook that asks to close is
 * what normally ends the loop. Steps land in a shared event list, while other evidence comes from
 * the log file, the settings file and the global singletons. Because those are process-wide, the
 * fixture resets them around a test and gives it a working folder of its own. Ports, clocks and
 * archives must be in place before the application is run.
 */
#include "game/app/MainApp.h"

#include "engine/app/QZWindow.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/sound/QZXAudio2.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/GameMain.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SystemInfoPort.h"
#include "game/scene/ScenePorts.h"
#include "game/state/ConfigDataManager.h"
#include "generated/BuildKeys.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Mutex.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/support/FakeClock.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchivePacker.h"
#include "tools/save/ConfigFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

namespace {

using qztest::Events;
using Log = std::vector<std::string>;

// The game application with its DirectX start-up scripted and its frames and exit counted.
class ProbeApp : public CMainApp {
public:
    explicit ProbeApp(ISceneFactoryPort* scenes = nullptr) : CMainApp(scenes) {}

    // When set, this replaces the real DirectX start-up completely. A result of 0 means failure
    // and makes RunMainApp return 1; the tests return 1 for success.
    std::function<int(ProbeApp&)> initDirectX;
    // Runs after the base frame has finished, so a hook sees the state the frame left, and
    // whatever it changes is first met by the next frame.
    std::function<void(ProbeApp&)> onFrame;
    int initDirectXCalls = 0;
    int frames = 0;
    int exits = 0;

    int InitDirectX() override {
        ++initDirectXCalls;
        Events().push_back("InitDirectX");
        // The call is counted and logged before the choice, so both the scripted and the real
        // start-up show up in the event list.
        return initDirectX ? initDirectX(*this) : CMainApp::InitDirectX();
    }
    void Frame() override {
        ++frames;
        // Keeps a test whose hook never asks to close from looping for good. A capped frame is
        // still counted in frames, but it logs no event and runs neither the base frame nor the
        // hook.
        if (qztest::FrameCapReached(*this, frames)) {
            return;
        }
        // Logged before the base frame runs, so anything that frame logs itself comes after this
        // entry.
        Events().push_back("Frame");
        CMainApp::Frame();
        if (onFrame) {
            onFrame(*this);
        }
    }
    void Exit() override {
        ++exits;
        Events().push_back("Exit");
        CMainApp::Exit();
    }

    CWindowsMessageReceiver* KeyEvent() { return &m_keyEvent; }
    const CFPSTimer& Timer() const { return m_fpsTimer; }
    // Gives null when there is no window, which lets a test call it even after a start-up that
    // stopped early.
    HWND Hwnd() const { return m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr; }
};

// Fetches through GetInstance, whereas the tests use PeekInstance where they must find out whether
// the state exists without bringing it into being.
CAppCommonInfo* Common() {
    return CQZSingleton<CAppCommonInfo>::GetInstance();
}

// The shutdown callbacks are plain functions without arguments, so the window they look at has to
// reach them through a global. The test fills it in from the DirectX hook, once the window exists.
HWND g_mainWindow = nullptr;
// Logs whether the SDL window still stands behind the handle at the moment of the call, which
// turns the order of callbacks and window destruction into something the event list can show.
void ShutdownFirst() {
    Events().push_back(qzplatform::SdlWindowOf(g_mainWindow) ? "first:alive" : "first:gone");
}
void ShutdownSecond() {
    Events().push_back(qzplatform::SdlWindowOf(g_mainWindow) ? "second:alive" : "second:gone");
}

class MainApp : public testing::Test {
protected:
    // Clears what an earlier test in the same process may have left. Several tests expect
    // PeekInstance to give null until start-up reaches a certain point, and that only holds if the
    // singletons are gone beforehand.
    void SetUp() override {
        g_CallbackManager.ClearAll();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        Events().clear();
        g_AppSetting.ResetToDefaults();
        g_ScreenMetrics = ScreenMetrics{};
    }
    void TearDown() override {
        g_CallbackManager.ClearAll();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        // Released here only; SetUp does not touch this singleton, so dropping this line would
        // carry it over into the next test.
        CQZSingleton<QZResolutionAdjuster>::Release();
    }

    qztest::ScopedAppSetting m_settings;
    qztest::ScopedRuntimeDir m_runtime;
    qztest::TempDir m_folder;
    // Must stay below m_folder, whose path it is built from. Members are destroyed in reverse
    // order, so this scope also ends before the folder object goes away.
    qztest::ScopedWorkingDir m_cwd{m_folder.Path()};
};

// Other strings and a running flag of 1 are put in first, so the checks prove that
// SetupAppStartupInfo overwrites them and do not merely read back initial values.
TEST_F(MainApp, StartUpInfo) {
    CMainApp app;
    app.SetStartupInfo(nullptr, "x", "y");
    app.SetRunning(1);
    app.SetupAppStartupInfo(nullptr);
    EXPECT_EQ(app.GetTitle(), kGameTitle);
    EXPECT_EQ(app.GetMutexName(), "Trial_Zelvo000");
    EXPECT_EQ(app.GetRunning(), 0);
}

// Most checks sit inside the DirectX hook, because they describe the state at that moment of Init;
// after the run the window and the timer period are already undone.
TEST_F(MainApp, InitHasDoneItsFirstStepsWhenTheDirectXStartUpRuns) {
    g_AppSetting.fullWidth = 1280;
    g_AppSetting.fullHeight = 720;
    ProbeApp app;
    // Without this flag the test would pass if the hook were never called, since its expectations
    // would simply not run.
    bool checked = false;
    app.initDirectX = [&](ProbeApp& a) {
        checked = true;
        EXPECT_TRUE(qztest::FileExists(m_folder / "log.txt"));
        EXPECT_EQ(qztest::ReadFile(m_folder / "log.txt"), "");
        EXPECT_EQ(g_ScreenMetrics.windowWidth, 800u);
        EXPECT_EQ(g_ScreenMetrics.windowHeight, 600u);
        // The test set 1280 by 720 in the settings only, and the fixture had reset the metrics, so
        // finding the values here shows that Init copied them over before the DirectX start-up.
        EXPECT_EQ(g_ScreenMetrics.fullWidth, 1280u);
        EXPECT_EQ(g_ScreenMetrics.fullHeight, 720u);
        SDL_Window* sdl = qzplatform::SdlWindowOf(a.Hwnd());
        EXPECT_NE(sdl, nullptr);
        // An ASSERT cannot be used in a hook that returns int, as it expands to a plain return.
        // The null case is therefore recorded above and the size check guarded by hand.
        if (sdl != nullptr) {
            int w = 0, h = 0;
            SDL_GetWindowSize(sdl, &w, &h);
            EXPECT_EQ(w, 800);
            EXPECT_EQ(h, 600);
        }
        // Receivers are compared in order: the application first, then its window, then the key
        // handler. Registering them differently fails the test even if all three are present.
        std::vector<CWindowsMessageReceiver*> order{&a, a.GetWindow(), a.KeyEvent()};
        EXPECT_EQ(a.GetWindow()->GetReceivers(), order);
        EXPECT_EQ(a.GetRunning(), 1);
        EXPECT_FALSE(a.IsModeChangePending());
        // The raised timer period is held once during the run; the matching check after RunMainApp
        // expects 0, so begin and end calls have to stay paired.
        EXPECT_EQ(qzplatform::TimerPeriodDepth(), 1);
        // The common state comes after the DirectX start-up.
        EXPECT_EQ(CQZSingleton<CAppCommonInfo>::PeekInstance(), nullptr);
        return 1;
    };
    app.onFrame = [](ProbeApp& a) { a.RequestClose(); };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(app.StartupFailed());
    // The common state outlives the run, which is why later tests can still read it after
    // RunMainApp and why the fixture has to release it.
    EXPECT_NE(CQZSingleton<CAppCommonInfo>::PeekInstance(), nullptr);
    EXPECT_EQ(app.frames, 1);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);
    EXPECT_FALSE(app.HoldsMutex());
}

// A result of 0 means the key was not consumed, both through the message entry and through the
// direct handler.
TEST_F(MainApp, TheKeyboardReceiverConsumesNoKey) {
    CAppKeyEvent keys;
    EXPECT_EQ(keys.OnMessage(nullptr, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(keys.OnKeyDown(0x0D), 0);
}

TEST_F(MainApp, FailedDirectXStartUpClosesThroughTheNormalPath) {
    ProbeApp app;
    app.initDirectX = [](ProbeApp& a) {
        g_mainWindow = a.Hwnd();
        g_CallbackManager.AddShutdownCallback(&ShutdownFirst);
        g_CallbackManager.AddShutdownCallback(&ShutdownSecond);
        return 0;
    };
    EXPECT_EQ(RunMainApp(app), 1);
    EXPECT_TRUE(app.StartupFailed());
    // The list fixes three rules at once: callbacks run in the order they were added, both run
    // while the window is still alive, and Exit comes after them. No Frame entry may appear.
    EXPECT_EQ(Events(), (Log{"InitDirectX", "first:alive", "second:alive", "Exit"}));
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.exits, 1);
    // Nothing after the DirectX start-up ran.
    EXPECT_EQ(CQZSingleton<CAppCommonInfo>::PeekInstance(), nullptr);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);

    // The instance lock is free again.
    HANDLE lock = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    // CreateMutexA gives a valid handle even when the mutex already exists; only the last error
    // tells the two cases apart. It has to be read before another call can change it.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_NE(lock, nullptr);
    ReleaseMutex(lock);
}

// No DirectX hook is set here, so the real start-up runs against the fake XAudio2. The pointers
// are sampled inside a frame, because the end of the window clears them again.
TEST_F(MainApp, TheDirectXStartUpStartsTheSoundAndTheWindowsEndReleasesIt) {
    qzxaudio2::fake::Install();
    ProbeApp app;
    bool started = false;
    app.onFrame = [&](ProbeApp& a) {
        started = g_pXAudio2 != nullptr && g_pMasteringVoice != nullptr;
        a.RequestClose();
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_TRUE(started);
    EXPECT_EQ(g_pXAudio2, nullptr);
    const std::string log = qztest::ReadFile(m_folder / "log.txt");
    std::size_t at = log.find("Initialize XAudio2...\nSuccess Initialization of XAudio2\n\n");
    EXPECT_NE(at, std::string::npos) << log;
    // The search begins at the start-up message, so a release logged earlier would not count. If
    // that message is missing, at is npos and this check fails as well.
    EXPECT_NE(log.find("Release XAudio2\n\n", at), std::string::npos) << log;
    qzxaudio2::fake::Uninstall();
}

TEST_F(MainApp, WithoutSoundTheStartUpFails) {
    qzxaudio2::fake::Install();
    // Only the mastering voice is made to fail, so the start-up gets past creating the engine and
    // stops one step later.
    qzxaudio2::fake::GetScript().masteringVoice = XAUDIO2_E_DEVICE_INVALIDATED;
    ProbeApp app;
    EXPECT_EQ(RunMainApp(app), 1);
    EXPECT_TRUE(app.StartupFailed());
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_NE(qztest::ReadFile(m_folder / "log.txt")
                  .find("Initialize XAudio2...\nFailed Create Mastering Voice!\n"),
              std::string::npos);
    qzxaudio2::fake::Uninstall();
}

// Even with no window the run goes through Exit, so the timer period and the mutex must be given
// back on this path too.
TEST_F(MainApp, FailedWindowCreationLogsAndEndsWithoutAFrame) {
    ProbeApp app;
    qzplatform::FailNextWindowCreation();
    EXPECT_EQ(RunMainApp(app), 1);
    EXPECT_TRUE(app.StartupFailed());
    // The exit, too, says why it leaves the settings file alone.
    EXPECT_EQ(qztest::ReadFile(m_folder / "log.txt"),
              "Failed to create the main window\n"
              "The settings were not loaded in this run; [cfg.cfg] is left as it is\n");
    EXPECT_EQ(app.initDirectXCalls, 0);
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);
    EXPECT_FALSE(app.HoldsMutex());
}

TEST_F(MainApp, SecondCopyEndsSilentlyWithSuccess) {
    // Plays the copy that is already running: the instance mutex exists before the application
    // starts.
    HANDLE first = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    ASSERT_NE(first, nullptr);
    ProbeApp app;
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(app.initDirectXCalls, 0);
    // The second copy leaves before the window, the log file and even Exit. Creating the log any
    // earlier would let it touch the file of the running copy.
    EXPECT_EQ(app.exits, 0);
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_FALSE(qztest::FileExists(m_folder / "log.txt"));
    ReleaseMutex(first);
}

// Covers all four combinations: a frame is dropped only when it is late and nothing forces it. The
// case lists skip first, while ShouldDrawFrame takes the force word first.
TEST(DrawSkip, DrawUnlessLateAndNotForced) {
    struct Case {
        bool skip;
        int forceDraw;
        bool draw;
    };
    const Case cases[] = {{false, 0, true}, {false, 1, true}, {true, 0, false}, {true, 1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShouldDrawFrame(c.forceDraw, c.skip), c.draw)
            << "skip " << c.skip << " force " << c.forceDraw;
    }
}

// The hook reads the word after the frame and then sets it to 1. If a frame did not clear it, the
// list would read 0, 1, 1 instead of 0, 0, 0.
TEST_F(MainApp, EveryFrameClearsTheForceDrawWordFirst) {
    ProbeApp app;
    std::vector<int> afterFrame;
    app.onFrame = [&](ProbeApp& a) {
        afterFrame.push_back(Common()->GetForceDraw());
        // Set late in this frame, as a snapshot request does; the next frame starts clean.
        Common()->SetForceDraw(1);
        if (a.frames == 3) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(afterFrame, (std::vector<int>{0, 0, 0}));
}

// Frames that run late are not drawn, but every frame waits once: the schedule advances by one
// step per frame, 16, 17, 16, 17, 17, 16 ... milliseconds.
TEST_F(MainApp, EveryFrameWaitsOnceDrawnOrNot) {
    qztest::FakeClock clock(1000);
    // Has to be installed before the application is constructed, because the timer takes its first
    // frame start from the clock at that point, as the check for 1000 shows.
    qztest::ScopedClock scoped(&clock);
    ProbeApp app;
    ASSERT_EQ(app.Timer().GetFrameStart(), 1000u);
    std::vector<DWORD> startAfter;
    std::vector<bool> skipAfter;
    app.onFrame = [&](ProbeApp& a) {
        startAfter.push_back(a.Timer().GetFrameStart());
        // The flag read after a frame decides about the one that follows. It is true after frames
        // 2 to 6, which is why frames 3 to 7 are the ones not drawn.
        skipAfter.push_back(a.Timer().IsSkipFrame());
        // Frames 2 and 3 take 70 ms each.
        if (a.frames <= 2) {
            // The base frame has already returned here, so the 70 ms fall into the next frame:
            // advancing after frames 1 and 2 slows down frames 2 and 3.
            clock.Advance(70);
        }
        if (a.frames == 12) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    const DWORD steps[] = {16, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16};
    // Stops the test on a wrong count, since the loop below indexes startAfter by the length of
    // steps.
    ASSERT_EQ(startAfter.size(), std::size(steps));
    DWORD expected = 1000;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The expected starts build up from 1000 to 1016, 1033, 1049 and so on to 1199 after frame
        // 12. The two delays must not shift them, so lost time is caught up and not added to the
        // schedule.
        expected += steps[i];
        EXPECT_EQ(startAfter[i], expected) << "frame " << i + 1;
    }
    // Frames 3 to 7 follow a late wait and are not drawn; they wait all the same.
    EXPECT_EQ(skipAfter, (std::vector<bool>{false, true, true, true, true, true, false, false,
                                            false, false, false, false}));
}

TEST_F(MainApp, FullScreenRequestedDuringInitIsCarriedOutBeforeTheFirstFrame) {
    ProbeApp app;
    qztest::ScriptedGraphicsPort port;
    app.SetGraphicsPort(&port);
    app.initDirectX = [](ProbeApp&) {
        // Stands in for the settings load, which may ask for full screen.
        Common()->SetScreenMode(1);
        return 1;
    };
    app.onFrame = [](ProbeApp& a) { a.RequestClose(); };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(qztest::FilteredEvents({"ChangeDisplayMode", "Frame"}),
              (Log{"ChangeDisplayMode", "Frame"}));
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].windowed, FALSE);
    EXPECT_EQ(port.calls[0].width, -1);
    EXPECT_EQ(port.calls[0].height, -1);
    EXPECT_EQ(Common()->IsFullScreen(), 1);
}

// XOR with a fixed mask is its own inverse, so the same function serves for files written and
// files expected. The bytes are taken by value, which leaves the caller's copy plain for further
// edits.
std::string Scrambled(qztools::Bytes plain) {
    for (unsigned char& c : plain) {
        c ^= kScrambleMask;
    }
    return std::string(plain.begin(), plain.end());
}

TEST_F(MainApp, TheSettingsLoadAtStartUpAndAreStoredAtExit) {
    // The reference settings, saved in full screen.
    qztools::Bytes stored = qztools::GoldenConfigFile();
    // This byte holds the screen mode, and 1 asks for full screen. It stays 1 in the expected
    // file, as the run is still in full screen when the settings are stored.
    stored[0x63] = 1;
    qztest::WriteFile(m_folder / "cfg.cfg", Scrambled(stored));
    ProbeApp app;
    qztest::ScriptedGraphicsPort port;
    app.SetGraphicsPort(&port);
    app.initDirectX = [](ProbeApp&) { return 1; };
    int volume = -1;
    app.onFrame = [&](ProbeApp& a) {
        CConfigDataManager* config = CQZSingleton<CConfigDataManager>::PeekInstance();
        ASSERT_NE(config, nullptr);
        // Read before it is overwritten, so the 80 checked later can only come from the loaded
        // file.
        volume = config->GetConfigValue(CFG_VOLUME_SE);
        config->SetConfigValue(CFG_VOLUME_SE, 81);
        a.RequestClose();
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(volume, 80);
    // The full screen the file asked for came before the first frame.
    EXPECT_EQ(qztest::FilteredEvents({"ChangeDisplayMode", "Frame"}),
              (Log{"ChangeDisplayMode", "Frame"}));
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].windowed, FALSE);
    // The sound effect volume is the one byte that may differ. Comparing the whole file also
    // catches a save that disturbs any other setting.
    stored[0x5f] = 81;
    EXPECT_EQ(qztest::ReadFile(m_folder / "cfg.cfg"), Scrambled(stored));
}

// The settings load comes after the DirectX start-up, so nothing has been read when that fails.
// Storing at exit regardless would replace the player's file with values never loaded from it.
TEST_F(MainApp, AStartUpStoppedInTheDirectXStartUpLeavesTheSettingsFileAlone) {
    const std::string stored = Scrambled(qztools::GoldenConfigFile());
    qztest::WriteFile(m_folder / "cfg.cfg", stored);
    ProbeApp app;
    app.initDirectX = [](ProbeApp&) { return 0; };
    EXPECT_EQ(RunMainApp(app), 1);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(qztest::ReadFile(m_folder / "cfg.cfg"), stored);
    const std::string log = qztest::ReadFile(m_folder / "log.txt");
    EXPECT_EQ(log, "The settings were not loaded in this run; [cfg.cfg] is left as it is\n");
}

TEST_F(MainApp, GivenUpFullScreenClearsTheFlagAndFramesResume) {
    ProbeApp app;
    qztest::ScriptedGraphicsPort port;
    // The port is scripted to fail and to report windowed mode, so the request for full screen can
    // never succeed.
    port.otherwise = E_FAIL;
    port.windowed = TRUE;
    app.SetGraphicsPort(&port);
    app.initDirectX = [](ProbeApp&) {
        Common()->SetScreenMode(1);
        return 1;
    };
    std::vector<int> fullScreenInFrame;
    app.onFrame = [&](ProbeApp& a) {
        fullScreenInFrame.push_back(Common()->IsFullScreen());
        if (a.frames == 3) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(port.calls.size(), 3u);
    // The flag already reads 0 in the first frame, so the request is given up before the hook
    // first runs, and the three port calls cover the entire run.
    EXPECT_EQ(fullScreenInFrame, (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(app.IsModeChangePending());
}

} // namespace

namespace {

TEST_F(MainApp, StartUpSeedsTheRandomNumbersFromTheClock) {
    // The seed is taken from the clock, so fixing the clock fixes the sequence. An extra draw
    // during start-up or in the single frame would shift it and fail the check below.
    qztest::FakeClock clock(247665088);
    qztest::ScopedClock scoped(&clock);
    ProbeApp app;
    app.onFrame = [](ProbeApp& a) { a.RequestClose(); };
    EXPECT_EQ(RunMainApp(app), 0);
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::PeekInstance();
    ASSERT_NE(common, nullptr);
    // From that seed the next raw draw is the generator's largest value.
    EXPECT_EQ(common->GetRand().Draw(), 2147483646u);
}

// Records the settings script runs, with whether the common state existed by then.
class RecordingSystemInfo : public ISystemInfoPort {
public:
    void Run(const char* path) override {
        runs.push_back(path);
        // Uses PeekInstance so that looking does not create the state. The field is overwritten on
        // each run and keeps the answer for the last one.
        commonExisted = CQZSingleton<CAppCommonInfo>::PeekInstance() != nullptr;
    }
    std::vector<std::string> runs;
    bool commonExisted = false;
};

TEST_F(MainApp, StartUpRunsTheSystemSettingsScriptOnceAfterTheCommonState) {
    RecordingSystemInfo settings;
    SetSystemInfoPort(&settings);
    ProbeApp app;
    app.initDirectX = [](ProbeApp&) { return 1; };
    app.onFrame = [](ProbeApp& a) { a.RequestClose(); };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(settings.runs, std::vector<std::string>{"AS\\InitSystem.as"});
    EXPECT_TRUE(settings.commonExisted);

    // A start-up that stops in the DirectX start-up never gets there.
    settings.runs.clear();
    // The common state from the first run is still around, so commonExisted would say nothing
    // here; only the emptied list of runs is checked.
    ProbeApp failing;
    failing.initDirectX = [](ProbeApp&) { return 0; };
    EXPECT_EQ(RunMainApp(failing), 1);
    EXPECT_TRUE(settings.runs.empty());
    // The port is a local object registered globally, so it has to be unregistered before it goes
    // out of scope.
    SetSystemInfoPort(nullptr);
}

} // namespace

namespace {

TEST_F(MainApp, StartUpMountsTheArchivesBesideTheProgram) {
    qztools::Bytes bytes = qztools::Serialize(qztools::BuildArchive(
        {{"bin\\Scene.bin", {'s', 'c', 'e', 'n', 'e'}, 0}}, qztools::PackOptions{}));
    qztest::WriteFile(m_folder / "data.arc", std::string(bytes.begin(), bytes.end()));
    g_FileArchiveSystem.Initialize("", true, false);
    ProbeApp app;
    app.onFrame = [](ProbeApp& a) { a.RequestClose(); };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_TRUE(g_FileArchiveSystem.Exists("bin\\Scene.bin")) << "under the built-in key and mask";
    EXPECT_FALSE(g_FileArchiveSystem.IsArchiveFirst());
    CQZFile file;
    unsigned char* data = file.Load("bin\\Scene.bin");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), file.GetSize()), "scene");
    // The archive system is global and the fixture does not reset it, so the entries have to be
    // dropped here or later tests would see them.
    g_FileArchiveSystem.ClearEntries();
}

} // namespace

namespace {

// Counts occurrences, not lines: two hits on one line count twice. The search moves on by a single
// character, so hits may overlap, as in "aaa", which holds "aa" twice.
int CountLines(const std::string& log, std::string_view text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// A factory that makes no scene: the flow goes on, and names a scene every other frame.
class CountingSceneFactory : public ISceneFactoryPort {
public:
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override { return nullptr; }
    bool LoadScenario(const std::string&) override { return false; }
    // Records the name and returns null, which the scene flow has to cope with by carrying on.
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override {
        movies.push_back(name);
        return nullptr;
    }
    std::vector<std::string> movies;
};

TEST_F(MainApp, StartUpLoadsTheSceneFlowAndEveryFrameRunsIt) {
    qztest::Bytes code = qztest::Assemble(R"(
top:
    scene rec
    yield 1
    jmp top
rec:
    .word SCENE_MOVIE, name
name:
    .string "movie\\op.mpg"
)",
                                          VmMachine::Scene);
    std::filesystem::create_directories(m_folder / "bin");
    qztest::WriteFile(m_folder / "bin/Scene.bin", std::string(code.begin(), code.end()));
    CountingSceneFactory scenes;
    ProbeApp app(&scenes);
    std::vector<std::size_t> requests;
    app.onFrame = [&](ProbeApp& a) {
        requests.push_back(scenes.movies.size());
        if (a.frames == 3) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Frame 1 makes the first request, frame 2 makes none, and frame 3 has gone through the jump
    // back to the top and asks again, giving 1, 1, 2.
    EXPECT_EQ(requests, (std::vector<std::size_t>{1, 1, 2}));
    EXPECT_EQ(scenes.movies.front(), "movie\\op.mpg");
    EXPECT_EQ(app.GetSceneManager().GetVCPU().GetPointer().GetCode()->GetName(), "bin\\Scene.bin");
}

TEST_F(MainApp, WithoutTheSceneFlowStartUpGoesOnWithOneLogLine) {
    ProbeApp app;
    app.onFrame = [](ProbeApp& a) {
        if (a.frames == 5) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(app.frames, 5);
    // Five frames with one mention of the file show that its absence is reported at start-up and
    // not again in each frame.
    EXPECT_EQ(CountLines(qztest::ReadFile(m_folder / "log.txt"), "[bin\\Scene.bin]"), 1);
    EXPECT_EQ(app.GetSceneManager().GetState(), 0);
}

} // namespace

namespace {

// The input start-up's place in the DirectX start-up, the mouse on the main window, and every
// frame reading the devices before the game's buttons are worked out.
TEST_F(MainApp, EveryFrameReadsTheDevicesThenTheGamesButtons) {
    qzdinput::fake::Install();
    // The first argument is the frame in which the input appears: Return in frame 2, the mouse
    // button in frame 3, wheel and pointer in frame 4. Nothing is scripted to be released.
    qzdinput::fake::Key(2, DIK_RETURN, true);
    qzdinput::fake::Button(3, 0, true);
    qzdinput::fake::Wheel(4, 120);
    qzdinput::fake::Pointer(4, 12, 34);
    ProbeApp app;
    app.initDirectX = [](ProbeApp& a) {
        // Only the input part of the start-up runs, and its result is passed on as the result of
        // the whole DirectX start-up.
        return InitializeDirectInput(a.GetInstanceHandle(), a.Hwnd());
    };
    std::vector<int> next;
    std::vector<int> wheelUp;
    app.onFrame = [&](ProbeApp& a) {
        CVirtualInputDevice* input = CQZSingleton<CVirtualInputDevice>::PeekInstance();
        ASSERT_NE(input, nullptr);
        next.push_back(input->IsNext());
        wheelUp.push_back(input->IsWheelUp());
        if (a.frames == 4) {
            EXPECT_EQ(Common()->GetMouseX(), 12);
            EXPECT_EQ(Common()->GetMouseY(), 34);
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Frame 2 answers to Return and frame 3 to the mouse button. Both are still held in frame 4,
    // which gives 0, so only a new press counts.
    EXPECT_EQ(next, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(wheelUp, (std::vector<int>{0, 0, 0, 1}));
    std::vector<std::string> mouseCalls;
    for (const qzdinput::fake::Call& call : qzdinput::fake::Calls()) {
        // State reads repeat in every frame, so leaving them out reduces the list to the mouse's
        // set-up and release.
        if (call.device == "mouse" && call.op != "GetDeviceState") {
            mouseCalls.push_back(call.op);
        }
    }
    // Made in Init after the DirectX start-up, released with the window.
    EXPECT_EQ(mouseCalls,
              (std::vector<std::string>{"CreateDevice", "SetDataFormat", "SetCooperativeLevel",
                                        "Acquire", "Unacquire", "Release"}));
    // Four frames with one read each of keyboard and mouse make 8.
    EXPECT_EQ(qzdinput::fake::CallsOf("GetDeviceState").size(), 8u);
    EXPECT_EQ(g_pDirectInput, nullptr);
    EXPECT_EQ(qzdinput::fake::LiveObjects(), 0);
    const std::string log = qztest::ReadFile(m_folder / "log.txt");
    EXPECT_TRUE(qztest::LogsInputStartAndRelease(log)) << log;
    qzdinput::fake::Uninstall();
}

} // namespace
