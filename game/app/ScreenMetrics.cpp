/*
 * Derives unsigned sizes, float copies and aspect ratios from the settings, which must be loaded
 * first because later changes to them are not picked up.
 */
#include "game/app/ScreenMetrics.h"

#include "game/app/AppSetting.h"

constinit ScreenMetrics g_ScreenMetrics{};

namespace {

// 800 by 600 gives about 1.333.
float Aspect(float width, float height) {
    return height > 0.0f ? width / height : 0.0f;
}

} // namespace

ScreenMetrics ScreenMetrics::From(const AppSetting& setting) {
    ScreenMetrics m;
    m.windowWidth = static_cast<unsigned>(setting.windowWidth);
    m.windowHeight = static_cast<unsigned>(setting.windowHeight);
    // Converted from the unsigned members, so those must be assigned first.
    m.windowWidthF = static_cast<float>(m.windowWidth);
    m.windowHeightF = static_cast<float>(m.windowHeight);
    m.windowAspect = Aspect(m.windowWidthF, m.windowHeightF);
    m.fullWidth = static_cast<unsigned>(setting.fullWidth);
    m.fullHeight = static_cast<unsigned>(setting.fullHeight);
    m.fullWidthF = static_cast<float>(m.fullWidth);
    m.fullHeightF = static_cast<float>(m.fullHeight);
    m.fullAspect = Aspect(m.fullWidthF, m.fullHeightF);
    return m;
}
