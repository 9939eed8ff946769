#pragma once
// How a window shows its device's back buffer: scaled uniformly and centred (full screen), or
// 1:1. The graphics layer publishes it at every Present; the input layer reads it to give
// cursor positions in back-buffer pixels.

#include "platform/win32/WinTypes.h"

namespace qzplatform {

struct PresentTransform {
    // Window pixels per back-buffer pixel, and where the back buffer's top-left corner lies
    // in the window.
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

void SetPresentTransform(HWND hwnd, const PresentTransform& transform);
// The identity for a window that has not presented.
PresentTransform GetPresentTransform(HWND hwnd);
// A window point in back-buffer pixels.
void WindowToBackBuffer(HWND hwnd, float x, float y, float* outX, float* outY);

} // namespace qzplatform
