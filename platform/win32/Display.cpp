/*
 * Holds the last present transform set for each window and uses it to turn window points into
 * back-buffer pixels.
 */
#include "platform/win32/Display.h"

#include <map>

namespace qzplatform {

namespace {

std::map<HWND, PresentTransform>& Transforms() {
    static std::map<HWND, PresentTransform> transforms;
    return transforms;
}

} // namespace

void SetPresentTransform(HWND hwnd, const PresentTransform& transform) {
    Transforms()[hwnd] = transform;
}

PresentTransform GetPresentTransform(HWND hwnd) {
    auto it = Transforms().find(hwnd);
    return it == Transforms().end() ? PresentTransform{} : it->second;
}

void WindowToBackBuffer(HWND hwnd, float x, float y, float* outX, float* outY) {
    PresentTransform t = GetPresentTransform(hwnd);
    // A scale of zero or below counts as 1, which keeps the divisions below defined.
    float scale = t.scale > 0.0f ? t.scale : 1.0f;
    *outX = (x - t.offsetX) / scale;
    *outY = (y - t.offsetY) / scale;
}

} // namespace qzplatform
