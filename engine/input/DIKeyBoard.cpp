/*
 * Copies the state of the whole keyboard into a byte array at each poll.
 */
#include "engine/input/DIKeyBoard.h"

#include <cstring>

void CDIKeyBoard::Release() {
    CDefoDirectInputDevice::Release();
    std::memset(m_keys, 0, sizeof m_keys);
}

int CDIKeyBoard::Init(HWND window) {
    return InitSystemDevice(window, GUID_SysKeyboard, c_dfDIKeyboard);
}

void CDIKeyBoard::Poll() {
    if (m_pDevice == nullptr) {
        return;
    }
    if (FAILED(m_pDevice->GetDeviceState(sizeof m_keys, m_keys))) {
        // The regained device is first read at the next poll; until then all keys stay up.
        m_pDevice->Acquire();
        std::memset(m_keys, 0, sizeof m_keys);
    }
}
