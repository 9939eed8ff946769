// The XAudio2 surface over FAudio, one call to one call. FAudio is XAudio2 2.8-shaped and
// lenient in a few places where 2.7 refuses; those refusals are made here (CheckSubmit).

#include "platform/xaudio2/Backend.h"

#include <FAudio.h>

#include <cstddef>
#include <new>

namespace {

// WAVEFORMATEX is packed, so this catches a build in which the two declarations disagree on size.
static_assert(sizeof(FAudioWaveFormatEx) == sizeof(WAVEFORMATEX));
// The queue length goes straight from FAudio into CheckSubmit and XAUDIO2_VOICE_STATE, so the
// widths have to match for nothing to be cut off.
static_assert(sizeof(FAudioVoiceState::BuffersQueued) == sizeof(UINT32));

// FAudio reports results as unsigned numbers. As a signed HRESULT, a code with the top bit set,
// such as 0x80004005, turns negative, which is what FAILED and SUCCEEDED test.
HRESULT ToHResult(std::uint32_t result) {
    return static_cast<HRESULT>(result);
}

FAudioWaveFormatEx ToFAudio(const WAVEFORMATEX& format) {
    FAudioWaveFormatEx out{};
    out.wFormatTag = format.wFormatTag;
    out.nChannels = format.nChannels;
    out.nSamplesPerSec = format.nSamplesPerSec;
    out.nAvgBytesPerSec = format.nAvgBytesPerSec;
    out.nBlockAlign = format.nBlockAlign;
    out.wBitsPerSample = format.wBitsPerSample;
    // No extra format bytes follow the structure handed to FAudio, so the size of the extension is
    // zero whatever the client's format said.
    out.cbSize = 0;
    return out;
}

// The calls every kind of voice shares.
template <class Interface>
class VoiceBase : public Interface {
public:
    HRESULT SetVolume(float volume, UINT32 operationSet) override {
        return ToHResult(FAudioVoice_SetVolume(m_voice, volume, operationSet));
    }
    void GetVolume(float* volume) override {
        if (volume != nullptr) {
            FAudioVoice_GetVolume(m_voice, volume);
        }
    }

protected:
    // Not virtual, and protected so that nobody deletes through this base; the final classes
    // delete themselves in DestroyVoice.
    ~VoiceBase() = default;
    FAudioVoice* m_voice = nullptr;
};

class SourceVoice final : public VoiceBase<IXAudio2SourceVoice> {
public:
    // Only fills in the callback table. The FAudio voice is made by Create, which can report a
    // failure as a constructor here could not.
    SourceVoice(const WAVEFORMATEX& format, IXAudio2VoiceCallback* client)
        : m_format(format), m_client(client) {
        m_bridge.owner = this;
        m_bridge.table.OnBufferEnd = &OnBufferEnd;
        m_bridge.table.OnBufferStart = &OnBufferStart;
        m_bridge.table.OnLoopEnd = &OnLoopEnd;
        m_bridge.table.OnStreamEnd = &OnStreamEnd;
        m_bridge.table.OnVoiceError = &OnVoiceError;
        m_bridge.table.OnVoiceProcessingPassEnd = &OnPassEnd;
        m_bridge.table.OnVoiceProcessingPassStart = &OnPassStart;
    }

    // Without a client FAudio gets no table at all, so the static callbacks below can use m_client
    // without a null test. FAudio keeps the address of m_bridge, so the object must stay where it
    // is for the life of the voice.
    HRESULT Create(FAudio* audio, UINT32 flags, float maxRatio) {
        FAudioWaveFormatEx format = ToFAudio(m_format);
        return ToHResult(FAudio_CreateSourceVoice(audio, &m_voice, &format, flags, maxRatio,
                                                  m_client != nullptr ? &m_bridge.table : nullptr,
                                                  nullptr, nullptr));
    }

