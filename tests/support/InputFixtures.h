#pragma once
// Input in tests: DirectInput started on the scripted fake for the scope of a test, and events
// pushed as SDL's driver would post them, taken through the window layer's real pump.

#include "platform/dinput/fake/FakeDInput.h"

#include <SDL.h>

#include <functional>
#include <string>

namespace qztest {

// The log lines of the input start-up and release, code page 932 where Japanese.
extern const std::string kInputStartedLines;
extern const std::string kInputReleasedLines;
extern const std::string kInputNotCreatedLine;
extern const std::string kInputNotInitializedLine;
// The log holds the start-up's lines and, after them, the release's.
bool LogsInputStartAndRelease(const std::string& log);

// Installs the fake, lets `script` set its failures and controllers, then starts DirectInput on
// `window` (the keyboard and the controllers; the mouse is the common state's). The destructor
// releases what the start made and restores the SDL backend.
class ScopedFakeInput {
public:
    explicit ScopedFakeInput(const std::function<void(qzdinput::fake::Script&)>& script = {},
                             HWND window = nullptr);
    ~ScopedFakeInput();
    ScopedFakeInput(const ScopedFakeInput&) = delete;
    ScopedFakeInput& operator=(const ScopedFakeInput&) = delete;
    // InitializeDirectInput's answer was 1.
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

// Each pushes one event for the window; the next Pump hands it to the layer.
void PushKey(HWND window, SDL_Scancode key, bool down);
void PushButton(HWND window, Uint8 button, bool down, int x = 0, int y = 0);
void PushWheel(HWND window, int notches, bool flipped = false);
void PushMotion(HWND window, int x, int y, int dx = 0, int dy = 0);
void PushFocus(HWND window, bool gained);
// Takes every pending message through PeekMessageA and dispatches it.
void Pump();

} // namespace qztest
