/*
 * Sleeps out each frame against a running schedule, so small delays are made up later instead of
 * adding up.
 */
#include "engine/app/FPSTimer.h"

#include "platform/win32/Time.h"

CFPSTimer::CFPSTimer() : m_frameStart(timeGetTime()) {}

void CFPSTimer::WaitNextFrame() {
    DWORD now = timeGetTime();
    // Keeping the fraction gives steps of 16, 17, 16, 17, 17 ms, averaging 16.67.
    m_accumulator = (m_accumulator & 0xFFFFu) + m_period;
    DWORD step = m_accumulator >> 16;
    // Unsigned, so the clock's wrap at 2^32 ms is harmless.
    DWORD elapsed = now - m_frameStart;
    if (elapsed < step) {
        Sleep(step - elapsed);
        m_frameStart += step;
        return;
    }
    DWORD lateness = elapsed - step;
    if (lateness >= kForgetLatenessMs) {
        m_frameStart = now;
        m_skip = 0;
        return;
    }
    m_frameStart = now - lateness;
    // With a 16 ms step, skipping starts at 48 ms late.
    m_skip = lateness >= 3 * step ? 1 : 0;
}