    void DestroyVoice() override {
        // Null when Create failed, as this is also how CreateSourceVoice disposes of a half-made
        // voice. The FAudio voice goes before the object, because its callbacks read m_bridge
        // inside it.
        if (m_voice != nullptr) {
            FAudioVoice_DestroyVoice(m_voice);
        }
        delete this;
    }
    HRESULT Start(UINT32 flags, UINT32 operationSet) override {
        return ToHResult(FAudioSourceVoice_Start(m_voice, flags, operationSet));
    }
    HRESULT Stop(UINT32 flags, UINT32 operationSet) override {
        return ToHResult(FAudioSourceVoice_Stop(m_voice, flags, operationSet));
    }
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* bufferWma) override {
        if (buffer == nullptr || bufferWma != nullptr) {
            return XAUDIO2_E_INVALID_CALL;
        }
        FAudioVoiceState state{};
        // Only the queue length is needed, and the flag spares FAudio the work of finding the
        // samples played.
        FAudioSourceVoice_GetState(m_voice, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
        // A refused buffer does not reach FAudio, so the voice's queue stays as it was.
        HRESULT checked = qzxaudio2::CheckSubmit(m_format, *buffer, state.BuffersQueued);
        if (FAILED(checked)) {
            return checked;
        }
        // Copied field by field, so the two structures need not share a layout. The audio bytes
        // are not copied: the client keeps them valid until the buffer has ended.
        FAudioBuffer out{};
        out.Flags = buffer->Flags;
        out.AudioBytes = buffer->AudioBytes;
        out.pAudioData = buffer->pAudioData;
        out.PlayBegin = buffer->PlayBegin;
        out.PlayLength = buffer->PlayLength;
        out.LoopBegin = buffer->LoopBegin;
        out.LoopLength = buffer->LoopLength;
        out.LoopCount = buffer->LoopCount;
        out.pContext = buffer->pContext;
        return ToHResult(FAudioSourceVoice_SubmitSourceBuffer(m_voice, &out, nullptr));
    }
    HRESULT FlushSourceBuffers() override {
        return ToHResult(FAudioSourceVoice_FlushSourceBuffers(m_voice));
    }
    void GetState(XAUDIO2_VOICE_STATE* state) override {
        if (state == nullptr) {
            return;
        }
        FAudioVoiceState in{};
        // Flags of 0 ask for the sample count as well, unlike the query made when submitting.
        FAudioSourceVoice_GetState(m_voice, &in, 0);
        state->pCurrentBufferContext = in.pCurrentBufferContext;
        state->BuffersQueued = in.BuffersQueued;
        state->SamplesPlayed = in.SamplesPlayed;
    }

private:
    ~SourceVoice() = default;

    // FAudio hands back the table it was given; the owner sits beside it.
    struct Bridge {
        // Has to stay the first member, since Client turns a pointer to the table back into a
        // pointer to the Bridge.
        FAudioVoiceCallback table{};
        SourceVoice* owner = nullptr;
    };
    static_assert(offsetof(Bridge, table) == 0);

    static IXAudio2VoiceCallback* Client(FAudioVoiceCallback* table) {
        // The cast holds because the table sits at offset 0 of its Bridge, as asserted above. From
        // there the path runs through owner to the client's own callback object.
        return reinterpret_cast<Bridge*>(table)->owner->m_client;
    }
    static void OnBufferEnd(FAudioVoiceCallback* table, void* context) {
        Client(table)->OnBufferEnd(context);
    }
    static void OnBufferStart(FAudioVoiceCallback* table, void* context) {
        Client(table)->OnBufferStart(context);
    }
    static void OnLoopEnd(FAudioVoiceCallback* table, void* context) {
        Client(table)->OnLoopEnd(context);
    }
    static void OnStreamEnd(FAudioVoiceCallback* table) { Client(table)->OnStreamEnd(); }
    static void OnVoiceError(FAudioVoiceCallback* table, void* context, std::uint32_t error) {
        // The error arrives unsigned and is converted, so the client can test it with FAILED.
        Client(table)->OnVoiceError(context, ToHResult(error));
    }
    static void OnPassEnd(FAudioVoiceCallback* table) { Client(table)->OnVoiceProcessingPassEnd(); }
    static void OnPassStart(FAudioVoiceCallback* table, std::uint32_t bytes) {
        Client(table)->OnVoiceProcessingPassStart(bytes);
    }

    Bridge m_bridge;
    WAVEFORMATEX m_format;
    IXAudio2VoiceCallback* m_client;
};

class MasteringVoice final : public VoiceBase<IXAudio2MasteringVoice> {
public:
    // Takes over a voice that FAudio has already created; DestroyVoice gives it back.
    explicit MasteringVoice(FAudioMasteringVoice* voice) { m_voice = voice; }

