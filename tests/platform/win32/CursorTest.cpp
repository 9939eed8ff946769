// The cursor from the pump's mouse events: screen points, client points and the way back,
// windowed and through a full-screen present transform.

#include "platform/win32/Cursor.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/InputFixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using qztest::Pump;

// Starts from -1, -1 so that a call that writes nothing cannot pass for a cursor at the origin.
POINT Cursor() {
    POINT p{-1, -1};
    EXPECT_TRUE(GetCursorPos(&p));
    return p;
}

// Shows a real window and records where it ended up. Tests push motion in window coordinates and
// compare with screen points computed from m_left and m_top.
class CursorInAWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Sdl(), nullptr);
        ShowWindow(Hwnd(), SW_SHOW);
        SDL_SetWindowPosition(Sdl(), 30, 20);
        Pump();
        // The position is read back after pumping because the window system may not honour the one
        // asked for.
        SDL_GetWindowPosition(Sdl(), &m_left, &m_top);
    }
    HWND Hwnd() const { return m_window.Hwnd(); }
    SDL_Window* Sdl() const { return qzplatform::SdlWindowOf(Hwnd()); }

    qztest::TestWindow m_window{320, 200};
    int m_left = 0;
    int m_top = 0;
};

TEST_F(CursorInAWindow, WindowedTheScreenIsTheWindowsPlacePlusItsPoint) {
    qztest::PushMotion(Hwnd(), 100, 50);
    Pump();
    POINT p = Cursor();
    EXPECT_EQ(p.x, m_left + 100);
    EXPECT_EQ(p.y, m_top + 50);
    // Both conversions work in place, so p goes from screen to client and back again.
    ASSERT_TRUE(ScreenToClient(Hwnd(), &p));
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
    ASSERT_TRUE(ClientToScreen(Hwnd(), &p));
    EXPECT_EQ(p.x, m_left + 100);

    // A button event places the cursor too.
    qztest::PushButton(Hwnd(), SDL_BUTTON_LEFT, true, 7, 8);
    qztest::PushButton(Hwnd(), SDL_BUTTON_LEFT, false, 7, 8);
    Pump();
    EXPECT_EQ(Cursor().x, m_left + 7);

    // The way back: a screen point warps the pointer and is read again.
    ASSERT_TRUE(SetCursorPos(m_left + 140, m_top + 90));
    Pump();
    p = Cursor();
    EXPECT_EQ(p.x, m_left + 140);
    EXPECT_EQ(p.y, m_top + 90);
    // This point is relative to the window, so the window's place is no longer in it.
    EXPECT_EQ(qzplatform::GetCursorWindowPoint().x, 140);

    // Without a window the conversion fails and leaves the point as it was.
    POINT unknown{1, 2};
    EXPECT_FALSE(ScreenToClient(nullptr, &unknown));
    EXPECT_EQ(unknown.x, 1);
}

TEST_F(CursorInAWindow, FullScreenTheScreenIsTheBackBuffer) {
    ASSERT_EQ(SDL_SetWindowFullscreen(Sdl(), SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
    // With scale 1.5 and a left offset of 40, window x 190 becomes (190 - 40) / 1.5 = 100. For 191
    // the result 100.67 is cut to 100. Points beside the picture are not clamped: 10 gives -20.
    qzplatform::SetPresentTransform(Hwnd(), qzplatform::PresentTransform{1.5f, 40.0f, 0.0f});
    const struct {
        int windowX;
        int windowY;
        LONG x;
        LONG y;
    } points[] = {
        {190, 75, 100, 50}, {40, 0, 0, 0},         {191, 76, 100, 50},
        {10, 3, -20, 2},    {1240, 900, 800, 600},
    };
    for (const auto& point : points) {
        qztest::PushMotion(Hwnd(), point.windowX, point.windowY);
        Pump();
        POINT p = Cursor();
        EXPECT_EQ(p.x, point.x) << point.windowX;
        EXPECT_EQ(p.y, point.y) << point.windowY;
        // The client area is the screen.
        ASSERT_TRUE(ScreenToClient(Hwnd(), &p));
        EXPECT_EQ(p.x, point.x);
        ASSERT_TRUE(ClientToScreen(Hwnd(), &p));
        EXPECT_EQ(p.y, point.y);
    }
    // The warp has to round up for the way back to match: 101 lies at 191.5, and 192 reads back as
    // 101 while 191 would read as 100.
    for (int x : {0, 101, 200, 533}) {
        ASSERT_TRUE(SetCursorPos(x, 100));
        Pump();
        POINT p = Cursor();
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, 100);
    }
    // Left by the last round: 533 * 1.5 + 40 = 839.5, rounded up to 840, and 100 * 1.5 = 150.
    EXPECT_EQ(qzplatform::GetCursorWindowPoint().x, 840);
    EXPECT_EQ(qzplatform::GetCursorWindowPoint().y, 150);
    SDL_SetWindowFullscreen(Sdl(), 0);
    Pump();
}

TEST(Cursor, ADestroyedWindowsPointIsForgotten) {
    {
        qztest::TestWindow window(32, 32);
        qztest::PushMotion(window.Hwnd(), 5, 6);
        Pump();
        EXPECT_EQ(qzplatform::GetCursorWindowPoint().window, window.Hwnd());
    }
    // The window went away with the block above. GetCursorPos still succeeds afterwards and
    // reports the origin.
    EXPECT_EQ(qzplatform::GetCursorWindowPoint().window, nullptr);
    POINT p = Cursor();
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

} // namespace
