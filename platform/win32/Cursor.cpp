/*
 * Remembers one cursor point, a window and a pixel position in it, and converts between that point
 * and screen coordinates. SetCursorWindowPoint and SetCursorPos store the point, and GetCursorPos
 * answers from it without asking SDL for the pointer. A normal window shifts by its screen
 * position, while a full-screen one goes through its present transform.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <cmath>

namespace {

qzplatform::CursorPoint g_cursor;

bool IsFullScreen(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Where the client area's top-left corner lies on the screen; (0, 0) for a full-screen window.
POINT ClientOrigin(SDL_Window* window) {
    POINT origin{0, 0};
    if (!IsFullScreen(window)) {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        origin = POINT{left, top};
    }
    return origin;
}

BOOL ShiftByClientOrigin(HWND hwnd, POINT* point, int sign) {
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr || point == nullptr) {
        return FALSE;
    }
    const POINT origin = ClientOrigin(window);
    // With the window at (100, 50), client (5, 5) becomes screen (105, 55) for sign 1, and sign -1
    // leads back.
    point->x += sign * origin.x;
    point->y += sign * origin.y;
    return TRUE;
}

// A plain cast would round toward zero and put -0.5, just left of the picture, at pixel 0 instead
// of -1.
LONG Floored(float value) {
    return static_cast<LONG>(std::floor(value));
}

} // namespace

namespace qzplatform {

void SetCursorWindowPoint(HWND window, int x, int y) {
    g_cursor = CursorPoint{window, x, y};
}

CursorPoint GetCursorWindowPoint() {
    return g_cursor;
}

namespace detail {

void ForgetCursorOf(HWND hwnd) {
    if (g_cursor.window == hwnd) {
        g_cursor = CursorPoint{};
    }
}

} // namespace detail

} // namespace qzplatform

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    SDL_Window* window = qzplatform::SdlWindowOf(g_cursor.window);
    // Without a live window the stored numbers are taken as a screen point, which is how
    // SetCursorPos stores them in that case.
    if (window == nullptr) {
        *point = POINT{g_cursor.x, g_cursor.y};
        return TRUE;
    }
    if (IsFullScreen(window)) {
        float x = 0.0f;
        float y = 0.0f;
        qzplatform::WindowToBackBuffer(g_cursor.window, static_cast<float>(g_cursor.x),
                                       static_cast<float>(g_cursor.y), &x, &y);
        *point = POINT{Floored(x), Floored(y)};
        return TRUE;
    }
    const POINT origin = ClientOrigin(window);
    *point = POINT{origin.x + g_cursor.x, origin.y + g_cursor.y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    HWND hwnd = qzplatform::SdlWindowOf(g_cursor.window) != nullptr ? g_cursor.window
                                                                    : qzplatform::MainWindow();
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr) {
        g_cursor = qzplatform::CursorPoint{nullptr, x, y};
        return TRUE;
    }
    int wx = 0;
    int wy = 0;
    if (IsFullScreen(window)) {
        const qzplatform::PresentTransform t = qzplatform::GetPresentTransform(hwnd);
        const float scale = t.scale > 0.0f ? t.scale : 1.0f;
        // The inverse of WindowToBackBuffer: with scale 2 and offset 10, x = 100 warps to 210, and
        // (210 - 10) / 2 reads back as 100.
        wx = static_cast<int>(std::lround(x * scale + t.offsetX));
        wy = static_cast<int>(std::lround(y * scale + t.offsetY));
    } else {
        const POINT origin = ClientOrigin(window);
        wx = x - origin.x;
        wy = y - origin.y;
    }
    SDL_WarpMouseInWindow(window, wx, wy);
    // Stored right away, so GetCursorPos gives the new place before a motion event for the warp is
    // handled.
    g_cursor = qzplatform::CursorPoint{hwnd, wx, wy};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    return ShiftByClientOrigin(hwnd, point, -1);
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    return ShiftByClientOrigin(hwnd, point, 1);
}
