// Sound as it comes out: FAudio mixes into SDL's disk driver, which writes the mix to a file
// as fast as it can; the file is read back and measured.

#include "engine/core/QZSingleton.h"
#include "engine/sound/QZXAudio2.h"
#include "game/sound/BGMManager.h"
#include "game/state/ConfigDataManager.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

// Spins until the voice has played n samples: the mixer runs far ahead of real time, so a
// sleeping wait would let it play several frames' worth between two looks.
bool WaitForSamples(IXAudio2SourceVoice* voice, UINT64 n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        XAUDIO2_VOICE_STATE state{};
        voice->GetState(&state);
        if (state.SamplesPlayed >= n) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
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

// The settings give music 50 of a maximum of 100: half of the tone's 0.5, an RMS of
// 0.25 / sqrt(2). The mix is paced in real time, so the game's frames keep up with it; the
// fade is found in the mix rather than assumed to start on the frame the test asked for.
TEST_F(SoundOutput, AFadedOutTrackFallsFromTheSettingsLevelToSilence) {
    constexpr UINT64 kFrame = 800; // 1/60 s at 48 kHz
    constexpr UINT64 kBeforeFade = 15 * kFrame;
    constexpr std::size_t kFadeFrames = 30;
    const double level = 0.25 / std::sqrt(2.0);
    const std::string file = m_out / "mix.raw";
    {
        qztest::ScopedDiskSound sound(file, qztest::ScopedDiskSound::kRealTime);
        ASSERT_TRUE(sound.Started());
        CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
        config->InitConfigValue(CFG_VOLUME_BGM, 50);
        config->AddMaxVolume(100.0f);
        CBGMManager music;
        CBGMInfo* track = music.GetCurrentTrack();
        ASSERT_TRUE(track->LoadFile("steady1200hz.wav"));
        track->SetVolumeIndex(CFG_VOLUME_BGM);
        track->SetMaxVolumeIndex(0);
        track->Play(0, 0, 0, CDefoMusicInfo::kFullVolume);
        IXAudio2SourceVoice* voice = track->GetStreamingVoice()->GetEngineVoice();
        ASSERT_NE(voice, nullptr);
        UINT64 next = kBeforeFade;
        ASSERT_TRUE(WaitForSamples(voice, next));
        track->StartFade(static_cast<int>(kFadeFrames), 0);
        for (std::size_t frame = 0; frame < kFadeFrames; ++frame) {
            next += kFrame;
            ASSERT_TRUE(WaitForSamples(voice, next)) << "frame " << frame;
            music.Update();
        }
        EXPECT_FALSE(track->IsPlaying());
        EXPECT_EQ(track->GetStreamingVoice()->GetState(), StreamingSourceVoice::kStopped);
        // Some silence after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sound.Finish();
        CQZSingleton<CConfigDataManager>::Release();
    }
    qztest::DiskAudio audio = qztest::ReadDiskAudio(file);
    std::vector<qztest::Burst> bursts = qztest::FindBursts(audio, 0.02f, 96);
    ASSERT_FALSE(bursts.empty());
    // The tone's first sample is 0, so the burst starts one frame into the track.
    const std::size_t start = bursts.front().start - 1;
    std::vector<double> rms = qztest::RmsPerWindow(audio, start, kFrame);

    // At the settings' level for at least the frames before the fade was asked for (the mix
    // can run a little ahead of the test, never behind it).
    std::size_t fadeStart = 0;
    while (fadeStart < rms.size() && rms[fadeStart] > level * 0.98) {
        EXPECT_LT(rms[fadeStart], level * 1.02) << "window " << fadeStart;
        ++fadeStart;
    }
    EXPECT_GE(fadeStart, kBeforeFade / kFrame - 1);
    ASSERT_GT(rms.size(), fadeStart + kFadeFrames + 8);
    // Down step by step, through the levels between, to silence.
    bool halfway = false;
    for (std::size_t i = 1; i < rms.size(); ++i) {
        EXPECT_LE(rms[i], rms[i - 1] * 1.02 + 1e-6) << "window " << i;
        halfway = halfway || (rms[i] > level * 0.3 && rms[i] < level * 0.7);
    }
    EXPECT_TRUE(halfway);
    // Silent once the fade is done, allowing the mixer a few windows to catch up.
    for (std::size_t i = fadeStart + kFadeFrames + 5; i < rms.size(); ++i) {
        EXPECT_LT(rms[i], 1e-4) << "window " << i;
    }
}

} // namespace
