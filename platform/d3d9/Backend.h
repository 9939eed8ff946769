#pragma once
// Which implementation Direct3DCreate9 hands out, the layer's log line sink, and the switches
// tests set on whichever backend runs.

#include "platform/d3d9/D3D9.h"
#include "platform/win32/LayerLog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qzd3d9 {

// Makes the object Direct3DCreate9 returns; empty restores the GL backend.
using Factory = std::function<IDirect3D9*()>;
void SetFactory(Factory factory);
IDirect3D9* CreateGlDirect3D();

// One line per refusal or oddity (no trailing newline). Default: stderr.
using LogSink = qzplatform::LogSink;
LogSink SetLogSink(LogSink sink);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The frame a Present shows, for an observer outside the layer.
class IPresentedFrame {
public:
    virtual ~IPresentedFrame() = default;
    virtual UINT Width() const = 0;
    virtual UINT Height() const = 0;
    // A rectangle of the back buffer as RGB bytes, rows from the top; false, nothing read,
    // when it is empty or reaches outside the back buffer.
    virtual bool ReadRgb(UINT x, UINT y, UINT width, UINT height,
                         std::vector<std::uint8_t>& rgb) const = 0;
};
// Called at every Present of the GL backend that reaches the window, before it does; the frame
// is valid during the call. Empty (the default) for none; returns the observer it replaces.
using PresentObserver = std::function<void(const IPresentedFrame&)>;
PresentObserver SetPresentObserver(PresentObserver observer);
// Whether one is set, and the call to it.
bool HasPresentObserver();
void NotifyPresent(const IPresentedFrame& frame);

// What a device may offer the layer's own image functions beyond Direct3D 9.
class ITextureToFill {
public:
    // A texture as CreateTexture makes it, whose storage a managed one gets at its first
    // unlock, from the whole of its copy, instead of cleared now: the caller locks, writes and
    // unlocks it before any other use.
    virtual HRESULT CreateTextureToFill(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture) = 0;

protected:
    ~ITextureToFill() = default;
};
// Through the device's ITextureToFill when it has one, else its CreateTexture.
HRESULT CreateTextureToFill(IDirect3DDevice9* device, UINT width, UINT height, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// Switches both backends honour.
struct TestSwitches {
    // Reset refuses with D3DERR_INVALIDCALL while default-pool objects live, as Direct3D 9
    // does; otherwise it logs them and goes on.
    bool strictReset = false;
    // Textures are made with sizes rounded up to powers of two.
    bool roundTexturesToPow2 = false;
    // Scripted answers, used up front to back before the real ones.
    std::deque<HRESULT> presentResults;
    std::deque<HRESULT> testCooperativeLevelResults;
};
TestSwitches& Switches();
// Back to the defaults.
void ResetSwitches();

// Takes the next scripted result of a queue, if any.
bool TakeScripted(std::deque<HRESULT>& queue, HRESULT* result);

} // namespace qzd3d9
