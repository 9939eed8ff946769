// Play, Stop and Release from this thread while the fake engine's own thread mixes and runs
// the refills. Run under ThreadSanitizer by the tsan preset, and under ASan with the rest.

#include "engine/sound/QZXAudio2.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace {

namespace fake = qzxaudio2::fake;
using QZXAudio2::SourceVoice;
using QZXAudio2::StreamingSourceVoice;

// Relies on the states being consecutive numbers from kIdle to kLastBuffer; a state added outside
// that range would be reported as invalid.
bool Valid(int state) {
    return state >= StreamingSourceVoice::kIdle && state <= StreamingSourceVoice::kLastBuffer;
}

TEST(StreamingStress, PlayStopAndReleaseAgainstTheMixerThread) {
    qztest::ScopedWorkingDir dir(qztest::SoundFixtureDir());
    // Declared before the voices, so on every way out the voices are destroyed first, then the
    // fake engine, then the directory is restored.
    qztest::ScopedFakeSound sound;
    ASSERT_TRUE(sound.Started());
    fake::SetRecording(false);

    // The index ties each file to its stream, so a voice is reopened with the file it had at
    // first.
    const char* files[] = {"ramp2500.wav", "ramp500.wav", "quiet_loud.ogg", "tone500.ogg"};
    std::array<std::unique_ptr<StreamingSourceVoice>, 4> streams;
    std::array<std::unique_ptr<SourceVoice>, 2> effects;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        streams[i] = std::make_unique<StreamingSourceVoice>();
        ASSERT_EQ(streams[i]->Open(files[i]), S_OK) << files[i];
    }
    for (auto& effect : effects) {
        effect = std::make_unique<SourceVoice>();
        ASSERT_EQ(effect->LoadFile("ramp500.wav"), S_OK);
    }
    fake::StartMixerThread();

    // The fixed seed repeats the drawn numbers, but not how the two threads interleave.
    std::mt19937 random(12345);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int operations = 0;
    // Ends after three seconds or 20,000 operations, whichever comes first.
    while (std::chrono::steady_clock::now() < deadline && operations < 20000) {
        std::size_t which = random() % streams.size();
        StreamingSourceVoice& voice = *streams[which];
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            // The voice may have been released by an earlier round, so Play has to cope with that,
            // and its result is not checked.
            voice.Play(static_cast<int>(random() % 4), static_cast<int>(random() % 600),
                       static_cast<int>(random() % 300), 0);
            break;
        case 3:
            voice.Stop();
            break;
        case 4:
            voice.Release();
            break;
        case 5:
            // Open has to succeed in whatever state the voice is, even while it is playing.
            EXPECT_EQ(voice.Open(files[which]), S_OK);
            break;
        case 6:
            effects[random() % effects.size()]->Play(static_cast<int>(random() % 3));
            break;
        default:
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            break;
        }
        // Only the range can be checked, since the mixer thread may change the state at any
        // moment.
        EXPECT_TRUE(Valid(voice.GetState()));
        ++operations;
    }
    // Whatever was playing runs out or loops on while the mixer keeps going.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto& voice : streams) {
        // Releases while the mixer still runs, so a refill may be under way; the voice must be
        // idle once the call returns.
        voice->Release();
        EXPECT_EQ(voice->GetState(), StreamingSourceVoice::kIdle);
    }
    for (auto& effect : effects) {
        effect->Release();
    }
    fake::StopMixerThread();
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    // Guards against a pass in which hardly anything was exercised.
    EXPECT_GT(operations, 100);
}

} // namespace
