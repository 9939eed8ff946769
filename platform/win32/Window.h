#pragma once
// Window classes and windows, over SDL2. An HWND names a record of this layer's window table;
// calls with a destroyed or unknown HWND fail harmlessly.

#include "platform/win32/WinTypes.h"

struct SDL_Window;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;

ATOM RegisterClassExA(const WNDCLASSEXA* wc);
// The size is taken as the client area; the window starts hidden, fixed-size, with an OpenGL
// surface, so a device can put its context on it.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
// Synchronous: WM_DESTROY while the SDL window still exists, then the SDL window goes, then
// WM_NCDESTROY and the HWND is forgotten.
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL UpdateWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
// The text is code page 932; SDL gets UTF-8.
BOOL SetWindowTextA(HWND hwnd, const char* text);
int GetSystemMetrics(int index);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window shown last, until it loses the focus or is hidden or destroyed; a window that
// gains the focus becomes it again. Null when none is in front. Not SDL's focus flag: the
// offscreen driver never sets it.
HWND GetForegroundWindow();

namespace qzplatform {

// Starts SDL's video (and event) subsystem once; false when it cannot start.
bool EnsureVideo();
// Called once a GL-capable window exists: the GL driver and every library loaded with it stay
// loaded for the rest of the process.
void KeepGlDriverLoaded();
// The SDL window behind an HWND, null for a destroyed or unknown one.
SDL_Window* SdlWindowOf(HWND hwnd);
// The HWND of an SDL window id, null when no live window has it.
HWND HwndOfSdlWindowId(unsigned int windowId);
// The first live window, which receives the close request of SIGINT and SIGTERM.
HWND MainWindow();
// Test switch: the next CreateWindowExA fails.
void FailNextWindowCreation();
// For tests: how often something has asked for video so far (a window, a GL context, a
// display query), whether or not it had started already. Video stays up for the whole
// process once started, so a test that must see the window layer untouched compares this.
unsigned VideoRequests();
// How often a window has lost the foreground so far: a device acquired for a window is lost
// once this moves, even when the window is back in front by the next look.
unsigned ForegroundChanges();

namespace detail {
// The pump's focus events.
void NoteFocus(HWND hwnd, bool gained);
} // namespace detail

} // namespace qzplatform
