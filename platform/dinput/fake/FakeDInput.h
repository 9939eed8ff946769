#pragma once
// A scripted DirectInput for tests and the scripted game: what each device reads at each poll
// is written down beforehand (or by the poll hook as the run goes), the calls a test chooses
// fail, and every call is recorded.
//
// Polls are frames. Every device counts its own GetDeviceState calls from 1; its n-th read is
// poll n, and the fake's poll number is the highest any device has reached. With the engine's
// once-a-frame update that is the frame number, the first frame being poll 1.
//
//   qzdinput::fake::Install();
//   qzdinput::fake::Key(3, DIK_RETURN, true);   // Return goes down at poll 3 and stays down
//   qzdinput::fake::Key(5, DIK_RETURN, false);  // ... until poll 5
//   qzdinput::fake::Button(4, 0, true);         // the left button, from poll 4
//   qzdinput::fake::Wheel(6, -120);             // one notch toward the player, at poll 6 only
//   qzdinput::fake::SetPollHook([](int poll) { if (poll == 9) { /* act at frame 9 */ } });
//   ... run the frames ...
//   qzdinput::fake::Uninstall();
//
// Keys and buttons hold from the poll they change at; motion and the wheel are that poll's
// only. The pointer is where the cursor is from that poll on, in pixels of the mouse's window
// (the window handed to its SetCooperativeLevel); the window layer's GetCursorPos then reports
// it as it would a real mouse event. Devices are always in the foreground. A failed read still
// takes that poll's changes: a key pressed then shows on the next read that works.
//
// Install and Uninstall bracket one run: both forget every script, call and state, and
// Uninstall restores the SDL backend and the cursor as it was at Install.

#include "platform/dinput/DInput.h"

#include <functional>
#include <string>
#include <vector>

namespace qzdinput::fake {

enum class Device { Keyboard, Mouse, Controller };

struct Call {
    // "Create", "Initialize", "CreateDevice", "EnumDevices", "SetDataFormat",
    // "SetCooperativeLevel", "SetProperty", "Acquire", "Unacquire", "Poll", "GetDeviceState",
    // "Release"
    std::string op;
    // "" for the DirectInput object; "keyboard", "mouse", "controller1", "controller2" ...
    // (controllers count from 1 in enumeration order)
    std::string device;
    HRESULT result = DI_OK;
    // GetDeviceState: the device's poll number.
    int poll = 0;
};

// Failures a test asks for and the controllers attached. Codes other than DI_OK are returned by
// the call named.
struct Script {
    HRESULT create = DI_OK;         // DirectInput8CreateInstance
    HRESULT initialize = DI_OK;     // IDirectInput8A::Initialize
    HRESULT keyboardDevice = DI_OK; // CreateDevice(GUID_SysKeyboard)
    HRESULT mouseDevice = DI_OK;    // CreateDevice(GUID_SysMouse)
    HRESULT keyboardFormat = DI_OK; // the keyboard's SetDataFormat
    HRESULT mouseFormat = DI_OK;    // the mouse's SetDataFormat
    int controllers = 0;            // game controllers EnumDevices lists
    int failController = 0;         // the k-th controller's CreateDevice fails (1: the first)
};

// Selects the fake for DirectInput8CreateInstance.
void Install();
void Uninstall();

// Changes made through the reference are seen by the next call.
Script& GetScript();

// The input of poll `poll` (1 and up). Keys by DIK_ code; buttons by their index in the mouse
// state: 0 left, 1 right, 2 middle, 3 the fourth button.
void Key(int poll, BYTE key, bool down);
void Button(int poll, int button, bool down);
void Motion(int poll, LONG dx, LONG dy);
// In the mouse state's units: 120 a notch, positive away from the player.
void Wheel(int poll, LONG delta);
void Pointer(int poll, int x, int y);
// The device's read at that poll fails with `error` and leaves it unacquired.
void FailRead(Device device, int poll, HRESULT error = DIERR_INPUTLOST);

// Runs once at the start of each poll, before any device reads it, with its number. It may
// script that poll and later ones, or act for the test (post a close, look at the game).
void SetPollHook(std::function<void(int poll)> hook);
// The highest poll any device has reached; 0 before the first read.
int CurrentPoll();

std::vector<Call> Calls();
std::vector<Call> CallsOf(const std::string& op);
void ClearCalls();

// DirectInput objects and devices not yet released.
int LiveObjects();

} // namespace qzdinput::fake
