/*
 * Holds the set-up, acquisition and release shared by the input devices. InitSystemDevice clears
 * any earlier device, makes and configures a new one, and only then lists it for polling and
 * acquires it.
 */
#include "engine/input/DefoDirectInputDevice.h"

#include "engine/input/DirectInput.h"

CDefoDirectInputDevice::~CDefoDirectInputDevice() {
    RemoveInputDevice(this);
    // The derived part is already gone here, so only this class's release can run.
    CDefoDirectInputDevice::Release();
}

void CDefoDirectInputDevice::Release() {
    if (m_pDevice == nullptr) {
        return;
    }
    // Unacquired while the pointer is still valid; clearing the flag below lets Acquire work on a
    // later device.
    m_pDevice->Unacquire();
    m_pDevice->Release();
    m_pDevice = nullptr;
    m_acquired = 0;
}

int CDefoDirectInputDevice::Acquire() {
    if (m_acquired == 1 || m_pDevice == nullptr) {
        return 1;
    }
    m_acquired = m_pDevice->Acquire() == DI_OK ? 1 : 0;
    return 1;
}

int CDefoDirectInputDevice::InitSystemDevice(HWND window, REFGUID guid,
                                             const DIDATAFORMAT& format) {
    // A second set-up starts over.
    RemoveInputDevice(this);
    // A virtual call, so the keyboard also clears its key array.
    Release();
    if (g_pDirectInput == nullptr ||
        FAILED(g_pDirectInput->CreateDevice(guid, &m_pDevice, nullptr))) {
        m_pDevice = nullptr;
        return 0;
    }
    // DirectInput needs the data format before the device can be acquired, and refuses to change
    // the cooperative level while it is acquired.
    if (FAILED(m_pDevice->SetDataFormat(&format)) ||
        FAILED(m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        Release();
        return 0;
    }
    AddInputDevice(this);
    Acquire();
    return 1;
}
