/*
 * Turns the system cursor and the DirectInput mouse state into a position, motion, held buttons
 * and press edges. The position comes from Windows, while motion, wheel and buttons come from the
 * device.
 */
#include "engine/input/DIMouse.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/input/DirectInput.h"
#include "platform/win32/Cursor.h"

int CDIMouse::Init(HWND window) {
    return InitSystemDevice(window, GUID_SysMouse, c_dfDIMouse);
}

void CDIMouse::Poll() {
    if (m_pDevice == nullptr) {
        return;
    }
    DIMOUSESTATE state{};
    if (FAILED(m_pDevice->GetDeviceState(sizeof state, &state))) {
        m_pDevice->Acquire();
        // A button still down at the next good read therefore counts as a fresh press.
        m_held = 0;
        m_edges = 0;
        // Nothing was read: no motion this poll, rather than the last one's again.
        m_motionX = 0;
        m_motionY = 0;
        m_wheel = 0;
        return;
    }
    // Starts from the old position, so a failed GetCursorPos keeps it and skips a second
    // conversion to client coordinates.
    POINT cursor{m_x, m_y};
    if (GetCursorPos(&cursor) && g_Windowed != 0) {
        ScreenToClient(g_hInputWindow, &cursor);
    }
    m_x = cursor.x;
    m_y = cursor.y;
    m_motionX = state.lX;
    m_motionY = state.lY;
    m_wheel = state.lZ;
    uint8_t buttons = 0;
    for (int i = 0; i < 4; ++i) {
        if ((state.rgbButtons[i] & 0x80) != 0) {
            buttons |= static_cast<uint8_t>(1u << i);
        }
    }
    // With the left button held before (1) and left and right down now (3), only the right one is
    // an edge (2).
    m_edges = buttons & static_cast<uint8_t>(~m_held);
    m_held = buttons;
}
