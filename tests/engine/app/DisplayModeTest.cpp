/*
 * Checks how the application's idle loop chooses between applying a requested display mode change,
 * running a frame and waiting for a message. A scripted graphics port takes the device's place: it
 * records each change asked of it and answers with the result the test picked. The DisplayMode
 * tests call Idle by hand, one step at a time, while the FailingMode tests go through Run, making
 * the window and the request in initScript and closing from onFrame or, where no frame can come,
 * from the port's own callback.
 */
#include "engine/app/QZWindow.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct IdleCase {
    const char* name;
    bool pending;
    HRESULT result;
    bool active;
    BOOL windowed;
    const char* outcome; // "change", "frame" or "wait"
    bool pendingAfter;
};

TEST(DisplayMode, OneIdleStepDoesOneThing) {
    // A pending change comes first whatever the window's state: the third row makes it while
    // inactive and full screen, the very state that waits in the last row when nothing is pending.
    const IdleCase cases[] = {
        {"pending change succeeds", true, S_OK, true, TRUE, "change", false},
        {"pending change fails and stays", true, E_FAIL, true, TRUE, "change", true},
        {"pending change while inactive and full screen", true, S_OK, false, FALSE, "change",
         false},
        {"active full screen runs a frame", false, S_OK, true, FALSE, "frame", false},
        {"inactive window keeps running", false, S_OK, false, TRUE, "frame", false},
        {"active window runs a frame", false, S_OK, true, TRUE, "frame", false},
        {"inactive full screen waits", false, S_OK, false, FALSE, "wait", false},
    };
    for (const IdleCase& c : cases) {
        qztest::TestApp app;
        qztest::ScriptedGraphicsPort port;
        port.otherwise = c.result;
        port.windowed = c.windowed;
        app.SetGraphicsPort(&port);
        ASSERT_TRUE(app.MakeWindowAndInit());
        if (!c.active) {
            // A zero wParam means the application is being deactivated. Handing it straight to the
            // window procedure sets that state without relying on real focus.
            QZWindowProc(app.Hwnd(), WM_ACTIVATEAPP, 0, 0);
        }
        if (c.pending) {
            app.RequestDisplayModeChange(1, 1024, 768);
        }
        // Something to wake the wait, so a "wait" outcome returns.
        PostMessageA(app.Hwnd(), WM_USER, 0, 0);
        app.Idle();

        std::string outcome = !port.calls.empty() ? "change" : app.frames > 0 ? "frame" : "wait";
        EXPECT_EQ(outcome, c.outcome) << c.name;
        // The outcome above looks for a change first, so a step that made a change and also ran a
        // frame would pass as "change"; the sum catches it.
        EXPECT_LE(port.calls.size() + app.frames, 1u) << c.name;
        EXPECT_EQ(app.IsModeChangePending(), c.pendingAfter) << c.name;
        if (!port.calls.empty()) {
            EXPECT_EQ(port.calls[0].windowed, FALSE) << c.name;
            EXPECT_EQ(port.calls[0].width, 1024) << c.name;
        }
        // The wait did not take the message.
        MSG msg{};
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << c.name;
        DestroyWindow(app.Hwnd());
        // The message queue belongs to the thread, so anything left here would reach the next case
        // and could wake its wait.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST(DisplayMode, LastRequestWinsAndKeepsTheSize) {
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort port;
    app.SetGraphicsPort(&port);
    ASSERT_TRUE(app.MakeWindowAndInit());
    app.RequestDisplayModeChange(1, 1024, 768);
    // Replaces the request above before an idle step has seen it. The first Idle then makes the
    // single change, with -1 passed on for both sizes, and the second is free to run a frame.
    app.RequestDisplayModeChange(0, -1, -1);
    app.Idle();
    app.Idle();
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].width, -1);
    EXPECT_EQ(port.calls[0].height, -1);
    EXPECT_EQ(port.calls[0].windowed, TRUE);
    EXPECT_EQ(app.frames, 1);
    DestroyWindow(app.Hwnd());
}

