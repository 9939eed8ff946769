#pragma once
// The keyboard: 256 bytes indexed by DIK_ code, bit 7 set while the key is down.

#include "engine/input/DefoDirectInputDevice.h"

#include <cstdint>

class CDIKeyBoard : public CDefoDirectInputDevice {
public:
    // With the device gone nothing reads as down.
    void Release() override;
    int Init(HWND window) override;
    // A failed read re-acquires the device and reads every key up.
    void Poll() override;

    const uint8_t* GetState() const { return m_keys; }
    bool IsKeyDown(BYTE key) const { return (m_keys[key] & 0x80) != 0; }

private:
    uint8_t m_keys[256] = {};
};
