/*
 * Reads a game controller's state and turns its X and Y axes into four direction flags.
 * CreateDevice must succeed before Init, which sets the data format and scales the axes so that
 * the thresholds fit. Each Poll then refreshes the state and works out the flags from it.
 */
#include "engine/input/DIJoyStick.h"

#include "engine/input/DirectInput.h"

namespace {

constexpr LONG kRangeMin = -1000;
constexpr LONG kRangeMax = 1000;
// In units of the range above: 300 of 1000, so a stick must pass 30 percent of its travel to count
// as a direction.
constexpr LONG kThreshold = 300;

} // namespace

CDIJoyStick::CDIJoyStick()
    : m_thresholdUp(-kThreshold), m_thresholdRight(kThreshold), m_thresholdDown(kThreshold),
      m_thresholdLeft(-kThreshold) {}

HRESULT CDIJoyStick::CreateDevice(REFGUID instance) {
    // Lets go of a device from an earlier call, whose pointer would otherwise be overwritten while
    // still held.
    Release();
    if (g_pDirectInput == nullptr) {
        return DIERR_NOTINITIALIZED;
    }
    HRESULT hr = g_pDirectInput->CreateDevice(instance, &m_pDevice, nullptr);
    if (FAILED(hr)) {
        m_pDevice = nullptr;
    }
    return hr;
}

int CDIJoyStick::Init(HWND window) {
    if (m_pDevice == nullptr) {
        return 0;
    }
    if (FAILED(m_pDevice->SetDataFormat(&c_dfDIJoystick)) ||
        FAILED(m_pDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        return 0;
    }
    // The axes are named by their offset in the data format, so this has to follow SetDataFormat.
    for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
        DIPROPRANGE range{};
        range.diph.dwSize = sizeof range;
        range.diph.dwHeaderSize = sizeof range.diph;
        range.diph.dwObj = axis;
        range.diph.dwHow = DIPH_BYOFFSET;
        range.lMin = kRangeMin;
        range.lMax = kRangeMax;
        m_pDevice->SetProperty(DIPROP_RANGE, &range.diph);
    }
    m_thresholdUp = -kThreshold;
    m_thresholdRight = kThreshold;
    m_thresholdDown = kThreshold;
    m_thresholdLeft = -kThreshold;
    return 1;
}

void CDIJoyStick::Poll() {
    if (m_pDevice != nullptr) {
        m_pDevice->Poll();
        if (FAILED(m_pDevice->GetDeviceState(sizeof m_state, &m_state))) {
            m_pDevice->Acquire();
            // Zero is the centre because the range is symmetric, so the flags below all come out
            // 0.
            m_state = DIJOYSTATE{};
        }
    }
    // Y grows downward, so up is the negative side. The comparison is strict: -300 is not up, -301
    // is. A diagonal sets two flags at once.
    m_up = m_state.lY < m_thresholdUp ? 1 : 0;
    m_right = m_state.lX > m_thresholdRight ? 1 : 0;
    m_down = m_state.lY > m_thresholdDown ? 1 : 0;
    m_left = m_state.lX < m_thresholdLeft ? 1 : 0;
}
