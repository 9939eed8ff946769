/*
 * Streams a sound from disk through two buffers used in turn. Play fills and submits the first;
 * when the engine finishes a buffer, its callback runs Refill, which reads the next piece into the
 * other one and submits it. The threads share no lock: m_state tells a refill whether to go on,
 * m_generation marks which Play a buffer belongs to, and m_refillRunning lets Stop wait for a
 * refill in progress. Stop, Play and Release must therefore not be called from inside Refill, as
 * they would wait for themselves.
 */
#include "engine/sound/StreamingSourceVoice.h"

#include "engine/sound/QZXAudio2.h"

#include <new>
#include <thread>

namespace QZXAudio2 {

StreamingSourceVoice::StreamingSourceVoice() : m_callback(this) {
    for (BufferContext& context : m_contexts) {
        context.voice = this;
    }
}

StreamingSourceVoice::~StreamingSourceVoice() {
    Release();
}

void StreamingSourceVoice::RefillHook(void* context) {
    auto* record = static_cast<BufferContext*>(context);
    record->voice->Refill(record);
}

void StreamingSourceVoice::OnEndOfBuffer() {
    m_state.store(kStopped);
}

void StreamingSourceVoice::Release() {
    Stop();
    if (m_pVoice != nullptr) {
        m_pVoice->FlushSourceBuffers();
        // Returns once the engine is done with the voice; no event follows.
        m_pVoice->DestroyVoice();
        m_pVoice = nullptr;
    }
    bufferEnd.Remove(&RefillHook);
    m_generation.fetch_add(1);
    // No end event will free these contexts once the engine voice is gone, and TakeContext would
    // run out of them.
    for (BufferContext& context : m_contexts) {
        context.inFlight.store(false);
    }
    m_loader.reset();
    m_buffers[0].reset();
    m_buffers[1].reset();
    m_bufferSize = 0;
    m_nextBuffer = 0;
    m_state.store(kIdle);
}

HRESULT StreamingSourceVoice::Open(const char* name) {
    Release();
    const char* shown = name != nullptr ? name : "";
    std::unique_ptr<ISoundLoader> loader(CreateSoundLoader(shown));
    if (loader == nullptr || !loader->OpenStream(shown)) {
        return E_FAIL;
    }
    return Attach(loader.release());
}

HRESULT StreamingSourceVoice::Attach(ISoundLoader* loader) {
    // Takes ownership at once, so each early return below deletes the loader.
    std::unique_ptr<ISoundLoader> owned(loader);
    if (m_pVoice != nullptr) {
        Release();
    }
    if (owned == nullptr || !owned->IsStreaming() || g_pXAudio2 == nullptr) {
        return E_FAIL;
    }
    int size = owned->MsToBytes(kBufferMs);
    if (size <= 0) {
        return E_FAIL;
    }
    HRESULT hr =
        g_pXAudio2->CreateSourceVoice(&m_pVoice, &owned->GetFormat(), 0, XAUDIO2_DEFAULT_FREQ_RATIO,
                                      &m_callback, nullptr, nullptr);
    if (FAILED(hr)) {
        m_pVoice = nullptr;
        return hr;
    }
    // Allocated here, so a refill allocates nothing.
    m_buffers[0].reset(new (std::nothrow) BYTE[size]);
    m_buffers[1].reset(new (std::nothrow) BYTE[size]);
    if (m_buffers[0] == nullptr || m_buffers[1] == nullptr) {
        m_pVoice->DestroyVoice();
        m_pVoice = nullptr;
        m_buffers[0].reset();
        m_buffers[1].reset();
        return E_FAIL;
    }
    bufferEnd.Add(&RefillHook);
    m_bufferSize = static_cast<std::uint32_t>(size);
    m_loader = std::move(owned);
    m_loaded = 1;
    m_lengthMs = m_loader->GetLengthMs();
    m_avgBytesPerSec = m_loader->GetFormat().nAvgBytesPerSec;
    return S_OK;
}

bool StreamingSourceVoice::Stop() {
    if (m_pVoice == nullptr) {
        return false;
    }
    m_state.store(kStopped);
    HRESULT hr = m_pVoice->Stop(0);
    // A refill that saw the old state may still submit; the flush comes after it.
    while (m_refillRunning.load()) {
        std::this_thread::yield();
    }
    m_pVoice->FlushSourceBuffers();
    return SUCCEEDED(hr);
}

// Contexts are taken and freed on different threads, hence the atomic exchange. They are separate
// from the two buffers because a flushed one stays taken until its end event arrives.
StreamingSourceVoice::BufferContext* StreamingSourceVoice::TakeContext() {
    for (BufferContext& context : m_contexts) {
        bool expected = false;
        if (context.inFlight.compare_exchange_strong(expected, true)) {
            return &context;
        }
    }
    return nullptr;
}

bool StreamingSourceVoice::Submit(int index, std::uint32_t bytes, std::uint32_t generation) {
    BufferContext* context = TakeContext();
    if (context == nullptr) {
        return false;
    }
    context->buffer = index;
    context->generation = generation;
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = bytes;
    buffer.pAudioData = m_buffers[index].get();
    buffer.pContext = context;
    if (FAILED(m_pVoice->SubmitSourceBuffer(&buffer))) {
        context->inFlight.store(false);
        return false;
    }
    return true;
}

bool StreamingSourceVoice::Play(int loops, int startMs, int loopStartMs, int loopEndMs) {
    if (m_pVoice == nullptr || m_loader == nullptr) {
        return false;
    }
    Stop();
    // Refused points keep their values.
    m_loader->SetLoopCount(loops);
    m_loader->SetLoopStart(loopStartMs);
    m_loader->SetLoopEnd(loopEndMs);
    // After SetLoopEnd, because Seek refuses a position past the loop end; a refused seek leaves
    // the stream where it was.
    m_loader->Seek(static_cast<std::uint32_t>(m_loader->MsToBytes(startMs)));
    std::uint32_t length = m_bufferSize;
    int read = m_loader->ReadStream(m_buffers[0].get(), &length);
    // An end met in this first read is not recorded: the state becomes kPlaying all the same, and
    // the next refill finds nothing left and stops.
    if (read == ISoundLoader::kNotStreaming || length == 0) {
        return false;
    }
    m_loops = loops;
    m_nextBuffer = 1;
    // Before the submission: its end may come before this returns.
    std::uint32_t generation = m_generation.fetch_add(1) + 1;
    m_state.store(kPlaying);
    if (!Submit(0, length, generation)) {
        m_state.store(kStopped);
        m_pVoice->DestroyVoice();
        m_pVoice = nullptr;
        return false;
    }
    if (FAILED(m_pVoice->Start(0))) {
        m_state.store(kStopped);
        return false;
    }
    return true;
}

// Stop without the wait: this runs inside Refill while m_refillRunning is set, so waiting for it
// would never end.
void StreamingSourceVoice::StopFromRefill() {
    m_state.store(kStopped);
    m_pVoice->Stop(0);
    m_pVoice->FlushSourceBuffers();
}

void StreamingSourceVoice::Refill(BufferContext* context) {
    // Raised before the state is read: either Stop sees the flag and waits, or this sees kStopped
    // and submits nothing.
    m_refillRunning.store(true);
    // Copied before the context is freed, as it may be taken and rewritten right after.
    const std::uint32_t generation = context->generation;
    context->inFlight.store(false);
    int state = m_state.load();
    // A flushed buffer's end may arrive after a new Play has set kPlaying; its older generation
    // keeps it from starting a second chain of buffers.
    if ((state == kPlaying || state == kLastBuffer) && generation == m_generation.load()) {
        if (state == kLastBuffer) {
            StopFromRefill();
        } else {
            int index = m_nextBuffer;
            std::uint32_t length = m_bufferSize;
            int read = m_loader->ReadStream(m_buffers[index].get(), &length);
            if (read == ISoundLoader::kNotStreaming || length == 0) {
                // Nothing more to hear, and an empty buffer is never submitted.
                StopFromRefill();
            } else {
                if (read == ISoundLoader::kEnd) {
                    int playing = kPlaying;
                    // Changes only kPlaying, so a kStopped that Stop stored during the read is not
                    // overwritten.
                    m_state.compare_exchange_strong(playing, kLastBuffer);
                }
                m_nextBuffer = 1 - index;
                if (!Submit(index, length, generation)) {
                    StopFromRefill();
                }
            }
        }
    }
    // Comes last, after the final use of the loader, buffers and engine voice, which Release may
    // free once Stop's wait is over.
    m_refillRunning.store(false);
}

} // namespace QZXAudio2
