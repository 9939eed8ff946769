#pragma once
// The cursor, from the window point of the last mouse event the pump took. "Screen" points are
// the window's position plus the window point for a window; for a full-screen window they are
// back-buffer pixels (through the published present transform), and its client area is the
// screen.

#include "platform/win32/WinTypes.h"

BOOL GetCursorPos(POINT* point);
// Warps the pointer into the window the cursor was last seen in (else the main window) and
// keeps the new position.
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);

namespace qzplatform {

struct CursorPoint {
    HWND window = nullptr; // null: no window; the point is then taken as a screen point
    int x = 0;             // window pixels
    int y = 0;
};

// What a mouse event says: the pointer is at (x, y) of that window.
void SetCursorWindowPoint(HWND window, int x, int y);
CursorPoint GetCursorWindowPoint();

namespace detail {
// A destroyed window's point is forgotten.
void ForgetCursorOf(HWND hwnd);
} // namespace detail

} // namespace qzplatform
