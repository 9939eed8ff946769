/*
 * Selects the factory behind XAudio2CreateInstance and checks formats and buffers before they
 * reach a voice. The factory is the only shared state and is guarded by a mutex; the checks depend
 * on their arguments alone.
 */
#include "platform/xaudio2/Backend.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_factoryLock;
qzxaudio2::Factory g_factory;

} // namespace

namespace qzxaudio2 {

Factory SetFactory(Factory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return std::exchange(g_factory, std::move(factory));
}

bool IsPlayableFormat(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) {
        return false;
    }
    if (format.nChannels == 0 || format.nChannels > XAUDIO2_MAX_AUDIO_CHANNELS) {
        return false;
    }
    if (format.nSamplesPerSec < XAUDIO2_MIN_SAMPLE_RATE ||
        format.nSamplesPerSec > XAUDIO2_MAX_SAMPLE_RATE) {
        return false;
    }
    // For 16-bit stereo this is 2 * (16 / 8), so the alignment must be 4.
    return format.nBlockAlign == format.nChannels * (format.wBitsPerSample / 8);
}

HRESULT CheckSubmit(const WAVEFORMATEX& format, const XAUDIO2_BUFFER& buffer, UINT32 queued) {
    if (buffer.LoopCount > XAUDIO2_MAX_LOOP_COUNT && buffer.LoopCount != XAUDIO2_LOOP_INFINITE) {
        return XAUDIO2_E_INVALID_CALL;
    }
    if (buffer.AudioBytes > XAUDIO2_MAX_BUFFER_BYTES) {
        return XAUDIO2_E_INVALID_CALL;
    }
    if (buffer.AudioBytes != 0 && buffer.pAudioData == nullptr) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // Zero is tested first to keep it out of the modulo. With 4-byte frames, 4096 bytes pass and
    // 4098 do not.
    if (format.nBlockAlign == 0 || buffer.AudioBytes % format.nBlockAlign != 0) {
        return XAUDIO2_E_INVALID_CALL;
    }
    if (buffer.LoopCount != 0 && buffer.AudioBytes == 0) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // The count excludes the new buffer: 63 leaves room for one more, 64 is refused.
    if (queued >= XAUDIO2_MAX_QUEUED_BUFFERS) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return S_OK;
}

} // namespace qzxaudio2

HRESULT XAudio2CreateInstance(IXAudio2** engine) {
    if (engine == nullptr) {
        return E_FAIL;
    }
    *engine = nullptr;
    qzxaudio2::Factory factory;
    {
        // Copied under the lock but called after it is released, so a factory may itself call
        // SetFactory without deadlock.
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(engine) : qzxaudio2::CreateFAudioEngine(engine);
}
