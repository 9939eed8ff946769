/*
 * Exercises the main window, its message dispatch and the application's whole run, from the
 * single-instance lock to Exit. Most tests judge by order: the peek hook, the recording receivers,
 * the shutdown callback and the application itself append to one shared event log, and
 * FilteredEvents picks out the named entries in the order they happened. The log, the hook and the
 * callback manager outlive a single test, so the fixture resets them around each one. Tests that
 * call Run steer it through initScript and onFrame, and must request a close for it to end
 * normally.
 */
#include "engine/app/FPSTimer.h"
#include "engine/app/QZWindow.h"
#include "engine/core/QZCallbackManager.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Mutex.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

using qztest::Events;
using Log = std::vector<std::string>;

// Shutdown callbacks take no arguments, so the test leaves the window handle here for
// RecordShutdown to look up.
HWND g_shutdownWindow = nullptr;
// Logs two facts at the moment the shutdown list runs: whether the application's running flag is
// already cleared, and whether the window still has its SDL window.
void RecordShutdown() {
    Events().push_back(g_pQZApp != nullptr && g_pQZApp->GetRunning() == 0 ? "running:0"
                                                                          : "running:1");
    Events().push_back(qzplatform::SdlWindowOf(g_shutdownWindow) != nullptr ? "shutdown:alive"
                                                                            : "shutdown:gone");
}

class Shell : public testing::Test {
protected:
    void SetUp() override {
        g_CallbackManager.ClearAll();
        Events().clear();
        // Logs just the messages that mark the stages of closing, as they are taken from the
        // queue, so ordinary traffic does not fill the log.
        qzplatform::SetPeekHook([](const MSG& m) {
            UINT msg = m.message;
            if (msg == WM_CLOSE || msg == WM_QUIT || msg == WM_DESTROY) {
                Events().push_back("peek:" + qztest::MessageName(msg));
            }
        });
    }
    void TearDown() override {
        qzplatform::SetPeekHook(nullptr);
        // Callbacks stay registered after they are called, so RecordShutdown would otherwise run
        // again in a later test.
        g_CallbackManager.ClearAll();
    }

    qztest::ScopedRuntimeDir m_runtime;
};

TEST_F(Shell, MainWindowIsShownFixedAndCarriesGl) {
    CQZWindow window;
    ASSERT_TRUE(window.Create(nullptr, "QZ Test", 800, 600));
    SDL_Window* sdl = qzplatform::SdlWindowOf(window.GetHWND());
    ASSERT_NE(sdl, nullptr);
    Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(window.IsActive());
    // The handle carries its object's table index in its user data, which ties an HWND to its slot
    // in the window table.
    EXPECT_EQ(GetWindowLongA(window.GetHWND(), GWL_USERDATA), window.GetTableIndex());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window.GetHWND(), GWL_STYLE)), 0x80CA0000u);
    DestroyWindow(window.GetHWND());
    // The object forgets its handle even though DestroyWindow was called on the raw HWND and not
    // through the object.
    EXPECT_EQ(window.GetHWND(), nullptr);
}

TEST_F(Shell, TitleReachesSdlAsUtf8) {
    CQZWindow window;
    ASSERT_TRUE(window.Create(nullptr, "\x83\x65\x83\x58\x83\x67", 800, 600));
    EXPECT_STREQ(SDL_GetWindowTitle(qzplatform::SdlWindowOf(window.GetHWND())), "テスト");
    // The second byte of this character, 0x5C, is also the ASCII backslash, so a conversion that
    // treats bytes one at a time would spoil it.
    window.SetText("\x83\x5C");
    EXPECT_STREQ(SDL_GetWindowTitle(qzplatform::SdlWindowOf(window.GetHWND())), "ソ");
    DestroyWindow(window.GetHWND());
}

