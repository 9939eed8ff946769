/*
 * Turns a RIFF WAVE image or disk file into checked PCM. Both ways go through LoadCommonProc,
 * which finds the chunks and tests the format. A memory load then copies all the sample bytes at
 * once, while a stream load keeps the file open and moves through the data chunk with ReadSource
 * and SeekSource, whose positions count from the first sample. A failed parse ends in Close, so no
 * half-loaded sound stays behind.
 */
#include "engine/sound/WaveLoader.h"

#include "platform/win32/Process.h"

#include <algorithm>
#include <cstring>

namespace QZXAudio2 {

namespace {

// The messages, in code page 932.
constexpr char kFileReadFailed[] = "QZXAudio2::WaveLoader::Load :"
                                   "\x83\x74\x83\x40\x83\x43\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82"
                                   "\xDD\x8E\xB8\x94\x73";
constexpr char kNoWaveForm[] = "QZXAudio2::WaveLoader::LoadCommonProc : WAVE"
                               "\x83\x60\x83\x83\x83\x93\x83\x4E\x82\xAA\x8C\xA9\x82\xC2\x82\xA9"
                               "\x82\xE7\x82\xC8\x82\xA2";
constexpr char kNoFormat[] = "QZXAudio2::WaveLoader::LoadCommonProc : "
                             "\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67\x83\x60\x83\x83"
                             "\x83\x93\x83\x4E\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8"
                             "\x82\xA2";
constexpr char kNoData[] = "QZXAudio2::WaveLoader::LoadCommonProc : "
                           "\x83\x66\x81\x5B\x83\x5E\x83\x60\x83\x83\x83\x93\x83\x4E\x82\xAA"
                           "\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2";

constexpr std::uint32_t kWave = MakeFourCC("WAVE");
constexpr std::uint32_t kFmt = MakeFourCC("fmt ");
constexpr std::uint32_t kData = MakeFourCC("data");

// WAVE_FORMAT_EXTENSIBLE: the sub-format GUID sits at byte 24 of a 40-byte chunk.
constexpr std::uint32_t kExtensibleSize = 40;
constexpr std::uint32_t kSubFormatOffset = 24;
constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// What the engine can play and the arithmetic can trust.
bool IsSupportedPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)) {
        return false;
    }
    if (f.nChannels < 1 || f.nChannels > 8 || f.nSamplesPerSec < 1000 ||
        f.nSamplesPerSec > 200000) {
        return false;
    }
    // Both derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a block
    // align of 4 and 176400 bytes per second. Within the limits above the product is at most
    // 3200000.
    std::uint32_t align = f.nChannels * (f.wBitsPerSample / 8u);
    return f.nBlockAlign == align && f.nAvgBytesPerSec == align * f.nSamplesPerSec;
}

} // namespace

WaveLoader::~WaveLoader() {
    Close();
}

void WaveLoader::Close() {
    ResetSound();
    m_file.reset();
    m_fmtChunkSize = 0;
    m_dataOffset = 0;
    m_sourcePosition = 0;
}

bool WaveLoader::LoadCommonProc(RiffSource& source) {
    RiffChunk riff;
    if (!FindRiffForm(source, kWave, &riff)) {
        OutputDebugStringA(kNoWaveForm);
        return false;
    }
    RiffChunk fmt;
    if (!FindChunk(source, riff, riff.dataOffset, kFmt, &fmt)) {
        OutputDebugStringA(kNoFormat);
        return false;
    }
    m_fmtChunkSize = fmt.declaredSize;
    WAVEFORMATEX format{};
    // A 16-byte chunk leaves cbSize at the zero it was given above. A shorter one leaves sample
    // fields at zero: with 14 bytes wBitsPerSample stays 0 and IsSupportedPcm refuses it.
    std::uint32_t kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(fmt.size, 18));
    if (!source.ReadAt(fmt.dataOffset, &format, kept)) {
        OutputDebugStringA(kNoFormat);
        return false;
    }
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        unsigned char subFormat[16];
        // The size is tested first, since offset 24 plus 16 bytes needs all 40. The tag is
        // rewritten afterwards so that IsSupportedPcm sees plain PCM.
        if (fmt.size < kExtensibleSize ||
            !source.ReadAt(fmt.dataOffset + kSubFormatOffset, subFormat, sizeof subFormat) ||
            std::memcmp(subFormat, kPcmSubFormat, sizeof subFormat) != 0) {
            OutputDebugStringA(kNoFormat);
            return false;
        }
        format.wFormatTag = WAVE_FORMAT_PCM;
    }
    // The engine would read cbSize bytes past the record.
    format.cbSize = 0;
    if (!IsSupportedPcm(format)) {
        OutputDebugStringA(kNoFormat);
        return false;
    }
    RiffChunk data;
    // The search starts behind the format chunk, so a data chunk standing before it is not found.
    if (!FindChunk(source, riff, fmt.end, kData, &data)) {
        OutputDebugStringA(kNoData);
        return false;
    }
    m_format = format;
    // The limit is applied in 64 bits, before the cast: a larger chunk is cut, not wrapped to a
    // small number.
    SetDataSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(data.size, kMaxStreamBytes)));
    m_dataOffset = data.dataOffset;
    return true;
}

