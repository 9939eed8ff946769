// The voices on the scripted engine: what they submit, in which order, and what they do when
// the engine fails or stops mixing.

#include "engine/app/COMManager.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/sound/QZXAudio2.h"
#include "engine/sound/WaveLoader.h"
#include "platform/xaudio2/Backend.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fake = qzxaudio2::fake;
using QZXAudio2::SourceVoice;
using QZXAudio2::StreamingSourceVoice;

// The ramp fixtures carry their own frame number in each four-byte stereo frame: the low 15 bits
// in the left sample, the rest in the right. Frame 110249 is left 11945 and right 3, since 3 *
// 32768 + 11945 = 110249. Both samples must be non-negative, or the cast to unsigned would wrap.
// `byte` is a byte offset, so it has to be a multiple of 4 with four bytes left in the data. The
// copies avoid reading a 16-bit value through a byte pointer.
std::uint32_t RampFrame(const std::vector<BYTE>& data, std::size_t byte) {
    std::int16_t left;
    std::int16_t right;
    std::memcpy(&left, data.data() + byte, 2);
    std::memcpy(&right, data.data() + byte + 2, 2);
    return static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(right) * 32768u;
}

// Lists one engine voice's recorded calls in the order they were made, with "!" after a call that
// returned a failure, so a refused submission reads "Submit!". The failed calls have to stay
// visible because some tests check what follows them.
std::vector<std::string> Ops(int voice) {
    std::vector<std::string> ops;
    for (const fake::Call& call : fake::Calls()) {
        if (call.voice == voice) {
            ops.push_back(call.op + (SUCCEEDED(call.result) ? "" : "!"));
        }
    }
    return ops;
}

// Collects the sizes from every voice's submissions since the log was last cleared, without
// filtering by voice. The result describes one stream only while a test has a single voice
// submitting.
std::vector<UINT32> SubmittedBytes() {
    std::vector<UINT32> bytes;
    for (const fake::Call& call : fake::CallsOf("Submit")) {
        bytes.push_back(call.bytes);
    }
    return bytes;
}

// The member order matters. The working directory is set first so that fixture names resolve, and
// m_clock must exist before m_scopedClock, which is given its address. Destruction runs backwards,
// so the sound engine goes down while the fake clock is still in place, and a wait during that
// teardown takes no real time. Voices local to a test body are gone before any of this starts.
class VoiceTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body. The calls recorded while the
    // engine started are dropped, so a test can expect an empty log before its voice has done
    // anything.
    void SetUp() override {
        ASSERT_TRUE(m_sound.Started());
        fake::ClearCalls();
    }

    qztest::ScopedWorkingDir m_dir{qztest::SoundFixtureDir()};
    // Release waits for flushed buffers in 10 ms sleeps; here they take no time.
    qztest::FakeClock m_clock;
    qztest::ScopedClock m_scopedClock{&m_clock};
    qztest::ScopedFakeSound m_sound;
};

// The COM count has to rise by one with the engine and return to its old value when the shutdown
// list runs. ReleaseXAudio2 is then called once more on an engine that has already ended. The log
// compared at the end holds a single release line, so the second call must write nothing.
TEST(SoundEngineStartup, LogsEachStepAndCountsCom) {
    qztest::TempDir dir;
    CQZSingleton<CQZLogManager>::GetInstance()->Open((dir / "log.txt").c_str());
    const int comBefore = CQZSingleton<COMManager>::GetInstance()->m_count;
    fake::Install();
    ASSERT_EQ(InitializeXAudio2(), S_OK);
    EXPECT_NE(g_pXAudio2, nullptr);
    EXPECT_NE(g_pMasteringVoice, nullptr);
    EXPECT_EQ(CQZSingleton<COMManager>::GetInstance()->m_count, comBefore + 1);
    // The window's destruction runs the shutdown list, which ends the engine.
    g_CallbackManager.CallShutdownList();
    EXPECT_EQ(g_pXAudio2, nullptr);
    EXPECT_EQ(CQZSingleton<COMManager>::GetInstance()->m_count, comBefore);
    ReleaseXAudio2();
    fake::Uninstall();
    EXPECT_EQ(qztest::ReadFile(dir / "log.txt"),
              "Initialize XAudio2...\nSuccess Initialization of XAudio2\n\nRelease XAudio2\n\n");
}

