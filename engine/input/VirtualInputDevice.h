#pragma once
// The game's buttons: nine keys, the mouse buttons and the wheel turned into the questions the
// game asks (next line, skip held, hide the window), with press edges computed once per frame.
// Held by CQZSingleton<CVirtualInputDevice>.

#include <cstdint>

class CVirtualInputDevice {
public:
    // Key bits of the held and pressed masks, in table order.
    enum KeyBit : uint32_t {
        kReturn = 1u << 0,
        kNumpadEnter = 1u << 1,
        kLeftControl = 1u << 2,
        kRightControl = 1u << 3,
        kSpace = 1u << 4,
        kLeftAlt = 1u << 5,
        kRightAlt = 1u << 6,
        kUp = 1u << 7,
        kDown = 1u << 8,
    };

    CVirtualInputDevice() = default;
    virtual ~CVirtualInputDevice() = default;

    // Once per frame, after the common state's update: keys are the keyboard's 256 bytes
    // (bit 7 down) indexed by key code, the edges and wheel the common state's of this frame.
    // A press is seen by every query of its frame and by none after.
    virtual void Update(const uint8_t* keys, uint8_t mouseEdges, int32_t wheel);

    virtual bool IsLeftClick() const { return (m_mouseTrig & 0x01) != 0; }
    virtual bool IsRightClick() const { return (m_mouseTrig & 0x02) != 0; }
    // The wheel turned toward the player, Return or keypad Enter, else a left click.
    virtual bool IsNext() const;
    virtual bool IsSkipHeld() const { return (m_hold & (kLeftControl | kRightControl)) != 0; }
    virtual bool IsAnyInput() const;
    // +1 away from the player, -1 toward, 0 still.
    virtual int32_t GetWheel() const { return m_wheel; }
    virtual bool IsHideWindow() const;
    virtual bool IsAnyClickOrKey() const;
    virtual bool IsWheelUp() const { return m_wheelChange == 1; }
    // With either Alt held, Return's press; a press it reports is taken from the other queries.
    virtual bool IsAltEnter();
    virtual bool IsUpPressed() const { return (m_trig & kUp) != 0; }
    virtual bool IsDownPressed() const { return (m_trig & kDown) != 0; }
    virtual bool IsEnterPressed() const { return (m_trig & (kReturn | kNumpadEnter)) != 0; }

    uint32_t GetHeld() const { return m_hold; }
    uint32_t GetPressed() const { return m_trig; }
    int32_t GetWheelChange() const { return m_wheelChange; }

private:
    uint8_t m_mouseTrig = 0;
    uint32_t m_hold = 0;
    uint32_t m_trig = 0;
    int32_t m_wheel = 0;
    int32_t m_wheelChange = 0;
};
