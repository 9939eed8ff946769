// Both engines behind XAudio2CreateInstance refuse what XAudio2 2.7 refuses, and deliver the
// end of a flushed buffer at the next mixer pass. FAudio runs on SDL's dummy driver here.

#include "platform/xaudio2/Backend.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A frame is 2 channels of 2 bytes, so nBlockAlign is 4, and 48000 Hz gives 192000 bytes a second.
WAVEFORMATEX Stereo16(DWORD rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 4 * rate;
    return format;
}

// Counts finished buffers. The other events have empty bodies because the interface declares them
// pure virtual.
class CountingCallback : public IXAudio2VoiceCallback {
public:
    void OnVoiceProcessingPassStart(UINT32) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override { ++bufferEnds; }
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, HRESULT) override {}
    // Atomic because FAudio calls back on its mixer thread while the test thread reads the count.
    std::atomic<int> bufferEnds{0};
};

enum class Backend { FAudio, Fake };

// Runs each parameterised test on both engines through the same interface. SetUp leaves a source
// voice that is ready but not started, so queued buffers stay where they are until a test flushes
// them or calls Start.
class XAudio2Backend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Fake) {
            qzxaudio2::fake::Install();
        } else {
            // With no factory set, XAudio2CreateInstance makes the FAudio engine.
            qzxaudio2::SetFactory(nullptr);
        }
        // A failed ASSERT leaves SetUp at once and the later pointers null, which is why TearDown
        // tests each one.
        ASSERT_EQ(XAudio2CreateInstance(&m_engine), S_OK);
        ASSERT_EQ(m_engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
        ASSERT_EQ(m_engine->CreateMasteringVoice(&m_master), S_OK);
        ASSERT_EQ(m_engine->CreateSourceVoice(&m_voice, &m_format, 0, 2.0f, &m_callback), S_OK);
    }
    void TearDown() override {
        // The source voice goes first, because XAudio2 does not destroy a mastering voice that
        // another voice still sends to. The engine is released last.
        if (m_voice != nullptr) {
            m_voice->DestroyVoice();
        }
        if (m_master != nullptr) {
            m_master->DestroyVoice();
        }
        if (m_engine != nullptr) {
            m_engine->Release();
        }
        qzxaudio2::fake::Uninstall();
    }

    // Runs the engine until cond holds: the fake by pumping, FAudio by waiting for its thread.
    template <class Cond>
    bool MixUntil(Cond cond) {
        // The limit turns a condition that never comes true into a failed check instead of a hang.
        // For FAudio, 400 waits of 5 ms are about two seconds; the fake gets 400 pumps.
        for (int i = 0; i < 400 && !cond(); ++i) {
            if (GetParam() == Backend::Fake) {
                qzxaudio2::fake::Pump();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // Asked once more, so that the effect of the last round counts too.
        return cond();
    }

    // The buffer points into m_data without copying it, so bytes must not exceed the 192000 held
    // there. LoopCount is the number of repeats after the first play: 0 plays once, 1 plays twice,
    // and 255 is XAudio2's value for an endless loop.
    XAUDIO2_BUFFER Buffer(UINT32 bytes, UINT32 loops) {
        XAUDIO2_BUFFER buffer{};
        buffer.AudioBytes = bytes;
        buffer.pAudioData = m_data.data();
        buffer.LoopCount = loops;
        return buffer;
    }

    WAVEFORMATEX m_format = Stereo16(48000);
    // One second of silence at 48 kHz. Like the callback below, it is a member so that it outlives
    // the voice, which TearDown destroys first.
    std::vector<BYTE> m_data = std::vector<BYTE>(48000 * 4);
    CountingCallback m_callback;
    IXAudio2* m_engine = nullptr;
    IXAudio2MasteringVoice* m_master = nullptr;
    IXAudio2SourceVoice* m_voice = nullptr;
};

TEST_P(XAudio2Backend, SubmissionsXAudio2RefusesAreRefused) {
    // With 4 bytes to a frame, 400 bytes are 100 whole frames and 402 leave half a frame over. The
    // count of 255 is accepted only as the endless mark, so 256 is refused although 254 and 255
    // pass.
    const struct {
        const char* what;
        UINT32 bytes;
        UINT32 loops;
        HRESULT result;
    } cases[] = {
        {"one play", 400, 0, S_OK},
        {"the most counted loops", 400, 254, S_OK},
        {"endless", 400, 255, S_OK},
        {"a count above 254", 400, 256, XAUDIO2_E_INVALID_CALL},
        {"a count far above 254", 400, 1000, XAUDIO2_E_INVALID_CALL},
        {"half a frame", 402, 0, XAUDIO2_E_INVALID_CALL},
        {"an empty looping buffer", 0, 255, XAUDIO2_E_INVALID_CALL},
    };
    for (const auto& c : cases) {
        XAUDIO2_BUFFER buffer = Buffer(c.bytes, c.loops);
        EXPECT_EQ(m_voice->SubmitSourceBuffer(&buffer), c.result) << c.what;
        // The voice is not started, so only a flush takes an accepted buffer off the queue.
        // Waiting for the count to reach 0 keeps one row from affecting the next; after a refusal
        // the queue is already empty.
        m_voice->FlushSourceBuffers();
        ASSERT_TRUE(MixUntil([&] {
            XAUDIO2_VOICE_STATE state{};
            m_voice->GetState(&state);
            return state.BuffersQueued == 0;
        })) << c.what;
    }
}

TEST_P(XAudio2Backend, SixtyFiveQueuedBuffersAreOneTooMany) {
    // XAudio2 allows 64 queued buffers per voice. Since this voice is not started, none of them
    // finishes while the loop fills the queue, even with FAudio's thread running.
    for (int i = 0; i < 64; ++i) {
        XAUDIO2_BUFFER buffer = Buffer(400, 0);
        ASSERT_EQ(m_voice->SubmitSourceBuffer(&buffer), S_OK) << i;
    }
    XAUDIO2_BUFFER buffer = Buffer(400, 0);
    EXPECT_EQ(m_voice->SubmitSourceBuffer(&buffer), XAUDIO2_E_INVALID_CALL);
}

TEST_P(XAudio2Backend, FlushedBuffersStayCountedUntilTheirEndEvent) {
    for (int i = 0; i < 3; ++i) {
        XAUDIO2_BUFFER buffer = Buffer(48000 * 4, 0);
        ASSERT_EQ(m_voice->SubmitSourceBuffer(&buffer), S_OK);
    }
    // The flush only asks for the ends. The count stays at 3 until a mixer pass calls OnBufferEnd
    // for the buffers, and then falls to 0.
    ASSERT_EQ(m_voice->FlushSourceBuffers(), S_OK);
    XAUDIO2_VOICE_STATE state{};
    m_voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 3u);
    // The voice never started; the ends still come, at the next pass.
    EXPECT_TRUE(MixUntil([&] { return m_callback.bufferEnds.load() == 3; }));
    m_voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 0u);
}

