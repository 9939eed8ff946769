#include "tests/support/InputFixtures.h"

#include "engine/input/DirectInput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

namespace qztest {

namespace {

Uint32 IdOf(HWND window) {
    SDL_Window* sdl = qzplatform::SdlWindowOf(window);
    return sdl != nullptr ? SDL_GetWindowID(sdl) : 0;
}

} // namespace

ScopedFakeInput::ScopedFakeInput(const std::function<void(qzdinput::fake::Script&)>& script,
                                 HWND window) {
    qzdinput::fake::Install();
    if (script) {
        script(qzdinput::fake::GetScript());
    }
    m_started = InitializeDirectInput(nullptr, window) == 1;
}

ScopedFakeInput::~ScopedFakeInput() {
    ReleaseDirectInput();
    qzdinput::fake::Uninstall();
}

void PushKey(HWND window, SDL_Scancode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = IdOf(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

void PushButton(HWND window, Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = IdOf(window);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void PushWheel(HWND window, int notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = IdOf(window);
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void PushMotion(HWND window, int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = IdOf(window);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

void PushFocus(HWND window, bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = IdOf(window);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

} // namespace qztest
