#pragma once
// Millisecond time and sleeping, through one replaceable clock so tests run without waiting.

#include "platform/win32/WinTypes.h"

DWORD timeGetTime();
void Sleep(DWORD milliseconds);
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

constexpr UINT TIMERR_NOERROR = 0;
// timeEndPeriod without a timeBeginPeriod to match.
constexpr UINT TIMERR_NOCANDO = 97;

namespace qzplatform {

class IClock {
public:
    virtual ~IClock() = default;
    virtual DWORD Now() = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
};

// CLOCK_MONOTONIC in milliseconds, truncated to 32 bits; Sleep is nanosleep resumed after EINTR.
class MonotonicClock : public IClock {
public:
    DWORD Now() override;
    void Sleep(DWORD milliseconds) override;
};

// Null restores the monotonic clock. Returns the previous clock.
IClock* SetClock(IClock* clock);
// timeBeginPeriod calls not yet matched by timeEndPeriod.
int TimerPeriodDepth();

} // namespace qzplatform
