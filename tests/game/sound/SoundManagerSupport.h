#pragma once
// What the sound managers' tests share: the scripted engine started over the sound fixtures,
// the player's settings in the config data, and readings of what reached the voices.

#include "game/state/ConfigDataManager.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qztest {

// The loop counts of every submission, in order.
std::vector<UINT32> SubmittedLoopCounts();
// The volumes set on source voice id, in order.
std::vector<float> VolumesOf(int id);
CConfigDataManager& Config();

// The player's settings: music 80, effects 70, voices 60 and a game setting of 90; the
// max-volume table 100, 50, 200.
constexpr int kMusicSetting = 80;
constexpr std::uint32_t kHalf = 1; // max-volume entry 50

// Runs in the sound fixtures' folder on the scripted engine, calls cleared; releases the
// sound managers and the config data afterwards.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedWorkingDir m_dir{SoundFixtureDir()};
    FakeClock m_clock;
    ScopedClock m_scopedClock{&m_clock};
    ScopedFakeSound m_sound;
};

} // namespace qztest