TEST_P(XAudio2Backend, AStartedBufferPlaysToItsEnd) {
    // The 4800 frames play once and repeat once, so 9600 samples are counted, per frame and not
    // per channel. OnBufferEnd comes after the repeat and not between the two plays.
    XAUDIO2_BUFFER buffer = Buffer(4800 * 4, 1);
    ASSERT_EQ(m_voice->SubmitSourceBuffer(&buffer), S_OK);
    ASSERT_EQ(m_voice->Start(0), S_OK);
    EXPECT_TRUE(MixUntil([&] { return m_callback.bufferEnds.load() == 1; }));
    XAUDIO2_VOICE_STATE state{};
    m_voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 0u);
    EXPECT_EQ(state.SamplesPlayed, 9600u);
}

INSTANTIATE_TEST_SUITE_P(Engines, XAudio2Backend, ::testing::Values(Backend::FAudio, Backend::Fake),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::FAudio ? std::string("FAudio")
                                                                  : std::string("Fake");
                         });

TEST(XAudio2Formats, SourceVoicesTakePlayablePcmOnly) {
    // The refused rates lie just outside XAudio2's range of 1000 to 200000 Hz. Alignment has to be
    // channels times bits over 8: the 12-bit row has a matching 2 * 12 / 8 = 3, so only its sample
    // size can be refused, while the last row has 2 where 4 is needed.
    const struct {
        const char* what;
        WORD tag;
        WORD channels;
        DWORD rate;
        WORD bits;
        WORD align;
        bool playable;
    } cases[] = {
        {"16-bit stereo", 1, 2, 44100, 16, 4, true}, {"8-bit mono", 1, 1, 22050, 8, 1, true},
        {"float", 3, 2, 44100, 32, 8, false},        {"no channels", 1, 0, 44100, 16, 0, false},
        {"rate too low", 1, 2, 999, 16, 4, false},   {"rate too high", 1, 2, 200001, 16, 4, false},
        {"12 bits", 1, 2, 44100, 12, 3, false},      {"wrong alignment", 1, 2, 44100, 16, 2, false},
    };
    for (const auto& c : cases) {
        // The byte rate is derived from the row, so it agrees with the other fields and is not
        // itself a cause of refusal.
        WAVEFORMATEX format{c.tag, c.channels, c.rate, c.rate * c.align, c.align, c.bits, 0};
        EXPECT_EQ(qzxaudio2::IsPlayableFormat(format), c.playable) << c.what;
    }
}

