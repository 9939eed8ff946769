/*
 * Stands in for the audio engine in tests: Install points the factory at CreateFakeEngine, and the
 * engine and voices made through it log their calls into one shared State and answer with the
 * results a Script chooses. Submitted buffers wait in a source voice's queue until Pump, called by
 * a test or by the mixer thread, runs Pass on the live voices, which plays the head buffer and
 * raises the client's callbacks. The query functions then read the log, or look a voice up by id.
 * Install comes first, since it resets the script, the switches and the log.
 */
#include "platform/xaudio2/fake/FakeXAudio2.h"

#include "platform/xaudio2/Backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace qzxaudio2::fake {

namespace {

// A submitted buffer with its playing progress. The descriptor is copied, but pAudioData still
// points at the client's bytes. The started flag tells the first pass over the buffer from its
// loop repeats.
struct QueuedBuffer {
    XAUDIO2_BUFFER desc;
    UINT32 loopsLeft;
    bool started = false;
};

class FakeSourceVoice;

// Everything the fake knows, behind one recursive lock: events run under it and may call
// back into the voices, as FAudio's do.
struct State {
    std::recursive_mutex lock;
    Script script;
    bool mixing = true;
    bool recordData = false;
    bool recording = true;
    // Install leaves this counter alone, so a new voice cannot share an id with one still alive
    // from an earlier test.
    int nextVoiceId = 1;
    int lastVoiceId = 0;
    std::vector<Call> calls;
    // Not owning. CreateSourceVoice adds a voice and DestroyVoice removes it, so being in this
    // list is what tells that a pointer is still alive.
    std::vector<FakeSourceVoice*> voices;
    std::thread mixer;
    std::atomic<bool> mixerRunning{false};
};

// Created on first use and deliberately not destroyed, so voices and the mixer thread can still
// reach the lock while the process shuts down.
State& S() {
    static State* state = new State();
    return *state;
}

// The caller holds the lock, which guards both the switch and the vector.
void Record(Call call) {
    State& s = S();
    if (s.recording) {
        s.calls.push_back(std::move(call));
    }
}

Call MakeCall(const char* op, int voice, HRESULT result) {
    Call call;
    call.op = op;
    call.voice = voice;
    call.result = result;
    return call;
}

class FakeSourceVoice final : public IXAudio2SourceVoice {
public:
    FakeSourceVoice(int id, const WAVEFORMATEX& format, IXAudio2VoiceCallback* callback)
        : m_id(id), m_format(format), m_callback(callback) {}

    int Id() const { return m_id; }
    bool Running() const { return m_running; }
    float Volume() const { return m_volume; }

