/*
 * Plays a sound held whole in memory through one engine voice. LoadFile decodes it or LoadShared
 * borrows another voice's loader, Attach builds the engine voice for its format, and Play submits
 * the data as one buffer. The engine reads the loader's memory directly, so the loader has to
 * outlive the queued buffer; the shared pointer and the wait in Release serve that.
 */
#include "engine/sound/SourceVoice.h"

#include "engine/sound/QZXAudio2.h"
#include "platform/win32/Time.h"

#include <memory>

namespace QZXAudio2 {

HRESULT DefoSourceVoice::SetVolume(float volume) {
    if (m_pVoice == nullptr) {
        return S_FALSE;
    }
    return m_pVoice->SetVolume(volume, XAUDIO2_COMMIT_NOW);
}

SourceVoice::SourceVoice() : m_callback(this) {}

SourceVoice::~SourceVoice() {
    Release();
    m_loader.reset();
}

void SourceVoice::EndOfBufferHook(void* context) {
    static_cast<SourceVoice*>(context)->OnEndOfBuffer();
}

void SourceVoice::OnEndOfBuffer() {
    m_state = kStopped;
}

// Waits about a second at most, 100 times 10 ms. The loader and m_loaded are kept, so another
// voice can still share the sound afterwards.
void SourceVoice::Release() {
    Stop();
    if (m_pVoice != nullptr) {
        m_pVoice->FlushSourceBuffers();
        // Until the engine has let go of the data, which other voices may share. An engine that
        // is not mixing never does, so the wait is bounded.
        for (int i = 0; i < kReleaseWaits; ++i) {
            XAUDIO2_VOICE_STATE state{};
            m_pVoice->GetState(&state);
            if (state.BuffersQueued == 0) {
                break;
            }
            Sleep(kReleaseWaitMs);
        }
        m_pVoice->DestroyVoice();
        m_pVoice = nullptr;
    }
    bufferEnd.Remove(&EndOfBufferHook);
    m_state = kIdle;
}

// Both callers release first: m_pVoice is overwritten here, so an engine voice still held would be
// lost.
HRESULT SourceVoice::Attach(const boost::shared_ptr<ISoundLoader>& loader) {
    if (g_pXAudio2 == nullptr) {
        return E_FAIL;
    }
    // No engine callback: this voice hears no events.
    HRESULT hr = g_pXAudio2->CreateSourceVoice(
        &m_pVoice, &loader->GetFormat(), 0, XAUDIO2_DEFAULT_FREQ_RATIO, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        m_pVoice = nullptr;
        return hr;
    }
    bufferEnd.Add(&EndOfBufferHook);
    m_loader = loader;
    m_loaded = 1;
    m_lengthMs = loader->GetLengthMs();
    m_avgBytesPerSec = loader->GetFormat().nAvgBytesPerSec;
    return S_OK;
}

HRESULT SourceVoice::LoadFile(const char* name) {
    Release();
    const char* shown = name != nullptr ? name : "";
    std::unique_ptr<ISoundLoader> loader(CreateSoundLoader(shown));
    if (loader == nullptr || !loader->Load(shown)) {
        return E_FAIL;
    }
    return Attach(boost::shared_ptr<ISoundLoader>(loader.release()));
}

HRESULT SourceVoice::LoadShared(SourceVoice* other) {
    Release();
    if (other == nullptr || other->m_loader == nullptr || !other->IsLoaded()) {
        return E_FAIL;
    }
    // Release kept the loader, so passing this voice itself rebuilds its engine voice with the
    // same sound.
    return Attach(other->m_loader);
}

bool SourceVoice::Play(int loops) {
    if (m_pVoice == nullptr) {
        return false;
    }
    Stop();
    const BYTE* data = m_loader != nullptr ? m_loader->GetData() : nullptr;
    std::uint32_t size = m_loader != nullptr ? m_loader->GetDataSize() : 0;
    if (data == nullptr || size == 0) {
        // An empty buffer is never submitted.
        return false;
    }
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = size;
    buffer.pAudioData = data;
    // The engine counts repeats, not plays: 3 plays give 2, and 0 gives 255, XAudio2's endless
    // loop.
    buffer.LoopCount = RepeatsForPlays(loops);
    buffer.pContext = this;
    if (FAILED(m_pVoice->SubmitSourceBuffer(&buffer))) {
        // Silent until loaded again.
        m_pVoice->DestroyVoice();
        m_pVoice = nullptr;
        m_state = kStopped;
        return false;
    }
    if (FAILED(m_pVoice->Start(0))) {
        return false;
    }
    // Tells that playback was started; no engine event changes it when the sound runs out.
    m_state = kPlaying;
    return true;
}

bool SourceVoice::Stop() {
    if (m_pVoice == nullptr || FAILED(m_pVoice->Stop(0))) {
        return false;
    }
    m_pVoice->FlushSourceBuffers();
    m_state = kStopped;
    return true;
}

} // namespace QZXAudio2
