/*
 * Starts, polls and shuts down DirectInput for the game. The start-up makes the object, sets up
 * the keyboard, then enumerates the controllers and initialises them; the release runs from the
 * devices back to COM. Controllers are owned in a vector of their own, while the keyboard and
 * mouse join a list of plain pointers through InitSystemDevice and leave it in their destructors.
 * The global object pointer doubles as the sign that DirectInput is running.
 */
#include "engine/input/DirectInput.h"

#include "engine/app/COMManager.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <algorithm>

IDirectInput8A* g_pDirectInput = nullptr;
HWND g_hInputWindow = nullptr;

namespace {

// "DirectInputオブジェクトの生成に失敗！" and "DirectInputオブジェクトの初期化に失敗！" in
// code page 932.
constexpr char kCreateFailed[] =
    "DirectInput\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xCC\x90\xB6\x90\xAC\x82\xC9\x8E\xB8\x94s\x81I\n\n";
constexpr char kInitializeFailed[] =
    "DirectInput\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x82\xCC\x8F\x89\x8A\xFA\x89\xBB\x82\xC9\x8E\xB8\x94s\x81I\n\n";

// Never destroyed: devices embedded in other static objects leave it during static
// destruction, in whatever order that comes.
std::vector<CDefoDirectInputDevice*>& InputDevices() {
    static auto* devices = new std::vector<CDefoDirectInputDevice*>();
    return *devices;
}

std::vector<std::unique_ptr<CDIJoyStick>> g_GameControllers;

// This start-up's COM initialisation, undone at the release or a failed start.
CCOMUse g_com;

void Log(const char* text) {
    // Without a log manager the text is dropped. It goes in as an argument, so a percent sign in
    // it is not taken as a format.
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("%s", text);
    }
}

} // namespace

// After the list it joins, so it leaves the list before the list could go.
CDIKeyBoard g_KeyBoard;

int InitializeDirectInput(HINSTANCE instance, HWND window) {
    // A repeated start changes nothing, so COM is not started twice and the shutdown callback is
    // not added again for the same run.
    if (g_pDirectInput != nullptr) {
        return 1;
    }
    Log("Initialize DirectInput...\n");
    g_com.Start();
    // Kept local until Initialize succeeds, because other code takes a non-null global as an
    // object ready to make devices.
    IDirectInput8A* directInput = nullptr;
    if (FAILED(DirectInput8CreateInstance(&directInput))) {
        Log(kCreateFailed);
        g_com.End();
        return 0;
    }
    if (FAILED(directInput->Initialize(instance, DIRECTINPUT_VERSION))) {
        Log(kInitializeFailed);
        directInput->Release();
        g_com.End();
        return 0;
    }
    // Must be set before the two steps below: the keyboard's set-up and the enumeration callback
    // both make their devices through this global.
    g_pDirectInput = directInput;
    g_CallbackManager.AddShutdownCallback(&ReleaseDirectInput);
    g_KeyBoard.Init(window);
    // EnumDevices runs the callback before it returns, so the vector is complete when the loop
    // below walks it.
    g_pDirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &EnumGameControllersCallback, nullptr,
                                DIEDFL_ATTACHEDONLY);
    for (const std::unique_ptr<CDIJoyStick>& controller : g_GameControllers) {
        // Done here and not in the callback, which is given no window.
        controller->Init(window);
    }
    g_hInputWindow = window;
    Log("Success Initialization of DirectInput\n\n");
    return 1;
}

void UpdateDirectInput() {
    for (const std::unique_ptr<CDIJoyStick>& controller : g_GameControllers) {
        controller->Poll();
    }
    PollInputDevices();
}

void ReleaseDirectInput() {
    // Makes a second call harmless, as when the shutdown callback runs after an explicit release.
    if (g_pDirectInput == nullptr) {
        return;
    }
    ReleaseInputDevices();
    Log("Release DirectInput Device Object\n");
    // Destroying the controllers releases their devices, which has to happen while the DirectInput
    // object and COM are still up.
    g_GameControllers.clear();
    Log("Release JoyStick Object\n");
    g_pDirectInput->Release();
    g_pDirectInput = nullptr;
    g_hInputWindow = nullptr;
    Log("Release DirectInput Object\n\n");
    // Last, since the calls above still release COM objects.
    g_com.End();
}

void AddInputDevice(CDefoDirectInputDevice* device) {
    std::vector<CDefoDirectInputDevice*>& devices = InputDevices();
    // A device listed twice would be polled twice a frame, and the mouse's second poll would find
    // its buttons already held and wipe the press edges.
    if (device != nullptr && std::find(devices.begin(), devices.end(), device) == devices.end()) {
        devices.push_back(device);
    }
}

void RemoveInputDevice(CDefoDirectInputDevice* device) {
    std::vector<CDefoDirectInputDevice*>& devices = InputDevices();
    // A device not on the list is no error: destructors and InitSystemDevice call this without
    // checking.
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

void PollInputDevices() {
    // A Poll must not add or remove devices, which would invalidate this walk.
    for (CDefoDirectInputDevice* device : InputDevices()) {
        device->Poll();
    }
}

void ReleaseInputDevices() {
    // Taken first: a device's release may not change the list under the walk.
    std::vector<CDefoDirectInputDevice*> devices;
    // The shared list is empty from here on; a device comes back when it is initialised again.
    devices.swap(InputDevices());
    for (CDefoDirectInputDevice* device : devices) {
        device->Release();
    }
}

const std::vector<CDefoDirectInputDevice*>& GetInputDevices() {
    return InputDevices();
}

const std::vector<std::unique_ptr<CDIJoyStick>>& GetGameControllers() {
    return g_GameControllers;
}

BOOL EnumGameControllersCallback(const DIDEVICEINSTANCEA* instance, void*) {
    if (instance == nullptr) {
        return DIENUM_STOP;
    }
    auto controller = std::make_unique<CDIJoyStick>();
    // The failed controller is deleted on return, so the vector holds only controllers whose
    // device was made.
    if (FAILED(controller->CreateDevice(instance->guidInstance))) {
        return DIENUM_STOP;
    }
    g_GameControllers.push_back(std::move(controller));
    return DIENUM_CONTINUE;
}
