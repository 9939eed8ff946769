#include "platform/d3d9/Backend.h"

#include <cstdarg>
#include <cstdio>

namespace qzd3d9 {

namespace {

Factory& CurrentFactory() {
    static Factory factory;
    return factory;
}

LogSink& CurrentSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void SetFactory(Factory factory) {
    CurrentFactory() = std::move(factory);
}

LogSink SetLogSink(LogSink sink) {
    LogSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (CurrentSink()) {
        CurrentSink()(buffer);
    } else {
        std::fprintf(stderr, "d3d9: %s\n", buffer);
    }
}

TestSwitches& Switches() {
    static TestSwitches switches;
    return switches;
}

void ResetSwitches() {
    Switches() = TestSwitches{};
}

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
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    if (qzd3d9::CurrentFactory()) {
        return qzd3d9::CurrentFactory()();
    }
    return qzd3d9::CreateGlDirect3D();
}
