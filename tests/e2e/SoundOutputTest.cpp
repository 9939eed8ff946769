// Sound as it comes out: FAudio mixes into SDL's disk driver, which writes the mix to a file
// as fast as it can; the file is read back and measured.

#include "engine/sound/QZXAudio2.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using QZXAudio2::SourceVoice;
using QZXAudio2::StreamingSourceVoice;

// Waits, in wall time, for the mixer to bring cond about.
template <class Cond>
bool WaitFor(Cond cond, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

UINT32 Queued(IXAudio2SourceVoice* voice) {
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    return state.BuffersQueued;
}

class SoundOutput : public ::testing::Test {
protected:
    qztest::TempDir m_out;
    qztest::ScopedWorkingDir m_dir{qztest::SoundFixtureDir()};
};

TEST_F(SoundOutput, AnInMemorySoundPlayedThreeTimesGivesThreeBursts) {
    const std::string file = m_out / "mix.raw";
    {
        qztest::ScopedDiskSound sound(file);
        ASSERT_TRUE(sound.Started());
        SourceVoice voice;
        ASSERT_EQ(voice.LoadFile("burst100.wav"), S_OK);
        ASSERT_TRUE(voice.Play(3));
        // 3 × 200 ms at 48 kHz.
        ASSERT_TRUE(WaitFor([&] { return Queued(voice.GetEngineVoice()) == 0; }));
        voice.Release();
    }
    qztest::DiskAudio audio = qztest::ReadDiskAudio(file);
    ASSERT_GT(audio.Frames(), 28800u);
    std::vector<qztest::Burst> bursts = qztest::FindBursts(audio, 0.02f, 96);
    ASSERT_EQ(bursts.size(), 3u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(bursts[i].length), 4800.0, 24.0) << "burst " << i;
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(bursts[i].start - bursts[i - 1].start), 9600.0, 24.0);
        }
    }
}

TEST_F(SoundOutput, AStreamPlayedTwiceGivesTwoBurstsAndStopsByItself) {
    const std::string file = m_out / "mix.raw";
    {
        qztest::ScopedDiskSound sound(file);
        ASSERT_TRUE(sound.Started());
        StreamingSourceVoice voice;
        ASSERT_EQ(voice.Open("tone1200.ogg"), S_OK);
        EXPECT_EQ(voice.GetLengthMs(), 1500);
        ASSERT_TRUE(voice.Play(2, 0, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return voice.GetState() == StreamingSourceVoice::kStopped; }));
        voice.Release();
    }
    qztest::DiskAudio audio = qztest::ReadDiskAudio(file);
    std::vector<qztest::Burst> bursts = qztest::FindBursts(audio, 0.02f, 96);
    ASSERT_EQ(bursts.size(), 2u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        // 1.2 s at the mixer's 48 kHz, within 10 ms.
        EXPECT_NEAR(static_cast<double>(bursts[i].length), 57600.0, 480.0) << "burst " << i;
    }
    // 1.5 s from one start to the next.
    EXPECT_NEAR(static_cast<double>(bursts[1].start - bursts[0].start), 72000.0, 480.0);
}

} // namespace
