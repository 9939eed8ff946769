#pragma once
// Which engine XAudio2CreateInstance hands out, and the rules both backends share.

#include "platform/xaudio2/XAudio2.h"

#include <functional>

namespace qzxaudio2 {

// Makes the engine XAudio2CreateInstance returns; empty restores FAudio.
using Factory = std::function<HRESULT(IXAudio2**)>;
// Returns the previous factory.
Factory SetFactory(Factory factory);

HRESULT CreateFAudioEngine(IXAudio2** engine);

// What the source voices of either backend accept as a format: PCM of 8 or 16 bits, 1 to 64
// channels, 1,000 to 200,000 Hz, an alignment of whole samples.
bool IsPlayableFormat(const WAVEFORMATEX& format);

// XAudio2 2.7's refusals at submission, given the voice's format and the buffers it holds
// (flushed ones included until their end event): S_OK or XAUDIO2_E_INVALID_CALL.
HRESULT CheckSubmit(const WAVEFORMATEX& format, const XAUDIO2_BUFFER& buffer, UINT32 queued);

} // namespace qzxaudio2
