/*
 * Checks how a full-screen cursor position becomes a point of the game's picture, and how the
 * common state keeps its screen mode in step with the application. Changing the mode sets the
 * state's flag at once but only records a request in the application. The next idle step hands
 * that request to the graphics port, which is scripted here and keeps the calls it gets. The port
 * and the window must therefore be set up before the idle step. With no application present, only
 * the flag changes.
 */
#include "game/app/AppCommonInfo.h"
#include "platform/win32/Window.h"
#include "tests/support/ShellFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An empty `expected` means the mapping must refuse to give a point, which is different from
// giving the point 0, 0.
struct MapCase {
    const char* name;
    int x, y;
    float offsetX, offsetY, scale;
    std::optional<VirtualPoint> expected;
};

// The offset is subtracted, the result divided by the scale and the fraction dropped. The bottom
// right pixel gives (1919 - 240) / 1.8 = 932.7, so 932, and 1079 / 1.8 = 599.4, so 599. At x = 239
// the quotient is -0.56 and becomes 0, where rounding down would give -1. Scales that are zero,
// negative or not finite give no point, and neither does 2000000000 / 0.001, which does not fit an
// int.
TEST(CursorMapping, FullScreenPointsThroughTheAdjuster) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const MapCase cases[] = {
        {"origin of the picture", 240, 0, 240.0f, 0.0f, 1.8f, VirtualPoint{0, 0}},
        {"left border", 0, 0, 240.0f, 0.0f, 1.8f, VirtualPoint{-133, 0}},
        {"bottom right pixel", 1919, 1079, 240.0f, 0.0f, 1.8f, VirtualPoint{932, 599}},
        {"truncation toward zero", 239, 5, 240.0f, 0.0f, 1.8f, VirtualPoint{0, 2}},
        {"scale 1", 10, 20, 0.0f, 0.0f, 1.0f, VirtualPoint{10, 20}},
        {"scale 0", 240, 0, 240.0f, 0.0f, 0.0f, std::nullopt},
        {"negative scale", 240, 0, 240.0f, 0.0f, -1.8f, std::nullopt},
        {"NaN scale", 240, 0, 240.0f, 0.0f, kNaN, std::nullopt},
        {"infinite scale", 240, 0, 240.0f, 0.0f, kInf, std::nullopt},
        {"NaN offset", 240, 0, kNaN, 0.0f, 1.8f, std::nullopt},
        {"result beyond an int", 2000000000, 0, 0.0f, 0.0f, 1e-3f, std::nullopt},
    };
    for (const MapCase& c : cases) {
        std::optional<VirtualPoint> p =
            MapFullScreenCursor(c.x, c.y, c.offsetX, c.offsetY, c.scale);
        // This check is fatal because the lines below read c.expected, which must hold a point by
        // then.
        ASSERT_EQ(p.has_value(), c.expected.has_value()) << c.name;
        if (p) {
            EXPECT_EQ(p->x, c.expected->x) << c.name;
            EXPECT_EQ(p->y, c.expected->y) << c.name;
        }
    }
}

// A force-draw request lasts only until the next Update, so whoever still needs it must set it
// again.
TEST(AppCommonInfo, UpdateClearsTheForceDrawWord) {
    CAppCommonInfo info;
    info.SetForceDraw(1);
    info.Update();
    EXPECT_EQ(info.GetForceDraw(), 0);
}

TEST(AppCommonInfo, StartsWindowedWithNothingPressed) {
    CAppCommonInfo info;
    EXPECT_EQ(info.IsFullScreen(), 0);
    EXPECT_EQ(info.GetForceDraw(), 0);
    EXPECT_EQ(info.GetMouseTrig(), 0);
    EXPECT_EQ(info.GetMouseHold(), 0);
    EXPECT_EQ(info.GetWheel(), 0);
}

class ScreenMode : public testing::Test {
protected:
    // The shell without a window: requests are only recorded until an idle step.
    qztest::TestApp m_app;
    CAppCommonInfo m_info;
};

TEST_F(ScreenMode, SettingTheCurrentModeRequestsNothing) {
    m_info.SetScreenMode(0);
    EXPECT_FALSE(m_app.IsModeChangePending());
    EXPECT_EQ(m_info.IsFullScreen(), 0);
}

// The two flags have opposite senses: mode 1 is full screen and reaches the port as windowed
// FALSE. The width and height of -1 ask for no new size.
TEST_F(ScreenMode, SettingAnotherModeRequestsItKeepingTheSize) {
    qztest::ScriptedGraphicsPort port;
    m_app.SetGraphicsPort(&port);
    ASSERT_TRUE(m_app.MakeWindowAndInit());
    m_info.SetScreenMode(1);
    EXPECT_TRUE(m_app.IsModeChangePending());
    EXPECT_EQ(m_info.IsFullScreen(), 1);
    // Carried out by the next idle step.
    m_app.Idle();
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].windowed, FALSE);
    EXPECT_EQ(port.calls[0].width, -1);
    EXPECT_EQ(port.calls[0].height, -1);

    // Asking for full screen again, now that it is set, requests nothing.
    m_info.SetScreenMode(1);
    EXPECT_FALSE(m_app.IsModeChangePending());
    DestroyWindow(m_app.Hwnd());
}

TEST_F(ScreenMode, ToggleAlwaysRequests) {
    qztest::ScriptedGraphicsPort port;
    m_app.SetGraphicsPort(&port);
    ASSERT_TRUE(m_app.MakeWindowAndInit());
    // The state starts windowed, so the first toggle asks for full screen. Each request is carried
    // out before the next toggle, which gives one port call per round.
    const BOOL expectedWindowed[] = {FALSE, TRUE, FALSE};
    for (BOOL windowed : expectedWindowed) {
        m_info.ToggleScreenMode();
        EXPECT_TRUE(m_app.IsModeChangePending());
        EXPECT_EQ(m_info.IsFullScreen(), windowed ? 0 : 1);
        m_app.Idle();
        ASSERT_FALSE(port.calls.empty());
        EXPECT_EQ(port.calls.back().windowed, windowed);
    }
    EXPECT_EQ(port.calls.size(), 3u);
    DestroyWindow(m_app.Hwnd());
}

// The assertion guards the precondition: an application left over from another test would receive
// these requests.
TEST(ScreenModeWithoutApplication, OnlyTheFlagChanges) {
    ASSERT_EQ(g_pQZApp, nullptr);
    CAppCommonInfo info;
    info.ToggleScreenMode();
    EXPECT_EQ(info.IsFullScreen(), 1);
    info.SetScreenMode(0);
    EXPECT_EQ(info.IsFullScreen(), 0);
}

} // namespace