TEST(DisplayMode, WithoutADeviceEveryChangeFails) {
    qztest::TestApp app;
    ASSERT_TRUE(app.MakeWindowAndInit());
    app.RequestDisplayModeChange(0, -1, -1);
    // With no graphics port set the try fails as it does on E_FAIL: the request stays pending and
    // the step passes without a frame.
    app.Idle();
    EXPECT_TRUE(app.IsModeChangePending());
    EXPECT_EQ(app.frames, 0);
    DestroyWindow(app.Hwnd());
}

class FailingMode : public testing::Test {
protected:
    qztest::ScopedRuntimeDir m_runtime;
};

// A switch to full screen that keeps failing: no frames while it is tried, tries spaced out,
// then the game stays in its window and frames resume.
TEST_F(FailingMode, FullScreenGivesUpAfterThreeTries) {
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort port;
    port.otherwise = E_FAIL;
    // The game is already in a window, so giving up needs no further change and the port sees no
    // fourth call.
    port.windowed = TRUE;
    app.SetGraphicsPort(&port);
    size_t callsAtFirstFrame = 0;
    app.initScript = [](qztest::TestApp& a) {
        bool ok = a.MakeWindowAndInit();
        a.RequestDisplayModeChange(1, -1, -1);
        return ok ? 1 : 0;
    };
    app.onFrame = [&](qztest::TestApp& a) {
        callsAtFirstFrame = port.calls.size();
        a.RequestClose();
    };
    app.Run();
    ASSERT_EQ(port.calls.size(), 3u);
    EXPECT_EQ(callsAtFirstFrame, 3u);
    for (size_t i = 1; i < port.calls.size(); ++i) {
        EXPECT_GE(port.calls[i].time - port.calls[i - 1].time, 100u) << i;
    }
    EXPECT_EQ(app.fallbacks, 1);
    EXPECT_EQ(app.frames, 1);
}

TEST_F(FailingMode, FromFullScreenFallsBackToAWindow) {
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort port;
    // These answer the first three calls; after them otherwise applies, so the fourth call, the
    // switch back to a window, succeeds.
    port.results = {E_FAIL, E_FAIL, E_FAIL};
    port.otherwise = S_OK;
    port.windowed = FALSE;
    app.SetGraphicsPort(&port);
    app.initScript = [](qztest::TestApp& a) {
        bool ok = a.MakeWindowAndInit();
        a.RequestDisplayModeChange(1, 1280, 720);
        return ok ? 1 : 0;
    };
    app.onFrame = [](qztest::TestApp& a) { a.RequestClose(); };
    app.Run();
    ASSERT_EQ(port.calls.size(), 4u);
    EXPECT_EQ(port.calls[2].windowed, FALSE);
    EXPECT_EQ(port.calls[3].windowed, TRUE);
    // The fallback asks for -1 by -1, not for the 1280x720 of the request that failed.
    EXPECT_EQ(port.calls[3].width, -1);
    EXPECT_EQ(port.calls[3].height, -1);
    EXPECT_EQ(app.fallbacks, 1);
    EXPECT_EQ(app.frames, 1);
}

TEST_F(FailingMode, FailingWindowedSwitchKeepsTryingAndStillCloses) {
    qztest::TestApp app;
    qztest::ScriptedGraphicsPort port;
    port.otherwise = E_FAIL;
    port.windowed = FALSE;
    app.SetGraphicsPort(&port);
    app.initScript = [&](qztest::TestApp& a) {
        bool ok = a.MakeWindowAndInit();
        a.RequestDisplayModeChange(0, -1, -1);
        return ok ? 1 : 0;
    };
    // The close arrives while the change is still failing, past the point where a switch to
    // full screen would have been given up.
    port.onCall = [&] {
        // The count already includes the call in progress, so the close is posted during the
        // fourth try and no fifth follows.
        if (port.calls.size() == 4) {
            PostMessageA(app.Hwnd(), WM_CLOSE, 0, 0);
        }
    };
    app.onFrame = [](qztest::TestApp&) { ADD_FAILURE() << "no frame while the change is pending"; };
    app.Run();
    EXPECT_EQ(port.calls.size(), 4u);
    for (const auto& call : port.calls) {
        EXPECT_EQ(call.windowed, TRUE);
    }
    EXPECT_EQ(app.fallbacks, 0);
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.exits, 1);
}

} // namespace