bool WaveLoader::Load(const char* name) {
    Close();
    const unsigned char* image = ReadSoundImage(&m_file, name, kFileReadFailed);
    return image != nullptr && LoadFromImage(image, m_file->GetSize());
}

bool WaveLoader::LoadFromImage(const unsigned char* image, std::uint64_t size) {
    // ResetSound, not Close: Load comes here with an image read through m_file, and Close would
    // drop that file before the parse.
    ResetSound();
    MemoryRiffSource source(image, image != nullptr ? size : 0);
    if (!LoadCommonProc(source)) {
        Close();
        return false;
    }
    BYTE* pcm = AllocatePcm();
    if (pcm == nullptr || !source.ReadAt(m_dataOffset, pcm, m_dataSize)) {
        Close();
        return false;
    }
    m_streaming = 0;
    return true;
}

bool WaveLoader::OpenStream(const char* name) {
    Close();
    m_file = std::make_unique<CQZFile>();
    // CQZFile::OpenStream answers false on success.
    if (m_file->OpenStream(name)) {
        m_file.reset();
        return false;
    }
    StdioRiffSource source(m_file->GetStream());
    // Parsing moves the file position, so the stream is put back to the first sample. This must
    // follow LoadCommonProc, which sets the offset and size SeekSource works from.
    if (!LoadCommonProc(source) || !SeekSource(0)) {
        Close();
        return false;
    }
    ResetStreamState();
    return true;
}

// Returns whole frames only. ended is set but never cleared here, so the caller starts it at
// false. n should be whole frames too: with 4-byte frames and n at 6, a full read is cut to 4 and
// reported as the end.
std::uint32_t WaveLoader::ReadSource(BYTE* dst, std::uint32_t n, bool* ended) {
    std::FILE* stream = m_file != nullptr ? m_file->GetStream() : nullptr;
    if (stream == nullptr || m_format.nBlockAlign == 0) {
        *ended = true;
        return 0;
    }
    // Never past the data chunk: what follows it is not sound.
    std::uint32_t left = m_sourcePosition < m_dataSize ? m_dataSize - m_sourcePosition : 0;
    std::uint32_t take = std::min(n, left);
    std::uint32_t got = static_cast<std::uint32_t>(std::fread(dst, 1, take, stream));
    std::uint32_t align = m_format.nBlockAlign;
    // With 4-byte frames, a file cut short that yields 402 bytes from position 100 gives 400, and
    // the next read starts at 500.
    if (got % align != 0) {
        // A read that stopped inside a frame: back to the frame's start.
        got -= got % align;
        SeekSource(m_sourcePosition + got);
    } else {
        m_sourcePosition += got;
    }
    if (got < n) {
        *ended = true;
    }
    return got;
}

// A position equal to m_dataSize is allowed: ReadSource then finds nothing left. m_sourcePosition
// changes only after the file has moved, so the two stay in step.
bool WaveLoader::SeekSource(std::uint32_t bytes) {
    std::FILE* stream = m_file != nullptr ? m_file->GetStream() : nullptr;
    if (stream == nullptr || bytes > m_dataSize) {
        return false;
    }
    if (fseeko(stream, static_cast<off_t>(m_dataOffset + bytes), SEEK_SET) != 0) {
        return false;
    }
    m_sourcePosition = bytes;
    return true;
}

} // namespace QZXAudio2
