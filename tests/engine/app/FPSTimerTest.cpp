#include "engine/app/FPSTimer.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Frames that take no time: every wait sleeps one whole step.
std::vector<DWORD> IdleSteps(DWORD start, int count) {
    qztest::FakeClock clock(start);
    qztest::ScopedClock scoped(&clock);
    CFPSTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.WaitNextFrame();
    }
    return clock.Sleeps();
}

TEST(FPSTimer, StepsFollowTheFixedPointPeriod) {
    std::vector<DWORD> steps = IdleSteps(0, 120);
    ASSERT_EQ(steps.size(), 120u);
    EXPECT_EQ(std::vector<DWORD>(steps.begin(), steps.begin() + 12),
              (std::vector<DWORD>{16, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16}));
    EXPECT_EQ(std::accumulate(steps.begin(), steps.begin() + 60, 0u), 999u);
    // Only the first window of 60 is short: the carried fraction fills the rest.
    EXPECT_EQ(std::accumulate(steps.begin() + 60, steps.end(), 0u), 1000u);
}

TEST(FPSTimer, ClockWrapChangesNothing) {
    EXPECT_EQ(IdleSteps(0xFFFFFFFFu - 29u, 120), IdleSteps(0, 120));
}

struct Frame {
    DWORD work;  // ms the frame takes before its wait
    DWORD sleep; // expected sleep, 0 for none
    bool skip;   // expected skip flag after the wait
};

struct Case {
    const char* name;
    std::vector<Frame> frames;
};

TEST(FPSTimer, LatenessTable) {
    // From construction the steps run 16, 17, 16, 17, 17, 16, 17, 17.
    const Case cases[] = {
        {"5 ms frames sleep the rest", {{5, 11, false}, {5, 12, false}}},
        {"20 ms late: no sleep, no skip, schedule kept",
         {{36, 0, false}, {0, 0, false}, {0, 13, false}}},
        {"60 ms late skips once, then catches up without sleeping",
         {{76, 0, true}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 7, false}}},
        {"100 ms late skips until within three steps",
         {{116, 0, true},
          {0, 0, true},
          {0, 0, true},
          {0, 0, false},
          {0, 0, false},
          {0, 0, false},
          {0, 0, false},
          {0, 17, false}}},
        {"300 ms late restarts the schedule", {{316, 0, false}, {0, 17, false}}},
    };
    for (const Case& c : cases) {
        qztest::FakeClock clock(1000);
        qztest::ScopedClock scoped(&clock);
        CFPSTimer timer;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& f = c.frames[i];
            clock.Advance(f.work);
            size_t before = clock.Sleeps().size();
            timer.WaitNextFrame();
            DWORD slept = clock.Sleeps().size() > before ? clock.Sleeps().back() : 0;
            EXPECT_EQ(slept, f.sleep) << c.name << ", frame " << i + 1;
            EXPECT_EQ(timer.IsSkipFrame(), f.skip) << c.name << ", frame " << i + 1;
        }
    }
}

TEST(FPSTimer, RealClockPacesSixtyFramesASecond) {
    CFPSTimer timer;
    DWORD start = timeGetTime();
    for (int i = 0; i < 30; ++i) {
        timer.WaitNextFrame();
    }
    // A lower bound only: a loaded machine may be slower, never faster.
    EXPECT_GE(timeGetTime() - start, 480u);
}

} // namespace
