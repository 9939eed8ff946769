#pragma once
// The window (virtual screen) and full-screen sizes every drawing component reads, computed
// once at start-up from the settings.

struct AppSetting;

struct ScreenMetrics {
    unsigned windowWidth = 0;
    unsigned windowHeight = 0;
    float windowWidthF = 0.0f;
    float windowHeightF = 0.0f;
    float windowAspect = 0.0f;
    unsigned fullWidth = 0;
    unsigned fullHeight = 0;
    float fullWidthF = 0.0f;
    float fullHeightF = 0.0f;
    float fullAspect = 0.0f;

    // The settings load keeps the sizes positive; a zero height gives an aspect ratio of 0.
    static ScreenMetrics From(const AppSetting& setting);
};

// Zero until start-up computes it; read-only afterwards.
extern constinit ScreenMetrics g_ScreenMetrics;
