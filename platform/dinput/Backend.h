#pragma once
// Which DirectInput DirectInput8CreateInstance hands out, and what the SDL backend takes from
// the window layer.

#include "platform/dinput/DInput.h"

#include <functional>
#include <optional>
#include <string_view>

union SDL_Event;

namespace qzdinput {

// Makes the object DirectInput8CreateInstance returns; empty restores SDL.
using Factory = std::function<HRESULT(IDirectInput8A**)>;
// Returns the previous factory.
Factory SetFactory(Factory factory);

HRESULT CreateSdlDirectInput(IDirectInput8A** object);

// The window layer's pump hands over every event it takes; the SDL backend keeps its keyboard
// and mouse state from the key, button, wheel and motion events, as SDL does from its driver.
void TakeSdlEvent(const SDL_Event& event);
// Keys and mouse buttons down in that state; 0 when everything is up.
int HeldKeysAndButtons();

// A key code by its name without the DIK_ prefix ("RETURN", "LCONTROL"), case as declared.
std::optional<BYTE> KeyCodeOfName(std::string_view name);

} // namespace qzdinput