// Each row makes one startup step fail and expects that step's own code back, no engine pointer
// left, an unchanged COM count and one failure line after the opening line. Creating the engine
// and starting it share a message; the mastering voice has its own.
TEST(SoundEngineStartup, FailuresAreLoggedAndReturned) {
    const struct {
        const char* what;
        // A pointer to member names the scripted step, so one loop body can set a different field
        // for each row.
        HRESULT fake::Script::*step;
        HRESULT code;
        const char* line;
    } cases[] = {
        {"no engine", &fake::Script::createEngine, E_FAIL, "Failed Initializing XAudio2!\n"},
        {"engine refuses to start", &fake::Script::initialize, XAUDIO2_E_INVALID_CALL,
         "Failed Initializing XAudio2!\n"},
        {"no device", &fake::Script::masteringVoice, XAUDIO2_E_DEVICE_INVALIDATED,
         "Failed Create Mastering Voice!\n"},
    };
    for (const auto& c : cases) {
        qztest::TempDir dir;
        CQZSingleton<CQZLogManager>::GetInstance()->Open((dir / "log.txt").c_str());
        const int comBefore = CQZSingleton<COMManager>::GetInstance()->m_count;
        // A row sets only its own step, so installing the fake again must give a script without
        // the previous row's failure. Otherwise the createEngine failure of the first row would
        // also decide the later ones.
        fake::Install();
        fake::GetScript().*c.step = c.code;
        EXPECT_EQ(InitializeXAudio2(), c.code) << c.what;
        EXPECT_EQ(g_pXAudio2, nullptr) << c.what;
        EXPECT_EQ(CQZSingleton<COMManager>::GetInstance()->m_count, comBefore) << c.what;
        EXPECT_EQ(qztest::ReadFile(dir / "log.txt"),
                  std::string("Initialize XAudio2...\n") + c.line)
            << c.what;
        if (c.step == &fake::Script::masteringVoice) {
            // The engine made before the failure is released.
            EXPECT_EQ(fake::CallsOf("Release").size(), 1u);
        }
        fake::Uninstall();
    }
}

// Clearing the factory leaves the fake out, and the environment variable names an SDL driver that
// does not exist, so no device can be opened. The log shows that the engine itself was made and
// that the mastering voice failed. The exact code is left open; only failure is required.
TEST(SoundEngineStartup, WithoutAnAudioDeviceTheMasteringVoiceFails) {
    qztest::TempDir dir;
    CQZSingleton<CQZLogManager>::GetInstance()->Open((dir / "log.txt").c_str());
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    qzxaudio2::SetFactory(nullptr);
    EXPECT_TRUE(FAILED(InitializeXAudio2()));
    EXPECT_EQ(qztest::ReadFile(dir / "log.txt"),
              "Initialize XAudio2...\nFailed Create Mastering Voice!\n");
}

// Play takes the number of times to play, while XAudio2 counts the repeats after the first pass: 1
// becomes 0 and 3 becomes 2. Zero and negative counts mean endless, which is 255 in XAudio2. 300
// would need 299 repeats and is held at 254, the largest finite count, so that it can't turn into
// the endless value. Each submission carries the whole sound: half a second at 176400 bytes per
// second is 88200 bytes.
TEST_F(VoiceTest, PlayCountsBecomeEngineLoopCounts) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    EXPECT_EQ(voice.GetLengthMs(), 500);
    EXPECT_EQ(voice.GetAvgBytesPerSec(), 176400u);
    fake::ClearCalls();
    for (int loops : {1, 3, 0, -1, 300}) {
        EXPECT_TRUE(voice.Play(loops));
        EXPECT_EQ(voice.GetState(), SourceVoice::kPlaying);
    }
    std::vector<UINT32> counts;
    for (const fake::Call& call : fake::CallsOf("Submit")) {
        counts.push_back(call.loopCount);
        EXPECT_EQ(call.bytes, 88200u);
        EXPECT_EQ(call.flags, XAUDIO2_END_OF_STREAM);
    }
    EXPECT_EQ(counts, (std::vector<UINT32>{0, 2, 255, 255, 254}));
}

