#pragma once
// A game controller: its joystick state with the sticks' range -1000 to 1000, and four
// direction flags against the thresholds. The game polls them; nothing reads the flags yet.

#include "engine/input/DefoDirectInputDevice.h"

class CDIJoyStick : public CDefoDirectInputDevice {
public:
    CDIJoyStick();

    // The device of an enumerated controller.
    HRESULT CreateDevice(REFGUID instance);
    // Data format, a non-exclusive foreground level and the ranges of X and Y; not acquired
    // here, so the first poll acquires it.
    int Init(HWND window) override;
    // A failed read re-acquires the device and reads the sticks centred.
    void Poll() override;

    const DIJOYSTATE& GetState() const { return m_state; }
    int IsUp() const { return m_up; }
    int IsRight() const { return m_right; }
    int IsDown() const { return m_down; }
    int IsLeft() const { return m_left; }

private:
    DIJOYSTATE m_state{};
    LONG m_thresholdUp;
    LONG m_thresholdRight;
    LONG m_thresholdDown;
    LONG m_thresholdLeft;
    int m_up = 0;
    int m_right = 0;
    int m_down = 0;
    int m_left = 0;
};