TEST(XAudio2Fake, ScriptedFailuresAndRecordedCalls) {
    qzxaudio2::fake::Install();
    // A scripted result stays in force until it is set back, so each failure is followed by S_OK
    // before the call that has to succeed.
    qzxaudio2::fake::GetScript().createEngine = E_FAIL;
    IXAudio2* engine = nullptr;
    EXPECT_EQ(XAudio2CreateInstance(&engine), E_FAIL);
    EXPECT_EQ(engine, nullptr);
    qzxaudio2::fake::GetScript().createEngine = S_OK;
    qzxaudio2::fake::GetScript().sourceVoice = XAUDIO2_E_DEVICE_INVALIDATED;
    // Submissions are counted from 1: the first passes, the second fails and the third passes
    // again.
    qzxaudio2::fake::GetScript().failSubmitAt = 2;
    ASSERT_EQ(XAudio2CreateInstance(&engine), S_OK);
    WAVEFORMATEX format = Stereo16(44100);
    IXAudio2SourceVoice* voice = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&voice, &format), XAUDIO2_E_DEVICE_INVALIDATED);
    qzxaudio2::fake::GetScript().sourceVoice = S_OK;
    ASSERT_EQ(engine->CreateSourceVoice(&voice, &format), S_OK);
    std::vector<BYTE> data(400);
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = 400;
    buffer.pAudioData = data.data();
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), S_OK);
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), XAUDIO2_E_INVALID_CALL);
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), S_OK);
    // Not mixing: nothing ever ends.
    qzxaudio2::fake::SetMixing(false);
    voice->Start(0);
    // Even five passes end no buffer while mixing is off, so the two accepted submissions stay
    // queued.
    EXPECT_EQ(qzxaudio2::fake::Pump(5), 0);
    EXPECT_EQ(qzxaudio2::fake::StateOf(qzxaudio2::fake::LastSourceVoice()).BuffersQueued, 2u);
    voice->DestroyVoice();
    engine->Release();
    std::vector<std::string> ops;
    for (const auto& call : qzxaudio2::fake::Calls()) {
        // A failed call gets a "!" after its name, so one list checks both order and results.
        // Creating the engine is not among the recorded calls.
        ops.push_back(call.op + (SUCCEEDED(call.result) ? "" : "!"));
    }
    EXPECT_EQ(ops,
              (std::vector<std::string>{"CreateSourceVoice!", "CreateSourceVoice", "Submit",
                                        "Submit!", "Submit", "Start", "DestroyVoice", "Release"}));
    qzxaudio2::fake::Uninstall();
}

} // namespace
