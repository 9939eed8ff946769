#pragma once
// Voices of music streamed from a disk file through two alternating one-second buffers. The
// refill runs on the engine's thread with the engine's lock held, so it takes no lock of ours:
// the state is atomic, a flag says a refill is running, and every submitted buffer carries
// the generation it belongs to. Play, Stop and Release store the stopped state, stop the
// engine voice and wait until no refill runs before they touch the loader or the buffers;
// a buffer-end of an older generation refills nothing.

#include "engine/core/QZResourceManager.h"
#include "engine/sound/SoundLoader.h"
#include "engine/sound/SourceVoice.h"
#include "engine/sound/VoiceCallback.h"
#include "platform/xaudio2/XAudio2.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QZXAudio2 {

class StreamingSourceVoice
    : public BaseVoiceCallback,
      public QZLib::resource_manager<StreamingSourceVoice,
                                     Handle<_tagQZIXAudio2SourceVoiceStreaming>>,
      public DefoSourceVoice {
public:
    enum State { kIdle = 0, kPlaying = 1, kStopped = 2, kLastBuffer = 3 };
    static constexpr int kBufferMs = 1000;

    // The context of one submitted buffer. It is taken again only after the engine reported
    // that buffer's end, so a late event still reads its own generation.
    struct BufferContext {
        StreamingSourceVoice* voice = nullptr;
        int buffer = 0;
        std::uint32_t generation = 0;
        std::atomic<bool> inFlight{false};
    };

    StreamingSourceVoice();
    StreamingSourceVoice(const StreamingSourceVoice&) = delete;
    StreamingSourceVoice& operator=(const StreamingSourceVoice&) = delete;
    ~StreamingSourceVoice() override;

    // Stops, destroys the engine voice, then frees the loader and the buffers.
    virtual void Release();
    virtual HRESULT Open(const char* name);
    // Takes the streaming loader, also on failure.
    virtual HRESULT Attach(ISoundLoader* loader);
    // loops plays in all (0: without end), from start, repeating from loop start to loop end
    // (0: the end of the sound). Positions are milliseconds.
    virtual bool Play(int loops, int startMs, int loopStartMs, int loopEndMs);
    virtual bool Stop();
    virtual void OnEndOfBuffer();
    // The engine's thread: the end of the buffer described by context.
    virtual void Refill(BufferContext* context);

    int GetState() const { return m_state.load(); }
    ISoundLoader* GetLoader() const { return m_loader.get(); }
    std::uint32_t GetBufferSize() const { return m_bufferSize; }
    int GetLoopCount() const { return m_loops; }

private:
    static void RefillHook(void* context);
    BufferContext* TakeContext();
    bool Submit(int index, std::uint32_t bytes, std::uint32_t generation);
    // From inside the refill: no waiting, the engine's lock is held already.
    void StopFromRefill();

    XAudio2VoiceCallback<StreamingSourceVoice> m_callback;
    std::atomic<int> m_state{kIdle};
    std::atomic<bool> m_refillRunning{false};
    std::atomic<std::uint32_t> m_generation{0};
    std::unique_ptr<BYTE[]> m_buffers[2];
    std::uint32_t m_bufferSize = 0;
    std::unique_ptr<ISoundLoader> m_loader;
    int m_loops = 0;
    int m_nextBuffer = 0;
    // The engine holds at most XAUDIO2_MAX_QUEUED_BUFFERS buffers of a voice, flushed ones
    // included, so one of these is always free when a submission can succeed.
    BufferContext m_contexts[XAUDIO2_MAX_QUEUED_BUFFERS];
};

} // namespace QZXAudio2
