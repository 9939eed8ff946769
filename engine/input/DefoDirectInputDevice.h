#pragma once
// A DirectInput device the game polls once a frame: the keyboard, the mouse, a game controller.

#include "platform/dinput/DInput.h"

class CDefoDirectInputDevice {
public:
    CDefoDirectInputDevice() = default;
    CDefoDirectInputDevice(const CDefoDirectInputDevice&) = delete;
    CDefoDirectInputDevice& operator=(const CDefoDirectInputDevice&) = delete;
    // Leaves the keyboard/mouse list and releases a device still held, so neither a dangling
    // entry nor a device outlives the object.
    virtual ~CDefoDirectInputDevice();

    // Unacquires and releases the device and forgets it; nothing without one.
    virtual void Release();
    // 1 when the device is ready to poll.
    virtual int Init(HWND window) = 0;
    virtual void Poll() = 0;

    // Acquires unless acquired already; the flag is set only when the device answers DI_OK.
    // Always 1.
    int Acquire();

    IDirectInputDevice8A* GetDevice() const { return m_pDevice; }
    int IsAcquired() const { return m_acquired; }

protected:
    // The keyboard's and the mouse's set-up: the device, its data format, a non-exclusive
    // foreground level, the keyboard/mouse list and a first Acquire. A failing call releases
    // what was made and answers 0; the device then stays off the list.
    int InitSystemDevice(HWND window, REFGUID guid, const DIDATAFORMAT& format);

    IDirectInputDevice8A* m_pDevice = nullptr;
    int m_acquired = 0;
};