// Stop and Flush precede Submit even on the first Play, when nothing is queued. Stop has to come
// first because XAudio2 keeps the buffer being played when a running voice is flushed. Without the
// pair, a second Play would queue its sound behind the first instead of restarting it.
TEST_F(VoiceTest, ASecondPlayStopsAndFlushesFirst) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    int id = fake::LastSourceVoice();
    fake::ClearCalls();
    ASSERT_TRUE(voice.Play(1));
    ASSERT_TRUE(voice.Play(1));
    EXPECT_EQ(Ops(id), (std::vector<std::string>{"Stop", "Flush", "Submit", "Start", "Stop",
                                                 "Flush", "Submit", "Start"}));
    EXPECT_TRUE(voice.Stop());
    EXPECT_EQ(voice.GetState(), SourceVoice::kStopped);
}

// Before a load there is no engine voice to take the volume, and the answer is S_FALSE. That value
// passes SUCCEEDED, so a caller who needs to know whether the volume was applied must compare with
// S_OK. 0.25 is exact in binary, which allows the plain comparison.
TEST_F(VoiceTest, VolumeGoesToTheEngineVoice) {
    SourceVoice voice;
    EXPECT_EQ(voice.SetVolume(0.5f), S_FALSE);
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    EXPECT_EQ(voice.SetVolume(0.25f), S_OK);
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.25f);
}

// Release has to be harmless in any state. Before a load it makes no engine call at all, and a
// second Release after a load must not destroy the engine voice again. Afterwards the voice is
// idle and its bufferEnd is empty.
TEST_F(VoiceTest, ReleaseTwiceOrBeforeLoadingDoesNothing) {
    SourceVoice voice;
    voice.Release();
    EXPECT_TRUE(fake::Calls().empty());
    EXPECT_FALSE(voice.Play(1));
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    ASSERT_TRUE(voice.Play(0));
    int id = fake::LastSourceVoice();
    voice.Release();
    voice.Release();
    EXPECT_EQ(fake::CallsOf("DestroyVoice").size(), 1u);
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    EXPECT_EQ(voice.GetState(), SourceVoice::kIdle);
    EXPECT_EQ(voice.bufferEnd.Size(), 0u);
    (void)id;
}

// With mixing off, the flushed buffer is never handed back, so Release can't wait for it without a
// limit. It sleeps 100 times for 10 ms, one second on the fake clock, and then destroys the voice
// anyway. The round brackets build a vector of 100 tens; braces would give the two elements 100
// and 10.
TEST_F(VoiceTest, ReleaseWaitsBoundedlyForAnEngineThatIsNotMixing) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    ASSERT_TRUE(voice.Play(0));
    fake::SetMixing(false);
    voice.Release();
    EXPECT_EQ(m_clock.Sleeps(), std::vector<DWORD>(100, 10));
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
}

// The mixer runs on its own thread in real time, so Release needs real sleeps here, and the null
// ScopedClock suspends the fake clock for the inner block only. Running into the limit would take
// at least 100 * 10 ms, so finishing under 500 ms shows that the wait ended early.
TEST_F(VoiceTest, ReleaseWaitsOnlyUntilTheEngineLetsGo) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    ASSERT_TRUE(voice.Play(0));
    fake::StartMixerThread();
    auto start = std::chrono::steady_clock::now();
    {
        qztest::ScopedClock realClock(nullptr);
        voice.Release();
    }
    auto took = std::chrono::steady_clock::now() - start;
    fake::StopMixerThread();
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
}

