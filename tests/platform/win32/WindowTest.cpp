/*
 * Checks the Win32 window calls against the SDL windows behind them, from class registration and
 * creation to destruction and the choice of main window. MakeWindow registers a class whose
 * procedure appends to g_seen, and SdlWindowOf leads from a handle to the SDL side. Live windows
 * are state shared between tests, so a test destroys the windows it makes; otherwise MainWindow
 * would not be null for the next one.
 */
#include "platform/win32/Window.h"
#include "platform/win32/Messages.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Pairs a message with whether the SDL window still existed on its arrival, which places the
// message before or after the real destruction.
struct Seen {
    UINT message;
    bool sdlWindowAlive;
};
// A global, since a window procedure has no context argument. Windows from MakeWindow all write
// here, so a test clears it before the step it measures.
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    g_seen.push_back({message, qzplatform::SdlWindowOf(hwnd) != nullptr});
    return 0;
}

LRESULT OtherProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HWND MakeWindow(const char* title, int w = 800, int h = 600) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "platform-test";
    // Registering the same name and procedure again succeeds, so tests can call this helper
    // repeatedly.
    EXPECT_NE(RegisterClassExA(&wc), 0);
    return CreateWindowExA(0, "platform-test", title, WS_POPUP | WS_CAPTION, 10, 20, w, h, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(Window, RegisteringTheSamePairAgainSucceeds) {
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "twice";
    ATOM first = RegisterClassExA(&wc);
    EXPECT_NE(first, 0);
    EXPECT_EQ(RegisterClassExA(&wc), first);
    // The name now belongs to RecordingProc, so the same name with another procedure is a conflict
    // and gives 0.
    wc.lpfnWndProc = &OtherProc;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
}

TEST(Window, CreatedHiddenFixedWithGlThenShown) {
    HWND hwnd = MakeWindow("plain");
    ASSERT_NE(hwnd, nullptr);
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    ASSERT_NE(window, nullptr);
    Uint32 flags = SDL_GetWindowFlags(window);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    // ShowWindow returns whether the window was visible before, so the first show gives FALSE
    // although it works.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(UpdateWindow(hwnd));
    DestroyWindow(hwnd);
}

// Collects the names of the shared objects now loaded. The main program is listed with an empty
// name and is left out.
std::set<std::string> LoadedObjects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            }
            // Zero continues the walk; another value would stop it at this object.
            return 0;
        },
        &names);
    return names;
}

// The GL driver's own globals hold blocks from its one-time set-up; were it unloaded with the
// last window, LeakSanitizer would report them at exit as leaks nobody can name.
TEST(Window, TheGlDriverStaysLoadedAfterTheLastWindow) {
    // A window left open elsewhere could keep the driver loaded and hide an unload.
    ASSERT_EQ(qzplatform::MainWindow(), nullptr);
    HWND hwnd = MakeWindow("driver");
    ASSERT_NE(hwnd, nullptr);
    std::set<std::string> withWindow = LoadedObjects();
    DestroyWindow(hwnd);
    ASSERT_EQ(qzplatform::MainWindow(), nullptr);
    std::set<std::string> after = LoadedObjects();
    // Checks one direction only: objects may be added in between, but none may go.
    for (const std::string& name : withWindow) {
        EXPECT_TRUE(after.count(name)) << name << " was unloaded with the last window";
    }
}

TEST(Window, TitlesAreConvertedFromCodePage932) {
    HWND hwnd = MakeWindow("\x83\x65\x83\x58\x83\x67");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(qzplatform::SdlWindowOf(hwnd)), "テスト");
    // The bytes 83 5C are one character whose second byte equals a backslash, and the last 5C is a
    // real backslash. A conversion that went byte by byte would split the first.
    EXPECT_TRUE(SetWindowTextA(hwnd, "\x83\x5C\x5C"));
    EXPECT_STREQ(SDL_GetWindowTitle(qzplatform::SdlWindowOf(hwnd)), "ソ\\");
    DestroyWindow(hwnd);
}

TEST(Window, LongsKeepStyleAndUserData) {
    HWND hwnd = MakeWindow("longs");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), WS_POPUP | WS_CAPTION);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_USERDATA), 0);
    // SetWindowLongA returns the value it replaces: first 0, then 7.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_USERDATA, 7), 0);
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_USERDATA, 9), 7);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_USERDATA), 9);
    DestroyWindow(hwnd);
}

TEST(Window, DestroyRunsInOrderThenForgetsTheHandle) {
    HWND hwnd = MakeWindow("destroy");
    ASSERT_NE(hwnd, nullptr);
    // Drops earlier messages so that the size checked below counts this destruction alone.
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_DESTROY);
    // During WM_DESTROY a handler can still use the SDL window; by WM_NCDESTROY it is gone.
    EXPECT_TRUE(g_seen[0].sdlWindowAlive);
    EXPECT_EQ(g_seen[1].message, WM_NCDESTROY);
    EXPECT_FALSE(g_seen[1].sdlWindowAlive);

    // Every call on the gone handle fails harmlessly.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_FALSE(SetWindowTextA(hwnd, "x"));
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_USERDATA), 0);
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_USERDATA, 1), 0);
    EXPECT_EQ(qzplatform::SdlWindowOf(hwnd), nullptr);
    MSG msg{hwnd, WM_CLOSE, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST(Window, ScriptedCreationFailure) {
    // The order is used up by one creation, so the second MakeWindow succeeds.
    qzplatform::FailNextWindowCreation();
    EXPECT_EQ(MakeWindow("fails"), nullptr);
    HWND hwnd = MakeWindow("works");
    EXPECT_NE(hwnd, nullptr);
    DestroyWindow(hwnd);
}

TEST(Window, ScreenMetricsComeFromTheDesktop) {
    SDL_DisplayMode mode;
    // SDL can report a desktop mode only once its video part has been started.
    ASSERT_TRUE(qzplatform::EnsureVideo());
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), mode.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), mode.h);
    EXPECT_GT(mode.w, 0);
    for (int frame : {SM_CXDLGFRAME, SM_CYDLGFRAME, SM_CYCAPTION}) {
        EXPECT_EQ(GetSystemMetrics(frame), 0);
    }
}

TEST(Window, MainWindowIsTheFirstLiveOne) {
    HWND a = MakeWindow("a");
    HWND b = MakeWindow("b");
    EXPECT_EQ(qzplatform::MainWindow(), a);
    // With the first window gone, the next live one in order of creation takes its place.
    DestroyWindow(a);
    EXPECT_EQ(qzplatform::MainWindow(), b);
    DestroyWindow(b);
    EXPECT_EQ(qzplatform::MainWindow(), nullptr);
}

} // namespace
