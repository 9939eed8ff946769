// Window placement over SDL: the outer rectangle is the client rectangle, the frame adds
// nothing, a pop-up style makes the window borderless.

#include "platform/win32/WindowPlacement.h"
#include "platform/win32/Window.h"
#include "tests/support/D3D9Support.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, RectPositionStyleAndTheirRecord) {
    qztest::TestWindow window(320, 200);
    HWND hwnd = window.Hwnd();
    std::vector<std::string> calls;
    qzplatform::RecordWindowCalls(&calls);
    ASSERT_EQ(SetWindowPos(hwnd, HWND_NOTOPMOST, 30, 40, 400, 300, SWP_SHOWWINDOW), TRUE);
    RECT r{};
    ASSERT_EQ(GetWindowRect(hwnd, &r), TRUE);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 430);
    EXPECT_EQ(r.bottom, 340);
    RECT adjusted = r;
    EXPECT_EQ(AdjustWindowRect(&adjusted, WS_CAPTION | WS_SYSMENU, FALSE), TRUE);
    EXPECT_EQ(adjusted.left, r.left);
    EXPECT_EQ(adjusted.bottom, r.bottom);
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    // The offscreen driver draws no border either way; the style is kept and recorded.
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU));
    qzplatform::RecordWindowCalls(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetWindowPos(30,40,400,300,0x40)", "GetWindowRect",
                                               "SetWindowLongA(GWL_STYLE,0x90000000)",
                                               "SetWindowLongA(GWL_STYLE,0x00C80000)"}));
    EXPECT_EQ(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0), FALSE);
    EXPECT_EQ(GetWindowRect(nullptr, &r), FALSE);
}

} // namespace