    HRESULT SetVolume(float volume, UINT32) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        m_volume = volume;
        Call call = MakeCall("SetVolume", m_id, S_OK);
        call.volume = volume;
        Record(std::move(call));
        return S_OK;
    }
    void GetVolume(float* volume) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        if (volume != nullptr) {
            *volume = m_volume;
        }
    }
    void DestroyVoice() override {
        State& s = S();
        {
            std::lock_guard<std::recursive_mutex> lock(s.lock);
            // The voice leaves the list before it is deleted, so a Pump walking its copy finds it
            // gone and skips it. Buffers still queued get no end event.
            s.voices.erase(std::remove(s.voices.begin(), s.voices.end(), this), s.voices.end());
            Record(MakeCall("DestroyVoice", m_id, S_OK));
        }
        delete this;
    }
    HRESULT Start(UINT32 flags, UINT32) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        m_running = true;
        Call call = MakeCall("Start", m_id, S_OK);
        call.flags = flags;
        Record(std::move(call));
        return S_OK;
    }
    HRESULT Stop(UINT32 flags, UINT32) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        // Only the flag changes: the queue and the loops left stay, so a later Start carries on
        // with the same head buffer.
        m_running = false;
        Call call = MakeCall("Stop", m_id, S_OK);
        call.flags = flags;
        Record(std::move(call));
        return S_OK;
    }
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* bufferWma) override {
        State& s = S();
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        if (buffer == nullptr || bufferWma != nullptr) {
            Record(MakeCall("Submit", m_id, XAUDIO2_E_INVALID_CALL));
            return XAUDIO2_E_INVALID_CALL;
        }
        // Flushed buffers whose end event is still due count towards the queue length checked
        // here.
        HRESULT hr = CheckSubmit(m_format, *buffer, Queued());
        // Only submissions that pass CheckSubmit count down. With failSubmitAt at 2, the first
        // valid one lowers it to 1 and succeeds, and the second brings it to 0 and gets
        // submitError. At 0 the countdown is off, so later ones succeed again.
        if (SUCCEEDED(hr) && s.script.failSubmitAt > 0 && --s.script.failSubmitAt == 0) {
            hr = s.script.submitError;
        }
        Call call = MakeCall("Submit", m_id, hr);
        call.flags = buffer->Flags;
        call.bytes = buffer->AudioBytes;
        call.loopCount = buffer->LoopCount;
        call.context = buffer->pContext;
        // Copied now, because the client may reuse its memory once the buffer has ended.
        if (s.recordData && buffer->pAudioData != nullptr) {
            call.data.assign(buffer->pAudioData, buffer->pAudioData + buffer->AudioBytes);
        }
        // Logged before the failure return, so refused submissions appear in the log with their
        // result.
        Record(std::move(call));
        if (FAILED(hr)) {
            return hr;
        }
        m_queue.push_back(QueuedBuffer{*buffer, buffer->LoopCount});
        return S_OK;
    }
    HRESULT FlushSourceBuffers() override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        // A running voice keeps the buffer it is playing.
        std::size_t keep = (m_running && !m_queue.empty()) ? 1 : 0;
        // Buffers are taken from the back, so the head is the one that stays. With three queued on
        // a running voice, one is kept and two move to m_flushed, and Queued() still gives 3; a
        // stopped voice gives up all three.
        while (m_queue.size() > keep) {
            m_flushed.push_back(m_queue.back());
            m_queue.pop_back();
        }
        Record(MakeCall("Flush", m_id, S_OK));
        return S_OK;
    }
    void GetState(XAUDIO2_VOICE_STATE* state) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        if (state != nullptr) {
            *state = CurrentState();
        }
    }

    // Shared by GetState and StateOf; the caller holds the lock. A flushed buffer is counted but
    // is not the current one, so a stopped voice flushed with two buffers reports a null context
    // and BuffersQueued 2.
    XAUDIO2_VOICE_STATE CurrentState() const {
        XAUDIO2_VOICE_STATE state{};
        state.pCurrentBufferContext = m_queue.empty() ? nullptr : m_queue.front().desc.pContext;
        state.BuffersQueued = Queued();
        state.SamplesPlayed = m_samplesPlayed;
        return state;
    }

    // One mixer pass; the lock is held. Returns the events delivered.
    int Pass() {
        int events = 0;
        // Ends of flushed buffers first, on stopped voices too.
        std::vector<QueuedBuffer> flushed;
        // Swapped out before any callback runs, because a callback may flush again and grow
        // m_flushed during the loop. Those later buffers wait for the next pass, while these stop
        // counting as queued at once.
        flushed.swap(m_flushed);
        for (const QueuedBuffer& buffer : flushed) {
            if (m_callback != nullptr) {
                m_callback->OnBufferEnd(buffer.desc.pContext);
                ++events;
            }
        }
        if (!m_running || m_queue.empty()) {
            return events;
        }
        QueuedBuffer& head = m_queue.front();
        void* context = head.desc.pContext;
        UINT32 bytes = head.desc.AudioBytes;
        bool first = !head.started;
        // Set before the callbacks, so a looping buffer gets OnBufferStart on its first pass only.
        head.started = true;
        if (m_callback != nullptr) {
            m_callback->OnVoiceProcessingPassStart(bytes);
            ++events;
            if (first) {
                m_callback->OnBufferStart(context);
                ++events;
            }
        }
        // Events may have flushed or replaced the queue.
        if (m_queue.empty() || m_queue.front().desc.pContext != context) {
            return events;
        }
        // Fetched again because a callback may have stopped the voice, flushed it and submitted
        // anew, which would leave the earlier reference dangling.
        QueuedBuffer& playing = m_queue.front();
        // Counts sample frames, not bytes: 4096 bytes with a block alignment of 4 add 1024. Each
        // loop repeat adds the whole buffer again.
        m_samplesPlayed += playing.desc.AudioBytes / m_format.nBlockAlign;
        // A LoopCount of 2 gives three passes: two end in OnLoopEnd, taking loopsLeft to 1 and
        // then 0, and the third ends in OnBufferEnd. An infinite count is not lowered, so such a
        // buffer stays at the head until it is flushed from a stopped voice.
        if (playing.loopsLeft > 0) {
            if (playing.loopsLeft != XAUDIO2_LOOP_INFINITE) {
                --playing.loopsLeft;
            }
            if (m_callback != nullptr) {
                m_callback->OnLoopEnd(context);
                ++events;
            }
        } else {
            // Copied because pop_front destroys the element. It is popped before OnBufferEnd, so a
            // callback that asks for the state no longer sees it counted and can submit the next
            // buffer.
            QueuedBuffer done = playing;
            m_queue.pop_front();
            if (m_callback != nullptr) {
                m_callback->OnBufferEnd(context);
                ++events;
                if ((done.desc.Flags & XAUDIO2_END_OF_STREAM) != 0) {
                    m_callback->OnStreamEnd();
                    ++events;
                }
            }
        }
        if (m_callback != nullptr) {
            m_callback->OnVoiceProcessingPassEnd();
            ++events;
        }
        return events;
    }

