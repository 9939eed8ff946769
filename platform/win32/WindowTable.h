#pragma once
// Shared between the window and message parts of this layer; not for the engine.

#include "platform/win32/WinTypes.h"

#include <SDL.h>

namespace qzplatform::detail {

struct WindowRecord {
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    LONG style = 0;
    LONG userData = 0;
    bool destroying = false;
};

WindowRecord* FindWindow(HWND hwnd);
// The SDL event type that carries posted messages; 0 until video has started.
Uint32 PostedEventType();

} // namespace qzplatform::detail