// The handles start with marker values that must survive every failed creation, so a caller's old
// handle is not overwritten. The managers must also hold no entry for a sound that did not load.
TEST_F(VoiceTest, CreateFunctionsRegisterOnlyWhatLoaded) {
    QZXAudio2::SourceVoiceHandle handle(0x12345);
    EXPECT_FALSE(QZXAudio2::CreateSourceVoiceFromFile(&handle, "missing.wav"));
    EXPECT_FALSE(QZXAudio2::CreateSourceVoiceFromFile(&handle, "bad_no_data.wav"));
    EXPECT_FALSE(QZXAudio2::CreateSourceVoiceFromFile(&handle, "ramp500.mp3"));
    // Here the same file that loads further down is refused by the engine instead. The half-built
    // voice must be neither registered nor left alive.
    fake::GetScript().sourceVoice = XAUDIO2_E_DEVICE_INVALIDATED;
    EXPECT_FALSE(QZXAudio2::CreateSourceVoiceFromFile(&handle, "ramp500.wav"));
    fake::GetScript().sourceVoice = S_OK;
    EXPECT_EQ(handle.GetValue(), 0x12345u);
    EXPECT_EQ(QZXAudio2::g_SourceVoiceManager.GetLiveCount(), 0u);
    EXPECT_EQ(fake::LiveSourceVoices(), 0);

    QZXAudio2::StreamingSourceVoiceHandle stream(0x54321);
    EXPECT_FALSE(QZXAudio2::CreateStreamingSourceVoiceFromFile(&stream, "missing.ogg"));
    EXPECT_FALSE(QZXAudio2::CreateStreamingSourceVoiceFromFile(&stream, "bad_ident.ogg"));
    EXPECT_EQ(stream.GetValue(), 0x54321u);
    EXPECT_EQ(QZXAudio2::g_StreamingSourceVoiceManager.GetLiveCount(), 0u);

    ASSERT_TRUE(QZXAudio2::CreateSourceVoiceFromFile(&handle, "ramp500.wav"));
    ASSERT_TRUE(QZXAudio2::CreateStreamingSourceVoiceFromFile(&stream, "quiet_loud.ogg"));
    ASSERT_NE(QZXAudio2::g_SourceVoiceManager.Get(handle), nullptr);
    ASSERT_NE(QZXAudio2::g_StreamingSourceVoiceManager.Get(stream), nullptr);
    EXPECT_EQ(QZXAudio2::g_StreamingSourceVoiceManager.Get(stream)->GetLengthMs(), 2000);
    // The engine's end takes every voice with it.
    ReleaseXAudio2();
    // Both managers are emptied by the engine's release, without the test releasing either handle.
    EXPECT_EQ(QZXAudio2::g_SourceVoiceManager.GetLiveCount(), 0u);
    EXPECT_EQ(QZXAudio2::g_StreamingSourceVoiceManager.GetLiveCount(), 0u);
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
}

// The failed submission destroys the engine voice but keeps the decoded sound. IsLoaded therefore
// stays true while Play returns false, and IsLoaded alone does not tell whether a voice can play.
// Loading again makes a new engine voice.
TEST_F(VoiceTest, AFailedSubmissionSilencesTheVoiceUntilItIsLoadedAgain) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    fake::GetScript().failSubmitAt = 1;
    EXPECT_FALSE(voice.Play(1));
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    EXPECT_TRUE(voice.IsLoaded());
    EXPECT_FALSE(voice.Play(1));
    ASSERT_EQ(voice.LoadFile("ramp500.wav"), S_OK);
    EXPECT_TRUE(voice.Play(1));
}

// A wave with no sample bytes loads successfully, so the refusal has to come from Play, before
// anything reaches the engine. The count 0 asks for the hardest case, an endless loop over
// nothing.
TEST_F(VoiceTest, AnEmptySoundIsNeverSubmitted) {
    SourceVoice voice;
    ASSERT_EQ(voice.LoadFile("empty_data.wav"), S_OK);
    EXPECT_FALSE(voice.Play(0));
    EXPECT_TRUE(fake::CallsOf("Submit").empty());
}

