#include "game/app/AppCommonInfo.h"

#include "engine/app/QZApp.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/input/DirectInput.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "platform/win32/Cursor.h"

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

void CAppCommonInfo::SetCursorPos(int x, int y) {
    POINT point{x, y};
    ClientToScreen(g_hInputWindow, &point);
    ::SetCursorPos(point.x, point.y);
}

void CAppCommonInfo::Update() {
    UpdateDirectInput();
    m_wheel = m_mouse.GetWheel();
    m_hold = m_mouse.GetHeld();
    m_trig = m_mouse.GetEdges();
    int x = m_mouse.GetX();
    int y = m_mouse.GetY();
    // In full screen the mouse gives back-buffer pixels; the adjuster scaled the virtual
    // screen into them. Before it is set up the point stays as it is.
    const QZResolutionAdjuster* adjuster = CQZSingleton<QZResolutionAdjuster>::PeekInstance();
    if (g_Windowed == 0 && adjuster != nullptr) {
        if (std::optional<VirtualPoint> mapped =
                MapFullScreenCursor(x, y, adjuster->GetOffsetX(), adjuster->GetOffsetY(),
                                    adjuster->GetScale())) {
            x = mapped->x;
            y = mapped->y;
        }
    }
    m_mouseX = x;
    m_mouseY = y;
    m_mouseXF = static_cast<float>(x);
    m_mouseYF = static_cast<float>(y);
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