TEST_F(Shell, ReceiversInOrderAndTheFirstConsumerEndsTheDispatch) {
    qztest::TestApp app;
    // The second argument is the message this receiver consumes. WM_USER therefore stops at
    // "first", while WM_USER + 1 travels on to "second".
    qztest::RecordingReceiver first("first", WM_USER);
    qztest::RecordingReceiver second("second");
    ASSERT_TRUE(app.MakeWindowAndInit());
    app.GetWindow()->AddReceiver(&first);
    app.GetWindow()->AddReceiver(&second);
    HWND hwnd = app.Hwnd();

    QZWindowProc(hwnd, WM_USER, 0, 0);
    QZWindowProc(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(Events(), (Log{"first:WM_USER", "first:WM_USER+1", "second:WM_USER+1"}));

    // The application does not consume WM_DESTROY: everyone after it sees it.
    Events().clear();
    // Both messages are delivered before the call returns, so no message loop is needed, and each
    // receiver sees WM_DESTROY before either sees WM_NCDESTROY.
    DestroyWindow(hwnd);
    EXPECT_EQ(qztest::FilteredEvents({"first:WM_DESTROY", "second:WM_DESTROY", "first:WM_NCDESTROY",
                                      "second:WM_NCDESTROY"}),
              (Log{"first:WM_DESTROY", "second:WM_DESTROY", "first:WM_NCDESTROY",
                   "second:WM_NCDESTROY"}));
}

TEST_F(Shell, ClosePathRunsInOrder) {
    qztest::TestApp app;
    qztest::RecordingReceiver recorder("rec");
    app.initScript = [&](qztest::TestApp& a) {
        if (!a.MakeWindowAndInit()) {
            return 0;
        }
        a.GetWindow()->AddReceiver(&recorder);
        g_shutdownWindow = a.Hwnd();
        g_CallbackManager.AddShutdownCallback(&RecordShutdown);
        return 1;
    };
    app.onFrame = [](qztest::TestApp& a) {
        if (a.frames == 3) {
            a.RequestClose();
        }
    };
    app.Run();
    EXPECT_EQ(app.frames, 3);
    // The shutdown callbacks must run after the running flag is cleared but before the window is
    // destroyed. The filter also names "shutdown:gone", so a window destroyed too early shows up
    // in the result.
    EXPECT_EQ(
        qztest::FilteredEvents({"peek:WM_CLOSE", "running:0", "rec:WM_DESTROY", "shutdown:alive",
                                "shutdown:gone", "rec:WM_NCDESTROY", "peek:WM_QUIT", "Exit"}),
        (Log{"peek:WM_CLOSE", "running:0", "shutdown:alive", "rec:WM_DESTROY", "rec:WM_NCDESTROY",
             "peek:WM_QUIT", "Exit"}));
    // The window object outlives its HWND: GetWindow still returns it after Run, with a null
    // handle.
    EXPECT_EQ(app.GetWindow()->GetHWND(), nullptr);
    EXPECT_FALSE(app.HoldsMutex());
}

// A run whose close never comes fails at the frame cap instead of hanging the program.
TEST_F(Shell, ARunThatNeverClosesEndsAtTheFrameCap) {
    qztest::TestApp app;
    app.canClose = 0;
    app.onFrame = [](qztest::TestApp& a) { a.RequestClose(); };
    // The macro swallows the expected failure and fails the test if it does not occur. Every close
    // is refused here, so only the cap ends the run, one frame past the limit, and Exit still runs
    // once.
    EXPECT_NONFATAL_FAILURE(app.Run(), "still running after");
    EXPECT_EQ(app.frames, qztest::kFrameCap + 1);
    EXPECT_EQ(app.exits, 1);
}

TEST_F(Shell, CloseRefusedWhileCanCloseIsZero) {
    qztest::TestApp app;
    qztest::RecordingReceiver recorder("rec");
    app.canClose = 0;
    app.initScript = [&](qztest::TestApp& a) {
        bool ok = a.MakeWindowAndInit();
        a.GetWindow()->AddReceiver(&recorder);
        return ok ? 1 : 0;
    };
    app.onFrame = [](qztest::TestApp& a) {
        if (a.frames == 2) {
            PostMessageA(a.Hwnd(), WM_CLOSE, 0, 0);
        }
        // Four frames after the posted close the window must still stand and the application still
        // run. Closing is allowed before the second request, which then ends the run within this
        // frame.
        if (a.frames == 6) {
            EXPECT_NE(a.Hwnd(), nullptr);
            EXPECT_EQ(a.GetRunning(), 1);
            a.canClose = 1;
            a.RequestClose();
        }
    };
    app.Run();
    EXPECT_EQ(app.frames, 6);
    // Both closes were consumed by the application; the window never saw one.
    EXPECT_EQ(qztest::FilteredEvents({"peek:WM_CLOSE", "rec:WM_CLOSE", "rec:WM_DESTROY"}),
              (Log{"peek:WM_CLOSE", "peek:WM_CLOSE", "rec:WM_DESTROY"}));
}

TEST_F(Shell, InitThatRequestsCloseReachesExitWithoutAFrame) {
    qztest::TestApp app;
    app.initScript = [](qztest::TestApp& a) {
        a.MakeWindowAndInit();
        // The close is requested before the first frame, so the run goes straight to Exit, which
        // is still called once.
        a.RequestClose();
        return 0;
    };
    app.Run();
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.exits, 1);
}

