/*
 * Drives the input code in tests from both ends. ScopedFakeInput runs DirectInput on the scripted
 * fake, while the Push functions queue SDL events stamped with the target window's id. Queued
 * events have no effect until Pump drains the message queue and dispatches them, so a test pushes,
 * pumps and then looks at the result.
 */
#include "tests/support/InputFixtures.h"

#include "engine/input/DirectInput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

namespace qztest {

const std::string kInputStartedLines =
    "Initialize DirectInput...\nSuccess Initialization of DirectInput\n\n";
const std::string kInputReleasedLines =
    "Release DirectInput Device Object\nRelease JoyStick Object\nRelease DirectInput Object\n\n";
// "DirectInputオブジェクトの生成に失敗！" and "DirectInputオブジェクトの初期化に失敗！".
const std::string kInputNotCreatedLine =
    "DirectInput\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xCC\x90\xB6\x90\xAC\x82\xC9\x8E\xB8\x94\x73\x81\x49\n\n";
// The literal is split after \x83 because a hex escape swallows every hex digit that follows, and
// the next byte is the letter F.
const std::string kInputNotInitializedLine =
    "DirectInput\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94\x73\x81\x49\n\n";

bool LogsInputStartAndRelease(const std::string& log) {
    const std::size_t started = log.find(kInputStartedLines);
    // Searching from the end of the start-up lines keeps a release logged before them from
    // counting.
    return started != std::string::npos &&
           log.find(kInputReleasedLines, started + kInputStartedLines.size()) != std::string::npos;
}

namespace {

Uint32 IdOf(HWND window) {
    SDL_Window* sdl = qzplatform::SdlWindowOf(window);
    // SDL numbers windows from 1, so 0 stands for no window.
    return sdl != nullptr ? SDL_GetWindowID(sdl) : 0;
}

} // namespace

ScopedFakeInput::ScopedFakeInput(const std::function<void(qzdinput::fake::Script&)>& script,
                                 HWND window) {
    qzdinput::fake::Install();
    // The script must run between the install and the start, so that the failures and controllers
    // it sets are in place when DirectInput initializes.
    if (script) {
        script(qzdinput::fake::GetScript());
    }
    m_started = InitializeDirectInput(nullptr, window) == 1;
}

ScopedFakeInput::~ScopedFakeInput() {
    // The release comes first, while the fake that served the start is still installed.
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
    // Flipping changes only the direction field; the sign of notches is passed on as given.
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
    // PeekMessageA returns at once when the queue is empty, so this ends instead of waiting;
    // messages posted during a dispatch are taken too.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

} // namespace qztest