private:
    // Private, so a voice can only end through DestroyVoice, which also takes it off the list.
    ~FakeSourceVoice() = default;

    UINT32 Queued() const { return static_cast<UINT32>(m_queue.size() + m_flushed.size()); }

    int m_id;
    WAVEFORMATEX m_format;
    IXAudio2VoiceCallback* m_callback;
    bool m_running = false;
    float m_volume = 1.0f;
    UINT64 m_samplesPlayed = 0;
    std::deque<QueuedBuffer> m_queue;
    std::vector<QueuedBuffer> m_flushed;
};

class FakeMasteringVoice final : public IXAudio2MasteringVoice {
public:
    HRESULT SetVolume(float volume, UINT32) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        m_volume = volume;
        return S_OK;
    }
    void GetVolume(float* volume) override {
        if (volume != nullptr) {
            *volume = m_volume;
        }
    }
    void DestroyVoice() override {
        {
            std::lock_guard<std::recursive_mutex> lock(S().lock);
            Record(MakeCall("DestroyVoice", 0, S_OK));
        }
        delete this;
    }

private:
    ~FakeMasteringVoice() = default;
    float m_volume = 1.0f;
};

class FakeEngine final : public IXAudio2 {
public:
    ULONG AddRef() override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        return ++m_refs;
    }
    ULONG Release() override {
        ULONG left;
        {
            std::lock_guard<std::recursive_mutex> lock(S().lock);
            // The count is kept in a local because the object is gone by the time it is returned.
            left = --m_refs;
            if (left == 0) {
                Record(MakeCall("Release", 0, S_OK));
            }
        }
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR) override {
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        HRESULT hr = S().script.initialize;
        Call call = MakeCall("Initialize", 0, hr);
        call.flags = flags;
        Record(std::move(call));
        return hr;
    }
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                              float, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sends,
                              const XAUDIO2_EFFECT_CHAIN* effects) override {
        State& s = S();
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        HRESULT hr = s.script.sourceVoice;
        // Bad arguments override the scripted result, so a script cannot make an invalid call
        // succeed.
        if (voice == nullptr || format == nullptr || sends != nullptr || effects != nullptr ||
            !IsPlayableFormat(*format)) {
            hr = XAUDIO2_E_INVALID_CALL;
        }
        int id = 0;
        if (SUCCEEDED(hr)) {
            // An id is used up only on success; a failed creation is logged with voice 0 and
            // leaves no gap in the numbering.
            id = s.nextVoiceId++;
            auto* created = new FakeSourceVoice(id, *format, callback);
            s.voices.push_back(created);
            s.lastVoiceId = id;
            *voice = created;
        } else if (voice != nullptr) {
            *voice = nullptr;
        }
        Call call = MakeCall("CreateSourceVoice", id, hr);
        call.flags = flags;
        Record(std::move(call));
        return hr;
    }
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32, UINT32, UINT32 flags,
                                 UINT32, const XAUDIO2_EFFECT_CHAIN* effects) override {
        // The mastering voice is logged as voice 0 and does not join the voice list, so Pump and
        // the lookups by id do not see it.
        std::lock_guard<std::recursive_mutex> lock(S().lock);
        HRESULT hr = S().script.masteringVoice;
        if (voice == nullptr || effects != nullptr) {
            hr = XAUDIO2_E_INVALID_CALL;
        }
        if (SUCCEEDED(hr)) {
            *voice = new FakeMasteringVoice();
        } else if (voice != nullptr) {
            *voice = nullptr;
        }
        Call call = MakeCall("CreateMasteringVoice", 0, hr);
        call.flags = flags;
        Record(std::move(call));
        return hr;
    }

