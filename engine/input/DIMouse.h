#pragma once
// The mouse: the cursor, this poll's motion and wheel, the held buttons and their press edges
// (bit 0 left, 1 right, 2 middle, 3 the fourth button). Embedded in the common state.

#include "engine/input/DefoDirectInputDevice.h"

#include <cstdint>

class CDIMouse : public CDefoDirectInputDevice {
public:
    int Init(HWND window) override;
    // A failed read re-acquires the device and reports no button held, no edge and no motion;
    // the cursor keeps its place.
    void Poll() override;

    // Client coordinates of the input window when windowed, screen coordinates in full screen.
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetMotionX() const { return m_motionX; }
    int GetMotionY() const { return m_motionY; }
    // 120 a notch, positive away from the player.
    int GetWheel() const { return m_wheel; }
    uint8_t GetHeld() const { return m_held; }
    // Held now and not at the previous poll.
    uint8_t GetEdges() const { return m_edges; }

private:
    int m_x = 0;
    int m_y = 0;
    int m_motionX = 0;
    int m_motionY = 0;
    int m_wheel = 0;
    uint8_t m_held = 0;
    uint8_t m_edges = 0;
};
