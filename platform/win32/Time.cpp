#include "platform/win32/Time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

qzplatform::MonotonicClock g_monotonic;
std::atomic<qzplatform::IClock*> g_clock{&g_monotonic};
std::atomic<int> g_periodDepth{0};

} // namespace

namespace qzplatform {

DWORD MonotonicClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Not SDL_GetTicks: that starts at 0 in every run, and the clock seeds the random numbers.
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                       static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

void MonotonicClock::Sleep(DWORD milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

IClock* SetClock(IClock* clock) {
    return g_clock.exchange(clock != nullptr ? clock : &g_monotonic);
}

int TimerPeriodDepth() {
    return g_periodDepth.load();
}

} // namespace qzplatform

DWORD timeGetTime() {
    return g_clock.load()->Now();
}

void Sleep(DWORD milliseconds) {
    g_clock.load()->Sleep(milliseconds);
}

// The host's sleeps are already accurate to the millisecond; only the pairing is kept.
UINT timeBeginPeriod(UINT) {
    ++g_periodDepth;
    return TIMERR_NOERROR;
}

UINT timeEndPeriod(UINT) {
    // As on Windows, an end without its begin is refused, so a close path that runs without
    // the start-up having raised the period cannot undo someone else's.
    int depth = g_periodDepth.load();
    while (depth > 0) {
        if (g_periodDepth.compare_exchange_weak(depth, depth - 1)) {
            return TIMERR_NOERROR;
        }
    }
    return TIMERR_NOCANDO;
}