// Both voices hold the same loader through a shared pointer. The count of 2 covers just the two
// voices, so GetLoader must hand out its pointer without making a copy. A voice that has loaded
// nothing has no sound to share, and LoadShared fails.
TEST_F(VoiceTest, SharedVoicesPlayOneDecodedSound) {
    SourceVoice first;
    ASSERT_EQ(first.LoadFile("ramp500.wav"), S_OK);
    SourceVoice second;
    ASSERT_EQ(second.LoadShared(&first), S_OK);
    EXPECT_EQ(first.GetLoader().get(), second.GetLoader().get());
    EXPECT_EQ(first.GetLoader().use_count(), 2);
    ASSERT_TRUE(second.Play(1));
    first.Release();
    EXPECT_EQ(fake::CallsOf("Submit").back().bytes, 88200u);
    SourceVoice empty;
    EXPECT_TRUE(FAILED(empty.LoadShared(&empty)));
}

// Streamed voices. One fake pass plays a whole one-second buffer.

TEST_F(VoiceTest, AStreamPlaysBufferByBufferAndStopsAfterTheLast) {
    // Sample data is recorded only on request, and RampFrame needs it to tell which part of the
    // sound each buffer holds.
    fake::SetRecordData(true);
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    EXPECT_EQ(voice.GetBufferSize(), 176400u);
    EXPECT_EQ(voice.GetLengthMs(), 2500);
    int id = fake::LastSourceVoice();
    fake::ClearCalls();
    // Play submits a single buffer; each later one is read and submitted when the previous one
    // ends. Three passes go from playing, to last buffer queued, to stopped.
    ASSERT_TRUE(voice.Play(1, 0, 0, 0));
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kPlaying);
    EXPECT_EQ(Ops(id), (std::vector<std::string>{"Stop", "Flush", "Submit", "Start"}));
    fake::Pump();
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kPlaying);
    fake::Pump();
    // The read that met the end: the last buffer is queued.
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kLastBuffer);
    fake::Pump();
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kStopped);
    // Further passes after the stop must change nothing, which the call list below confirms: it
    // ends with a single Stop and Flush.
    fake::Pump(3);
    EXPECT_EQ(Ops(id), (std::vector<std::string>{"Stop", "Flush", "Submit", "Start", "Submit",
                                                 "Submit", "Stop", "Flush"}));
    std::vector<fake::Call> submits = fake::CallsOf("Submit");
    // 2500 ms are 441000 bytes, which split into two full one-second buffers and 88200 bytes. The
    // first frames then lie 44100 apart. The last frame of the short buffer is 88200 + 88196 / 4 =
    // 110249, so no frame is lost or repeated where the buffers meet.
    ASSERT_EQ(SubmittedBytes(), (std::vector<UINT32>{176400, 176400, 88200}));
    EXPECT_EQ(RampFrame(submits[0].data, 0), 0u);
    EXPECT_EQ(RampFrame(submits[1].data, 0), 44100u);
    EXPECT_EQ(RampFrame(submits[2].data, 0), 88200u);
    EXPECT_EQ(RampFrame(submits[2].data, 88196), 110249u);
}

// 500 ms are 88200 bytes, half a buffer. One play gives one short submission. Two plays fill the
// buffer exactly, with frame 22049 at byte 88196 followed by frame 0 at byte 88200. No third read
// may add sound, so there is still one submission after two passes.
TEST_F(VoiceTest, AStreamShorterThanOneBuffer) {
    fake::SetRecordData(true);
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp500.wav"), S_OK);
    fake::ClearCalls();
    // Once: submitted whole; the refill finds the end and the voice stops.
    ASSERT_TRUE(voice.Play(1, 0, 0, 0));
    EXPECT_EQ(SubmittedBytes(), (std::vector<UINT32>{88200}));
    fake::Pump();
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kStopped);
    EXPECT_EQ(SubmittedBytes(), (std::vector<UINT32>{88200}));
    // Twice: the loader wraps inside the first buffer.
    fake::ClearCalls();
    ASSERT_TRUE(voice.Play(2, 0, 0, 0));
    ASSERT_EQ(SubmittedBytes(), (std::vector<UINT32>{176400}));
    std::vector<BYTE> data = fake::CallsOf("Submit")[0].data;
    EXPECT_EQ(RampFrame(data, 88196), 22049u);
    EXPECT_EQ(RampFrame(data, 88200), 0u);
    fake::Pump(2);
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kStopped);
    EXPECT_EQ(SubmittedBytes().size(), 1u);
}

