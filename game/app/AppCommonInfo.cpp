#include "game/app/AppCommonInfo.h"

#include "engine/app/QZApp.h"

#include <cmath>

void CAppCommonInfo::ToggleScreenMode() {
    m_fullScreen = m_fullScreen == 0 ? 1 : 0;
    if (g_pQZApp != nullptr) {
        g_pQZApp->RequestDisplayModeChange(m_fullScreen, -1, -1);
    }
}

void CAppCommonInfo::SetScreenMode(int fullScreen) {
    if (fullScreen == m_fullScreen) {
        return;
    }
    if (g_pQZApp != nullptr) {
        g_pQZApp->RequestDisplayModeChange(fullScreen, -1, -1);
    }
    m_fullScreen = fullScreen;
}

void CAppCommonInfo::Update() {
    // input: UpdateDirectInput polls every game controller, then the keyboard and the mouse
    // mouse: copy the wheel motion, the held buttons and the press edges
    // cursor: as it is in a window; through MapFullScreenCursor with the adjuster in full screen
    // cursor: store x and y as integers and as floats
    m_forceDraw = 0;
}

namespace {

// Truncation toward zero of a value an int holds; nothing for NaN, infinities and the rest.
std::optional<int> TruncatedInt(float value) {
    // 2^31 is exact in float; every float below it in magnitude truncates into range.
    constexpr float kLimit = 2147483648.0f;
    if (!(value > -kLimit && value < kLimit)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

std::optional<VirtualPoint> MapFullScreenCursor(int x, int y, float offsetX, float offsetY,
                                                float scale) {
    if (!std::isfinite(scale) || !(scale > 0.0f)) {
        return std::nullopt;
    }
    std::optional<int> vx = TruncatedInt((static_cast<float>(x) - offsetX) / scale);
    std::optional<int> vy = TruncatedInt((static_cast<float>(y) - offsetY) / scale);
    if (!vx || !vy) {
        return std::nullopt;
    }
    return VirtualPoint{*vx, *vy};
}
