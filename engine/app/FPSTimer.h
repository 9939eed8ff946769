#pragma once
// Paces the loop to 60 frames a second and tells when drawing should be skipped to catch up.

#include "platform/win32/WinTypes.h"

class CFPSTimer {
public:
    // 1000/60 ms in 16.16 fixed point, truncated.
    static constexpr unsigned kPeriod60 = 1092266;
    // Beyond this lateness the schedule restarts instead of catching up.
    static constexpr unsigned kForgetLatenessMs = 250;

    CFPSTimer();

    virtual bool IsSkipFrame() const { return m_skip != 0; }
    // Once at the end of every frame, drawn or not.
    void WaitNextFrame();

    unsigned GetFrameRate() const { return m_frameRate; }
    DWORD GetFrameStart() const { return m_frameStart; }

private:
    unsigned m_frameRate = 60;
    unsigned m_period = kPeriod60;
    DWORD m_frameStart = 0;
    unsigned m_accumulator = 0;
    unsigned char m_skip = 0;
};