// One second in is frame 44100, and the refill goes on at 88200. Stop keeps no position for the
// next Play: Play seeks again, so the third submission starts at 44100 and not where the stream
// had got to.
TEST_F(VoiceTest, AStreamStartsWhereItIsToldAndStopRestartsThere) {
    fake::SetRecordData(true);
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    fake::ClearCalls();
    ASSERT_TRUE(voice.Play(0, 1000, 0, 0));
    fake::Pump();
    EXPECT_TRUE(voice.Stop());
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kStopped);
    ASSERT_TRUE(voice.Play(0, 1000, 0, 0));
    std::vector<fake::Call> submits = fake::CallsOf("Submit");
    ASSERT_EQ(submits.size(), 3u);
    EXPECT_EQ(RampFrame(submits[0].data, 0), 44100u);
    EXPECT_EQ(RampFrame(submits[1].data, 0), 88200u);
    EXPECT_EQ(RampFrame(submits[2].data, 0), 44100u);
    EXPECT_EQ(voice.GetLoopCount(), 0);
}

// Records the order of the calls Play makes on its loader.
class RecordingWaveLoader : public QZXAudio2::WaveLoader {
public:
    // The log is borrowed and must outlive the loader, which writes to it on each recorded call.
    explicit RecordingWaveLoader(std::vector<std::string>* log) : m_log(log) {}
    // This override and the ones below note the call and then pass it on, so the loader still
    // reads and loops as the real one does and Play runs its full course.
    void SetLoopCount(int n) override {
        m_log->push_back("SetLoopCount " + std::to_string(n));
        WaveLoader::SetLoopCount(n);
    }
    bool SetLoopStart(int ms) override {
        m_log->push_back("SetLoopStart " + std::to_string(ms));
        return WaveLoader::SetLoopStart(ms);
    }
    bool SetLoopEnd(int ms) override {
        m_log->push_back("SetLoopEnd " + std::to_string(ms));
        return WaveLoader::SetLoopEnd(ms);
    }
    bool Seek(std::uint32_t bytes) override {
        m_log->push_back("Seek " + std::to_string(bytes));
        return WaveLoader::Seek(bytes);
    }
    int ReadStream(BYTE* buffer, std::uint32_t* length) override {
        m_log->push_back("ReadStream");
        return WaveLoader::ReadStream(buffer, length);
    }

private:
    std::vector<std::string>* m_log;
};

// The log is declared before the voice, so it is still there when the voice and its loader go
// away. The arguments to Play are the count, the start, the loop start and the loop end. The start
// of 500 ms becomes byte 500 * 176400 / 1000 = 88200. The Seek has to precede the read, or the
// first buffer would come from the loader's old position.
TEST_F(VoiceTest, PlaySetsTheLoopThenSeeksThenReads) {
    std::vector<std::string> log;
    auto* loader = new RecordingWaveLoader(&log);
    ASSERT_TRUE(loader->OpenStream("ramp2500.wav"));
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Attach(loader), S_OK);
    ASSERT_TRUE(voice.Play(3, 500, 1000, 2000));
    EXPECT_EQ(log, (std::vector<std::string>{"SetLoopCount 3", "SetLoopStart 1000",
                                             "SetLoopEnd 2000", "Seek 88200", "ReadStream"}));
    StreamingSourceVoice refuses;
    EXPECT_TRUE(FAILED(refuses.Attach(nullptr)));
    // A loader that holds a whole decoded sound has no open stream to refill from, so Attach
    // refuses it just as it refuses null.
    auto* whole = new QZXAudio2::WaveLoader();
    ASSERT_TRUE(whole->Load("ramp500.wav"));
    EXPECT_TRUE(FAILED(refuses.Attach(whole)));
}

