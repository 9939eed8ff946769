/*
 * Holds what the concrete loaders share: conversion between time and PCM bytes, loop points, and
 * the streamed read that joins the end of a loop to its start. The concrete loader supplies
 * ReadSource, SeekSource and TellSource, and ReadStream keeps m_position in step with them. The
 * format has to be known before SetDataSize, and the data size before ResetStreamState, because
 * each is derived from the one before. CreateSoundLoader picks the concrete class by extension.
 */
#include "engine/sound/SoundLoader.h"

#include "engine/file/Path.h"
#include "engine/sound/OggLoader.h"
#include "engine/sound/WaveLoader.h"
#include "platform/win32/MulDiv.h"
#include "platform/win32/Process.h"

#include <algorithm>
#include <climits>
#include <new>

namespace QZXAudio2 {

// With 4-byte frames 1003 becomes 1000. An unset format has alignment 0, which gives 0 instead of
// a division by zero.
std::uint32_t BaseSoundLoader::FrameFloor(std::uint32_t bytes) const {
    std::uint32_t align = m_format.nBlockAlign;
    return align == 0 ? 0 : bytes - bytes % align;
}

int BaseSoundLoader::BytesToMs(std::uint32_t bytes) const {
    int clamped = static_cast<int>(std::min<std::uint32_t>(bytes, INT_MAX));
    // MulDiv answers -1 for a zero rate. At 176400 bytes a second, 88200 bytes are 500 ms.
    return MulDiv(clamped, 1000, static_cast<int>(m_format.nAvgBytesPerSec));
}

int BaseSoundLoader::MsToBytes(int ms) const {
    int bytes = MulDiv(ms, static_cast<int>(m_format.nAvgBytesPerSec), 1000);
    if (bytes < 0) {
        return bytes;
    }
    // Off the frame grid a WAVE seek would land inside a sample.
    return static_cast<int>(FrameFloor(static_cast<std::uint32_t>(bytes)));
}

int BaseSoundLoader::GetLengthMs() const {
    return BytesToMs(m_dataSize);
}

bool BaseSoundLoader::Seek(std::uint32_t bytes) {
    // A negative byte count cast to unsigned becomes larger than the loop end, so it is refused
    // here too.
    if (m_streaming == 0 || bytes > m_loopEnd) {
        return false;
    }
    bytes = FrameFloor(bytes);
    if (!SeekSource(bytes)) {
        return false;
    }
    m_position = bytes;
    return true;
}

// Checked against the data, not against the loop end; the read functions treat a start at or past
// the end as no loop.
bool BaseSoundLoader::SetLoopStart(int ms) {
    int bytes = MsToBytes(ms);
    if (bytes < 0 || static_cast<std::uint32_t>(bytes) > m_dataSize) {
        return false;
    }
    m_loopStart = static_cast<std::uint32_t>(bytes);
    return true;
}

bool BaseSoundLoader::SetLoopEnd(int ms) {
    int bytes = ms == 0 ? static_cast<int>(m_dataSize) : MsToBytes(ms);
    if (bytes < 0 || static_cast<std::uint32_t>(bytes) > m_dataSize) {
        return false;
    }
    m_loopEnd = static_cast<std::uint32_t>(bytes);
    return true;
}

void BaseSoundLoader::SetLoopCount(int n) {
    m_loopCount = RepeatsForPlays(n);
}

void BaseSoundLoader::SetDataSize(std::uint32_t bytes) {
    // Not by masking with the negated alignment: that is exact only for powers of two.
    m_dataSize = FrameFloor(std::min(bytes, kMaxStreamBytes));
}

std::uint32_t BaseSoundLoader::DecrementLoopCount() {
    if (m_loopCount != 0 && m_loopCount != kEndless) {
        --m_loopCount;
    }
    return m_loopCount;
}

int BaseSoundLoader::ReadStream(BYTE* buffer, std::uint32_t* length) {
    if (m_streaming == 0) {
        return kNotStreaming;
    }
    if (length == nullptr) {
        return kEnd;
    }
    std::uint32_t want = buffer != nullptr ? FrameFloor(*length) : 0;
    if (want == 0) {
        *length = 0;
        return kMore;
    }
    // Strictly less: a read that lands exactly on the loop end has to wrap or end now. With the
    // loop end at 1000 and the position at 800, 196 bytes stay before it and 200 go across. The
    // sum is 64-bit so that it cannot wrap.
    if (static_cast<std::uint64_t>(m_position) + want < m_loopEnd) {
        return ReadBeforeLoopEnd(buffer, want, length);
    }
    return ReadAcrossLoopEnd(buffer, want, length);
}

int BaseSoundLoader::ReadBeforeLoopEnd(BYTE* buffer, std::uint32_t want, std::uint32_t* length) {
    bool ended = false;
    std::uint32_t got = ReadSource(buffer, want, &ended);
    if (got < want) {
        if (!WrapsAtSourceEnd()) {
            *length = got;
            m_position = TellSource();
            return kEnd;
        }
        // The decoder's stream ended short of the loop end: wrap while repeats are left,
        // without counting one. A wrap that gives nothing ends the sound, or this would spin.
        while (got < want) {
            bool repeats = m_loopCount == kEndless || m_loopCount > 0;
            if (!repeats || m_loopStart >= m_loopEnd || !SeekSource(m_loopStart)) {
                break;
            }
            std::uint32_t more = ReadSource(buffer + got, want - got, &ended);
            if (more == 0) {
                break;
            }
            got += more;
        }
        if (got < want) {
            *length = got;
            m_position = TellSource();
            return kEnd;
        }
    }
    m_position = TellSource();
    *length = want;
    return kMore;
}

// Joins the two pieces in one buffer. With a loop from 400 to 1000, position 800 and 500 wanted,
// it reads 200 bytes, seeks to 400, reads 300 more, leaves the position at 700 and uses up one
// repeat unless they are endless.
int BaseSoundLoader::ReadAcrossLoopEnd(BYTE* buffer, std::uint32_t want, std::uint32_t* length) {
    // A position at or past the loop end (after a loop shorter than one read) is at it.
    std::uint32_t toEnd = m_position < m_loopEnd ? m_loopEnd - m_position : 0;
    toEnd = std::min(toEnd, want);
    bool ended = false;
    std::uint32_t got = toEnd != 0 ? ReadSource(buffer, toEnd, &ended) : 0;
    m_position = TellSource();
    if (m_loopCount == 0 || m_loopStart >= m_loopEnd || !SeekSource(m_loopStart)) {
        *length = got;
        return kEnd;
    }
    m_position = m_loopStart;
    std::uint32_t rest = want - got;
    std::uint32_t more = rest != 0 ? ReadSource(buffer + got, rest, &ended) : 0;
    m_position = TellSource();
    DecrementLoopCount();
    *length = got + more;
    // A buffer filled exactly up to the loop end has no rest, so reading nothing after the wrap
    // does not mean the end there.
    return (rest != 0 && more == 0) ? kEnd : kMore;
}

void BaseSoundLoader::ResetStreamState() {
    m_position = 0;
    m_loopStart = 0;
    m_loopEnd = m_dataSize;
    m_loopCount = 0;
    m_streaming = 1;
}

void BaseSoundLoader::ResetSound() {
    m_dataSize = 0;
    m_format = WAVEFORMATEX{};
    m_position = 0;
    m_loopStart = 0;
    m_loopEnd = 0;
    m_streaming = 0;
    m_loopCount = 0;
    m_pcm.reset();
}

BYTE* BaseSoundLoader::AllocatePcm() {
    m_pcm.reset();
    if (m_dataSize > kMaxMemoryBytes) {
        return nullptr;
    }
    // At least one byte, so that null means failure and not an empty sound.
    m_pcm.reset(new (std::nothrow) BYTE[m_dataSize == 0 ? 1 : m_dataSize]());
    return m_pcm.get();
}

const unsigned char* ReadSoundImage(std::unique_ptr<CQZFile>* file, const char* name,
                                    const char* failure) {
    *file = std::make_unique<CQZFile>();
    const unsigned char* image = (*file)->LoadTemp(name);
    if (image == nullptr) {
        OutputDebugStringA(failure);
    }
    return image;
}

ISoundLoader* CreateSoundLoader(const std::string& name) {
    const std::string extension = GetFileExtension(name);
    if (extension == "wav" || extension == "WAV") {
        return new WaveLoader();
    }
    if (extension == "ogg" || extension == "OGG") {
        return new OggLoader();
    }
    return nullptr;
}

} // namespace QZXAudio2
