#pragma once
// The application-wide state every frame starts from: the mouse as the game sees it, the
// force-draw word and the full-screen flag. Held by CQZSingleton<CAppCommonInfo>.

#include "engine/core/QZRand.h"
#include "engine/input/DIMouse.h"

#include <optional>

class CAppCommonInfo {
public:
    CAppCommonInfo() = default;
    CAppCommonInfo(const CAppCommonInfo&) = delete;
    CAppCommonInfo& operator=(const CAppCommonInfo&) = delete;
    virtual ~CAppCommonInfo() = default;

    // A point in client coordinates of the input window (no virtual-screen mapping) becomes
    // the cursor's position.
    virtual void SetCursorPos(int x, int y);
    // Both request the change from the global application; the display itself changes at the
    // next idle step.
    virtual void ToggleScreenMode();
    // Asking for the current mode again requests nothing.
    virtual void SetScreenMode(int fullScreen);
    virtual int IsFullScreen() const { return m_fullScreen; }

    // Once per frame, from the frame only: polls every input device, then takes the mouse's
    // wheel, buttons and cursor (mapped into the virtual screen in full screen).
    void Update();

    CDIMouse& GetMouse() { return m_mouse; }

    // A switch to full screen was given up: the game is in its window again. Requests nothing.
    void ClearFullScreenFlag() { m_fullScreen = 0; }

    unsigned char GetMouseTrig() const { return m_trig; }
    // This frame's buttons as the mouse poll copies them: press edges and held buttons.
    void SetMouseButtons(unsigned char trig, unsigned char hold) {
        m_trig = trig;
        m_hold = hold;
    }
    unsigned char GetMouseHold() const { return m_hold; }
    int GetMouseX() const { return m_mouseX; }
    int GetMouseY() const { return m_mouseY; }
    float GetMouseXF() const { return m_mouseXF; }
    float GetMouseYF() const { return m_mouseYF; }
    int GetWheel() const { return m_wheel; }
    int GetForceDraw() const { return m_forceDraw; }
    // Set when this frame must be drawn even if the frame timer says it is late.
    void SetForceDraw(int forceDraw) { m_forceDraw = forceDraw; }
    // The scripts' random numbers, seeded from the clock at start-up.
    CQZRand& GetRand() { return m_rand; }

private:
    CDIMouse m_mouse;
    unsigned char m_trig = 0; // press edges: bit 0 left, 1 right, 2 middle, 3 fourth button
    unsigned char m_hold = 0; // held buttons, same bits
    int m_mouseX = 0;         // virtual-screen coordinates
    int m_mouseY = 0;
    float m_mouseXF = 0.0f;
    float m_mouseYF = 0.0f;
    int m_wheel = 0;
    int m_forceDraw = 0;
    int m_fullScreen = 0;
    CQZRand m_rand;
};

struct VirtualPoint {
    int x;
    int y;
};

// A full-screen cursor position (screen pixels) in virtual-screen coordinates: (p - offset) /
// scale in float, truncated toward zero. Points in the black borders map below 0 or beyond the
// virtual screen. Nothing when the scale is not a positive finite number (the adjuster is not
// set up) or the result does not fit an int: the point stays unmapped.
std::optional<VirtualPoint> MapFullScreenCursor(int x, int y, float offsetX, float offsetY,
                                                float scale);
