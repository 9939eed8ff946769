/*
 * Reads and changes a window's position and size directly through SDL, refusing an HWND that has
 * no SDL window. GetWindowRect and SetWindowPos also add a line to the recorder while one is set.
 */
#include "platform/win32/WindowPlacement.h"

#include "platform/win32/Window.h"

#include <SDL.h>

#include <cstdio>

namespace qzplatform {

namespace {

// Borrowed from the caller, so the vector must stay alive until recording is stopped with null.
std::vector<std::string>* g_recorder = nullptr;

} // namespace

void RecordWindowCalls(std::vector<std::string>* lines) {
    g_recorder = lines;
}

void RecordWindowCall(const std::string& line) {
    if (g_recorder != nullptr) {
        g_recorder->push_back(line);
    }
}

} // namespace qzplatform

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr || rect == nullptr) {
        return FALSE;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    *rect = RECT{x, y, x + w, y + h};
    qzplatform::RecordWindowCall("GetWindowRect");
    return TRUE;
}

HMENU GetMenu(HWND) {
    return nullptr;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) {
    return rect != nullptr ? TRUE : FALSE;
}

// Position and size are applied unless their flag forbids it: 0x40 moves, sizes and shows, while
// 0x3 does neither move nor size. A width or height of zero or less leaves the size alone.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    SDL_Window* window = qzplatform::SdlWindowOf(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    char line[96];
    std::snprintf(line, sizeof line, "SetWindowPos(%d,%d,%d,%d,0x%X)", x, y, cx, cy, flags);
    qzplatform::RecordWindowCall(line);
    if ((flags & SWP_NOMOVE) == 0) {
        SDL_SetWindowPosition(window, x, y);
    }
    if ((flags & SWP_NOSIZE) == 0 && cx > 0 && cy > 0) {
        SDL_SetWindowSize(window, cx, cy);
    }
    if (flags & SWP_SHOWWINDOW) {
        SDL_ShowWindow(window);
    }
    return TRUE;
}