// The pass after the second Play brings two buffer ends: the flushed buffer's and that of the
// buffer that really played. If the flushed one also caused a refill, there would be four
// submissions and the stream would run a second ahead. The next pass shows the position is right,
// as the last buffer begins at frame 88200.
TEST_F(VoiceTest, ALateBufferEndAfterPlayRefillsNothing) {
    fake::SetRecordData(true);
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    fake::ClearCalls();
    ASSERT_TRUE(voice.Play(1, 0, 0, 0));
    // Play's own Stop flushes the first buffer; its end comes at the next pass, after Play.
    ASSERT_TRUE(voice.Play(1, 0, 0, 0));
    fake::Pump();
    std::vector<fake::Call> submits = fake::CallsOf("Submit");
    // Two from the Plays, one refill for the buffer that played; none for the flushed one.
    ASSERT_EQ(submits.size(), 3u);
    EXPECT_EQ(RampFrame(submits[2].data, 0), 44100u);
    fake::Pump();
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kLastBuffer);
    EXPECT_EQ(RampFrame(fake::CallsOf("Submit").back().data, 0), 88200u);
}

// When a refill is refused, nothing more is queued, so the stream stops and flushes itself instead
// of staying in the playing state in silence. Unlike a refusal inside Play, this one keeps the
// engine voice.
TEST_F(VoiceTest, AFailedSubmissionInARefillStopsTheStream) {
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    int id = fake::LastSourceVoice();
    ASSERT_TRUE(voice.Play(0, 0, 0, 0));
    fake::ClearCalls();
    fake::GetScript().failSubmitAt = 1;
    fake::Pump();
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kStopped);
    EXPECT_EQ(Ops(id), (std::vector<std::string>{"Submit!", "Stop", "Flush"}));
    // Play still works: the engine voice stays.
    EXPECT_TRUE(voice.Play(0, 0, 0, 0));
}

// A submission refused inside Play costs the stream its engine voice, so the next Play fails as
// well, although the engine would accept it by then. Open has to be called again to get a new
// voice.
TEST_F(VoiceTest, AFailedSubmissionAtPlayDestroysTheEngineVoice) {
    StreamingSourceVoice voice;
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    fake::GetScript().failSubmitAt = 1;
    EXPECT_FALSE(voice.Play(0, 0, 0, 0));
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    EXPECT_FALSE(voice.Play(0, 0, 0, 0));
    ASSERT_EQ(voice.Open("ramp2500.wav"), S_OK);
    EXPECT_TRUE(voice.Play(0, 0, 0, 0));
}

// One pass runs before the release so that a refill has taken place and the stream is in full use.
// Release then has to drop the loader, empty bufferEnd and destroy the engine voice once, however
// often it is called. Play afterwards fails because there is nothing left to read.
TEST_F(VoiceTest, StreamedReleaseFreesEverythingOnce) {
    StreamingSourceVoice voice;
    voice.Release();
    EXPECT_TRUE(fake::Calls().empty());
    ASSERT_EQ(voice.Open("quiet_loud.ogg"), S_OK);
    ASSERT_TRUE(voice.Play(0, 0, 0, 0));
    fake::Pump();
    voice.Release();
    voice.Release();
    EXPECT_EQ(fake::CallsOf("DestroyVoice").size(), 1u);
    EXPECT_EQ(voice.GetLoader(), nullptr);
    EXPECT_EQ(voice.GetState(), StreamingSourceVoice::kIdle);
    EXPECT_EQ(voice.bufferEnd.Size(), 0u);
    EXPECT_FALSE(voice.Play(0, 0, 0, 0));
}

} // namespace
