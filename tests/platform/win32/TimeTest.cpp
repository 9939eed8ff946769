/*
 * Checks timeGetTime, Sleep and the timer period calls. The first two tests use the real clock,
 * the third installs a FakeClock for one scope, and the last two follow TimerPeriodDepth, a count
 * that outlives a test and so has to be left balanced.
 */
#include "platform/win32/Time.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(Time, FollowsTheMonotonicClock) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    DWORD expected = static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                        static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
    DWORD now = timeGetTime();
    // Both values wrap at 32 bits, after about 49.7 days; the unsigned difference stays right
    // across the wrap.
    EXPECT_LE(now - expected, 50u);
}

TEST(Time, SleepWaitsAtLeastTheTime) {
    DWORD before = timeGetTime();
    Sleep(30);
    EXPECT_GE(timeGetTime() - before, 30u);
}

TEST(Time, FakeClockReplacesBoth) {
    // The clock starts 16 ms before the wrap, so a sleep of 32 ms ends at 16, or 0x10.
    qztest::FakeClock fake(0xFFFFFFF0u);
    {
        qztest::ScopedClock scoped(&fake);
        EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
        Sleep(32);
        EXPECT_EQ(timeGetTime(), 0x10u);
    }
    EXPECT_NE(timeGetTime(), 0x10u);
    EXPECT_EQ(fake.Sleeps(), std::vector<DWORD>{32});
}

TEST(Time, PeriodCallsPair) {
    int depth = qzplatform::TimerPeriodDepth();
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), depth + 1);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), depth);
}

TEST(Time, AnEndWithoutItsBeginIsRefused) {
    // Holds only if each earlier begin had its end.
    ASSERT_EQ(qzplatform::TimerPeriodDepth(), 0);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);
    // The refused end leaves nothing owed: one begin is matched by one end.
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(qzplatform::TimerPeriodDepth(), 0);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
}

} // namespace
