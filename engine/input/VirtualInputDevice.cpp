#include "engine/input/VirtualInputDevice.h"

#include "platform/dinput/DInput.h"

namespace {

// The keyboard's key codes of the nine keys, in the bit order of the masks.
constexpr uint8_t kKeyCodes[] = {
    DIK_RETURN, DIK_NUMPADENTER, DIK_LCONTROL, DIK_RCONTROL, DIK_SPACE,
    DIK_LMENU,  DIK_RMENU,       DIK_UP,       DIK_DOWN,
};

} // namespace

void CVirtualInputDevice::Update(const uint8_t* keys, uint8_t mouseEdges, int32_t wheel) {
    m_mouseTrig = mouseEdges;
    uint32_t now = 0;
    if (keys != nullptr) {
        for (uint32_t bit = 0; bit < sizeof(kKeyCodes); ++bit) {
            if ((keys[kKeyCodes[bit]] & 0x80) != 0) {
                now |= 1u << bit;
            }
        }
    }
    m_trig = now & ~m_hold;
    m_hold = now;
    const int32_t direction = wheel > 0 ? 1 : (wheel < 0 ? -1 : 0);
    m_wheelChange = direction != m_wheel ? direction : 0;
    m_wheel = direction;
}

bool CVirtualInputDevice::IsNext() const {
    if (m_wheelChange == -1 || (m_trig & (kReturn | kNumpadEnter)) != 0) {
        return true;
    }
    return IsLeftClick();
}

bool CVirtualInputDevice::IsAnyInput() const {
    return m_wheelChange != 0 || m_mouseTrig != 0 || m_trig != 0;
}

bool CVirtualInputDevice::IsHideWindow() const {
    return (m_trig & kSpace) != 0 || (m_mouseTrig & 0x04) != 0;
}

bool CVirtualInputDevice::IsAnyClickOrKey() const {
    return (m_mouseTrig & 0x07) != 0 || (m_trig & (kReturn | kNumpadEnter | kSpace)) != 0;
}

bool CVirtualInputDevice::IsAltEnter() {
    if ((m_hold & (kLeftAlt | kRightAlt)) == 0 || (m_trig & kReturn) == 0) {
        return false;
    }
    // Only the press is taken: clearing the held bit too would make the still-held Return a
    // new press next frame, firing again and reaching IsNext a frame late.
    m_trig &= ~kReturn;
    return true;
}