    void DestroyVoice() override {
        FAudioVoice_DestroyVoice(m_voice);
        delete this;
    }

private:
    ~MasteringVoice() = default;
};

class Engine final : public IXAudio2 {
public:
    explicit Engine(FAudio* audio) : m_audio(audio) {}

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is held in a local because the object may be deleted before the return.
        ULONG left = --m_refs;
        if (left == 0) {
            // The wrapper owns one FAudio reference, taken at construction, and gives it up with
            // its own last one.
            FAudio_Release(m_audio);
            delete this;
        }
        return left;
    }
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) override {
        return ToHResult(FAudio_Initialize(m_audio, flags, processor));
    }
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sends,
                              const XAUDIO2_EFFECT_CHAIN* effects) override {
        if (voice == nullptr) {
            return XAUDIO2_E_INVALID_CALL;
        }
        *voice = nullptr;
        // FAudio gets null for sends and effects, so a request for either is refused rather than
        // dropped without notice. The caller's pointer is already null on this path.
        if (format == nullptr || sends != nullptr || effects != nullptr ||
            !qzxaudio2::IsPlayableFormat(*format)) {
            return XAUDIO2_E_INVALID_CALL;
        }
        auto* created = new (std::nothrow) SourceVoice(*format, callback);
        if (created == nullptr) {
            return E_FAIL;
        }
        HRESULT hr = created->Create(m_audio, flags, maxFrequencyRatio);
        if (FAILED(hr)) {
            // DestroyVoice rather than delete, since the destructor is private; it copes with a
            // voice FAudio did not create.
            created->DestroyVoice();
            return hr;
        }
        *voice = created;
        return S_OK;
    }
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels,
                                 UINT32 inputSampleRate, UINT32 flags, UINT32 deviceIndex,
                                 const XAUDIO2_EFFECT_CHAIN* effects) override {
        if (voice == nullptr) {
            return XAUDIO2_E_INVALID_CALL;
        }
        *voice = nullptr;
        if (effects != nullptr) {
            return XAUDIO2_E_INVALID_CALL;
        }
        FAudioMasteringVoice* master = nullptr;
        HRESULT hr = ToHResult(FAudio_CreateMasteringVoice(
            m_audio, &master, inputChannels, inputSampleRate, flags, deviceIndex, nullptr));
        if (FAILED(hr)) {
            return hr;
        }
        auto* created = new (std::nothrow) MasteringVoice(master);
        if (created == nullptr) {
            // Without a wrapper nobody would own the FAudio voice, so it is destroyed here before
            // the failure is returned.
            FAudioVoice_DestroyVoice(master);
            return E_FAIL;
        }
        *voice = created;
        return S_OK;
    }

private:
    ~Engine() = default;
    FAudio* m_audio;
    ULONG m_refs = 1;
};

} // namespace

namespace qzxaudio2 {

HRESULT CreateFAudioEngine(IXAudio2** engine) {
    if (engine == nullptr) {
        return E_FAIL;
    }
    *engine = nullptr;
    FAudio* audio = nullptr;
    // The COM-style construction of the 2.7 class: Initialize is a call of its own.
    HRESULT hr = ToHResult(FAudioCOMConstructEXT(&audio, 7));
    // A success code that comes with no object counts as a failure too and becomes E_FAIL, so S_OK
    // from this function means a usable engine.
    if (FAILED(hr) || audio == nullptr) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    auto* created = new (std::nothrow) Engine(audio);
    if (created == nullptr) {
        // Gives back the reference the wrapper would have owned.
        FAudio_Release(audio);
        return E_FAIL;
    }
    *engine = created;
    return S_OK;
}

} // namespace qzxaudio2
