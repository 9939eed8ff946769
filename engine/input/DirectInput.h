#pragma once
// The game's DirectInput: the object, the keyboard, the game controllers, their start-up at
// the DirectX start-up, a poll of every device once a frame and their release when the main
// window goes.

#include "engine/input/DIJoyStick.h"
#include "engine/input/DIKeyBoard.h"

#include <memory>
#include <vector>

extern IDirectInput8A* g_pDirectInput;
// The window handed to the start-up: the mouse's cursor is in its client coordinates.
extern HWND g_hInputWindow;
extern CDIKeyBoard g_KeyBoard;

// 1 on success; 0 when the DirectInput object cannot be made or initialised, which stops the
// start-up (nothing of it is left behind then). Keyboard and controller failures are silent:
// such a device is simply never read.
int InitializeDirectInput(HINSTANCE instance, HWND window);
// Every game controller in list order, then the keyboard/mouse list.
void UpdateDirectInput();
// The shutdown callback: devices, controllers, the object, COM.
void ReleaseDirectInput();

// The keyboard/mouse list, in the order the devices joined it; not owned.
void AddInputDevice(CDefoDirectInputDevice* device);
void RemoveInputDevice(CDefoDirectInputDevice* device);
void PollInputDevices();
void ReleaseInputDevices();
const std::vector<CDefoDirectInputDevice*>& GetInputDevices();

// The controllers found at start-up, owned.
const std::vector<std::unique_ptr<CDIJoyStick>>& GetGameControllers();
// Takes the controller and goes on; a controller whose device cannot be made stops the
// enumeration, so the ones after it are not taken.
BOOL EnumGameControllersCallback(const DIDEVICEINSTANCEA* instance, void* ref);
