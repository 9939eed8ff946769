/*
 * Holds the layer's process-wide hooks and switches, and picks what Direct3DCreate9 returns: the
 * factory's object when one is set, else the GL backend's. Each setting lives in a function-local
 * static made at first use, so it is ready even for callers that run during static initialisation.
 */
#include "platform/d3d9/Backend.h"

#include "platform/win32/LayerLog.h"

#include <cstdarg>

namespace qzd3d9 {

namespace {

Factory& CurrentFactory() {
    static Factory factory;
    return factory;
}

qzplatform::LayerLog& TheLog() {
    static qzplatform::LayerLog log("d3d9");
    return log;
}

} // namespace

void SetFactory(Factory factory) {
    CurrentFactory() = std::move(factory);
}

LogSink SetLogSink(LogSink sink) {
    return TheLog().SetSink(std::move(sink));
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TheLog().Write(format, args);
    va_end(args);
}

namespace {

PresentObserver& CurrentPresentObserver() {
    static PresentObserver observer;
    return observer;
}

} // namespace

PresentObserver SetPresentObserver(PresentObserver observer) {
    PresentObserver previous = std::move(CurrentPresentObserver());
    // A moved-from std::function has an unspecified value, so this assignment is needed even when
    // observer is empty.
    CurrentPresentObserver() = std::move(observer);
    return previous;
}

bool HasPresentObserver() {
    return static_cast<bool>(CurrentPresentObserver());
}

void NotifyPresent(const IPresentedFrame& frame) {
    // Calling an empty std::function throws, hence the test.
    if (CurrentPresentObserver()) {
        CurrentPresentObserver()(frame);
    }
}

HRESULT CreateTextureToFill(IDirect3DDevice9* device, UINT width, UINT height, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    // ITextureToFill is no base of the device interface, so only a run-time cast can find it on
    // the device object.
    if (auto* filler = dynamic_cast<ITextureToFill*>(device)) {
        return filler->CreateTextureToFill(width, height, usage, format, pool, texture);
    }
    return device->CreateTexture(width, height, 1, usage, format, pool, texture, nullptr);
}

TestSwitches& Switches() {
    static TestSwitches switches;
    return switches;
}

void ResetSwitches() {
    Switches() = TestSwitches{};
}

// On false, result is left unwritten and the caller goes on to its real answer.
bool TakeScripted(std::deque<HRESULT>& queue, HRESULT* result) {
    if (queue.empty()) {
        return false;
    }
    *result = queue.front();
    queue.pop_front();
    return true;
}

} // namespace qzd3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Tested ahead of the factory, so a replacement backend is not asked for a wrong version
    // either.
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    if (qzd3d9::CurrentFactory()) {
        return qzd3d9::CurrentFactory()();
    }
    return qzd3d9::CreateGlDirect3D();
}