TEST_F(Shell, SecondInstanceReturnsAtOnce) {
    // Holding the application's lock under the same name makes this process look like an earlier
    // instance. Run must then return before Init, so there are no events, no window and no Exit.
    HANDLE other = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    ASSERT_NE(other, nullptr);
    qztest::TestApp app;
    app.Run();
    EXPECT_EQ(Events(), Log{});
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_EQ(app.exits, 0);
    EXPECT_FALSE(app.HoldsMutex());
    ReleaseMutex(other);
}

TEST_F(Shell, WindowCreationFailureEndsCleanly) {
    // Even without a window the run leaves by the normal route, through WM_QUIT and Exit, so
    // whatever Exit releases is released here too.
    qzplatform::FailNextWindowCreation();
    qztest::TestApp app;
    app.Run();
    EXPECT_EQ(qztest::FilteredEvents({"Init", "CreateFailed", "peek:WM_QUIT", "Exit"}),
              (Log{"Init", "CreateFailed", "peek:WM_QUIT", "Exit"}));
    EXPECT_EQ(app.frames, 0);
    // The lock went with Exit.
    HANDLE again = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    // CreateMutexA also succeeds on an existing name and then sets ERROR_ALREADY_EXISTS, so only
    // the error code tells a new lock from one still held. It has to be read before another call
    // can change it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ReleaseMutex(again);
}

TEST_F(Shell, LeftWindowReceivesNoMoreMessages) {
    // A window object that has gone leaves its slot empty, so its HWND's messages fall
    // through to the default procedure instead of reaching freed memory.
    auto* window = new CQZWindow();
    ASSERT_TRUE(window->Create(nullptr, "QZ Test", 320, 200));
    HWND hwnd = window->GetHWND();
    // Read before the delete, since the index is needed afterwards to look at the emptied slot.
    int index = window->GetTableIndex();
    delete window;
    EXPECT_EQ(g_WindowTable.Get(index), nullptr);
    EXPECT_EQ(QZWindowProc(hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(QZWindowProc(hwnd, WM_CLOSE, 0, 0), 0);
    // The default handling of WM_CLOSE leaves the window standing, so the test has to destroy it
    // itself.
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(Shell, RealClockFramesArePaced) {
    qztest::TestApp app;
    // Made at the first frame: a timer made before a slow start-up would let the first frames
    // catch up without sleeping.
    std::optional<CFPSTimer> timer;
    DWORD start = 0;
    app.onFrame = [&](qztest::TestApp& a) {
        if (a.frames == 1) {
            timer.emplace();
            start = timeGetTime();
        }
        // Every frame waits, the first included, so frames 1 to 121 make 121 waits. At 60 frames a
        // second 120 of them already take about 2000 ms, which leaves the 1950 bound some slack.
        timer->WaitNextFrame();
        if (a.frames == 121) {
            a.RequestClose();
        }
    };
    app.Run();
    // 120 frames after the first; a lower bound only.
    EXPECT_GE(timeGetTime() - start, 1950u);
    // The timer object is still alive here, so the depth has to be back at zero without help from
    // its destructor.
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);
}

} // namespace