private:
    ~FakeEngine() = default;
    ULONG m_refs = 1;
};

// Has the signature SetFactory expects. The new engine starts with one reference, which belongs to
// the caller.
HRESULT CreateFakeEngine(IXAudio2** engine) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    HRESULT hr = S().script.createEngine;
    if (FAILED(hr)) {
        return hr;
    }
    *engine = new FakeEngine();
    return S_OK;
}

// The caller keeps the lock for as long as it uses the pointer, since another thread could
// otherwise destroy the voice.
FakeSourceVoice* Find(int id) {
    for (FakeSourceVoice* voice : S().voices) {
        if (voice->Id() == id) {
            return voice;
        }
    }
    return nullptr;
}

} // namespace

void Install() {
    // Done before taking the lock: the mixer thread needs that lock to finish its pass, so joining
    // it while holding the lock would hang.
    StopMixerThread();
    State& s = S();
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        s.script = Script{};
        s.mixing = true;
        s.recordData = false;
        s.recording = true;
        s.lastVoiceId = 0;
        s.calls.clear();
    }
    SetFactory(&CreateFakeEngine);
}

void Uninstall() {
    StopMixerThread();
    SetFactory(nullptr);
}

Script& GetScript() {
    return S().script;
}

void SetMixing(bool mixing) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    S().mixing = mixing;
}

void SetRecordData(bool record) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    S().recordData = record;
}

void SetRecording(bool record) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    S().recording = record;
}

int Pump(int passes) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    int events = 0;
    // The switch is read before each pass, so an event that turns mixing off lets the current pass
    // finish and ends the run after it.
    for (int i = 0; i < passes && s.mixing; ++i) {
        // A voice destroyed by an event leaves the list; walk a copy and skip the gone.
        std::vector<FakeSourceVoice*> voices = s.voices;
        for (FakeSourceVoice* voice : voices) {
            if (std::find(s.voices.begin(), s.voices.end(), voice) != s.voices.end()) {
                events += voice->Pass();
            }
        }
    }
    return events;
}

void StartMixerThread() {
    State& s = S();
    // The exchange both tests and claims the flag, so a second start while the thread runs does
    // nothing.
    if (s.mixerRunning.exchange(true)) {
        return;
    }
    s.mixer = std::thread([&s] {
        while (s.mixerRunning.load()) {
            // The lock is held only inside Pump, so during the sleep other threads get their turn
            // at the voices.
            Pump(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
}

void StopMixerThread() {
    State& s = S();
    if (!s.mixerRunning.exchange(false)) {
        return;
    }
    if (s.mixer.joinable()) {
        // Once this returns, no more events come from the mixer thread. It must not be reached
        // from a callback on that thread, which cannot join itself.
        s.mixer.join();
    }
}

std::vector<Call> Calls() {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    // Returned as a copy, so the caller can read it without the lock while the mixer goes on
    // recording.
    return S().calls;
}

std::vector<Call> CallsOf(const std::string& op) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    std::vector<Call> out;
    for (const Call& call : S().calls) {
        if (call.op == op) {
            out.push_back(call);
        }
    }
    return out;
}

void ClearCalls() {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    S().calls.clear();
}

int LiveSourceVoices() {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    return static_cast<int>(S().voices.size());
}

XAUDIO2_VOICE_STATE StateOf(int id) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    FakeSourceVoice* voice = Find(id);
    return voice != nullptr ? voice->CurrentState() : XAUDIO2_VOICE_STATE{};
}

bool IsStarted(int id) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    FakeSourceVoice* voice = Find(id);
    return voice != nullptr && voice->Running();
}

// A voice that is gone reads as 0.0, which a living voice set to silence also gives;
// LiveSourceVoices helps to tell them apart.
float VolumeOf(int id) {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    FakeSourceVoice* voice = Find(id);
    return voice != nullptr ? voice->Volume() : 0.0f;
}

int LastSourceVoice() {
    std::lock_guard<std::recursive_mutex> lock(S().lock);
    return S().lastVoiceId;
}

} // namespace qzxaudio2::fake
