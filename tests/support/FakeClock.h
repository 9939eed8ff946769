#pragma once
// A clock that moves only when told to, or when something sleeps on it.

#include "platform/win32/Time.h"

#include <vector>

namespace qztest {

class FakeClock : public qzplatform::IClock {
public:
    explicit FakeClock(DWORD start = 0) : m_now(start) {}

    DWORD Now() override { return m_now; }
    void Sleep(DWORD milliseconds) override {
        m_sleeps.push_back(milliseconds);
        m_now += milliseconds;
    }

    void Advance(DWORD milliseconds) { m_now += milliseconds; }
    const std::vector<DWORD>& Sleeps() const { return m_sleeps; }

private:
    DWORD m_now;
    std::vector<DWORD> m_sleeps;
};

// Installs a clock for the scope of a test and restores the real one after.
class ScopedClock {
public:
    explicit ScopedClock(qzplatform::IClock* clock) : m_previous(qzplatform::SetClock(clock)) {}
    ~ScopedClock() { qzplatform::SetClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    qzplatform::IClock* m_previous;
};

} // namespace qztest
