/*
 * Decodes Ogg Vorbis to 16-bit PCM with one decoder fed from either a memory image or a stdio
 * stream. Both paths open the decoder and let TakeStreamInfo set the format and data size before
 * any sample is read. LoadFromImage then decodes everything through ReadSource and drops the
 * decoder, while OpenStream leaves it open for later reads, seeks and position queries. Positions
 * are byte offsets outside the decoder and sample frames inside it, converted by nBlockAlign.
 * m_decoderOpen records whether the decoder may be used and needs ov_clear.
 */
#include "engine/sound/OggLoader.h"

#include "platform/win32/Process.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace QZXAudio2 {

namespace {

// "QZXAudio2::OggLoader::Load :ファイル読み込み失敗" in code page 932.
constexpr char kFileReadFailed[] = "QZXAudio2::OggLoader::Load :"
                                   "\x83\x74\x83\x40\x83\x43\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82"
                                   "\xDD\x8E\xB8\x94\x73";

constexpr int kMaxChannels = 8;

// The stdio stream stays the CQZFile's, closed once by it whether the decoder opens or not.
std::size_t StdioRead(void* dst, std::size_t size, std::size_t count, void* file) {
    return std::fread(dst, size, count, static_cast<std::FILE*>(file));
}
int StdioSeek(void* file, ogg_int64_t offset, int origin) {
    return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), origin);
}
long StdioTell(void* file) {
    return static_cast<long>(ftello(static_cast<std::FILE*>(file)));
}

const ov_callbacks kStdioCallbacks = {&StdioRead, &StdioSeek, nullptr, &StdioTell};

} // namespace

OggLoader::OggLoader() : m_decoder(std::make_unique<OggVorbis_File>()) {
    std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
}

OggLoader::~OggLoader() {
    Close();
}

std::size_t OggLoader::OggMemoryRead(void* dst, std::size_t size, std::size_t count, void* self) {
    auto* loader = static_cast<OggLoader*>(self);
    // The size test also protects the division below.
    if (size == 0 || count == 0 || loader->m_imagePosition >= loader->m_imageSize) {
        return 0;
    }
    std::uint64_t left = loader->m_imageSize - loader->m_imagePosition;
    // Only whole elements are copied: with 10 bytes left and size 4, a request for 5 yields 2
    // elements and moves the position by 8.
    std::uint64_t elements = std::min<std::uint64_t>(count, left / size);
    std::uint64_t bytes = elements * size;
    std::memcpy(dst, loader->m_image + loader->m_imagePosition, bytes);
    loader->m_imagePosition += bytes;
    return static_cast<std::size_t>(elements);
}

int OggLoader::OggMemorySeek(void* self, std::int64_t offset, int origin) {
    auto* loader = static_cast<OggLoader*>(self);
    std::int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(loader->m_imagePosition);
        break;
    case SEEK_END:
        base = static_cast<std::int64_t>(loader->m_imageSize);
        break;
    default:
        return -1;
    }
    // The target may be anywhere from 0 to the image size, the end included. From position 90 of
    // 100, +10 is accepted and +11 refused; a refusal leaves the position unchanged.
    if ((offset < 0 && -offset > base) ||
        (offset > 0 && offset > static_cast<std::int64_t>(loader->m_imageSize) - base)) {
        return -1;
    }
    loader->m_imagePosition = static_cast<std::uint64_t>(base + offset);
    return 0;
}

int OggLoader::OggMemoryClose(void*) {
    // The image belongs to the shared scratch buffer of CQZFile::LoadTemp: nothing to free.
    return 0;
}

long OggLoader::OggMemoryTell(void* self) {
    return static_cast<long>(static_cast<OggLoader*>(self)->m_imagePosition);
}

void OggLoader::ClearDecoder() {
    // After a failed open the flag is still false, and ov_clear is not called: libvorbisfile has
    // already cleaned up by itself.
    if (m_decoderOpen) {
        ov_clear(m_decoder.get());
        m_decoderOpen = false;
    }
    std::memset(m_decoder.get(), 0, sizeof(OggVorbis_File));
}

void OggLoader::Close() {
    // The decoder goes before the file, since in streaming it holds that file's stdio stream.
    ClearDecoder();
    ResetSound();
    m_image = nullptr;
    m_imageSize = 0;
    m_imagePosition = 0;
    m_file.reset();
}

bool OggLoader::TakeStreamInfo() {
    // Link -1 asks for the current logical stream, and in ov_time_total below for the whole
    // physical one.
    vorbis_info* info = ov_info(m_decoder.get(), -1);
    if (info == nullptr || info->channels < 1 || info->channels > kMaxChannels ||
        info->rate < static_cast<long>(XAUDIO2_MIN_SAMPLE_RATE) ||
        info->rate > static_cast<long>(XAUDIO2_MAX_SAMPLE_RATE)) {
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(info->channels);
    format.nSamplesPerSec = static_cast<DWORD>(info->rate);
    format.wBitsPerSample = 16;
    // Two bytes per sample: stereo at 44100 Hz gives 4 bytes per frame and 176400 per second.
    format.nBlockAlign = static_cast<WORD>(2 * info->channels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;
    // An unseekable or broken stream answers a negative time.
    double seconds = ov_time_total(m_decoder.get(), -1);
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return false;
    }
    m_format = format;
    // Capped while still a double, before it is narrowed to 32 bits. At 176400 bytes per second,
    // 2.5 seconds come to 441000 bytes if the cap allows it.
    double bytes = std::min(seconds * format.nAvgBytesPerSec, static_cast<double>(kMaxStreamBytes));
    SetDataSize(static_cast<std::uint32_t>(bytes));
    return true;
}

bool OggLoader::Load(const char* name) {
    Close();
    const unsigned char* image = ReadSoundImage(&m_file, name, kFileReadFailed);
    // The file's size is asked for only once an image was read.
    return image != nullptr && LoadFromImage(image, m_file->GetSize());
}

bool OggLoader::LoadFromImage(const unsigned char* image, std::uint64_t size) {
    // Close would also reset m_file, through which Load has just obtained this image, so only the
    // decoder and the sound are cleared here.
    ClearDecoder();
    ResetSound();
    m_image = image;
    m_imageSize = image != nullptr ? size : 0;
    m_imagePosition = 0;
    const ov_callbacks memory = {&OggMemoryRead, &OggMemorySeek, &OggMemoryClose, &OggMemoryTell};
    if (ov_open_callbacks(this, m_decoder.get(), nullptr, 0, memory) < 0) {
        Close();
        return false;
    }
    m_decoderOpen = true;
    // TakeStreamInfo sets m_dataSize, so it has to run before the size is compared. A sound
    // decoded whole has its own limit, apart from the cap on streams.
    if (!TakeStreamInfo() || m_dataSize > kMaxMemoryBytes) {
        Close();
        return false;
    }
    BYTE* pcm = AllocatePcm();
    if (pcm == nullptr) {
        Close();
        return false;
    }
    bool ended = false;
    std::uint32_t decoded = 0;
    // ReadSource returns fewer bytes than asked only with ended set, so the loop cannot spin
    // without progress.
    while (decoded < m_dataSize && !ended) {
        decoded += ReadSource(pcm + decoded, m_dataSize - decoded, &ended);
    }
    // The image is only lent until the next LoadTemp; the decoder must not outlive it.
    ClearDecoder();
    m_image = nullptr;
    m_imageSize = 0;
    m_streaming = 0;
    return true;
}

bool OggLoader::OpenStream(const char* name) {
    Close();
    m_file = std::make_unique<CQZFile>();
    // CQZFile::OpenStream answers false on success.
    if (m_file->OpenStream(name)) {
        m_file.reset();
        return false;
    }
    // The decoder's data source here is the stdio stream itself, not the loader, so m_file must
    // stay open as long as the decoder does.
    if (ov_open_callbacks(m_file->GetStream(), m_decoder.get(), nullptr, 0, kStdioCallbacks) < 0) {
        Close();
        return false;
    }
    m_decoderOpen = true;
    if (!TakeStreamInfo()) {
        Close();
        return false;
    }
    ResetStreamState();
    return true;
}

std::uint32_t OggLoader::ReadSource(BYTE* dst, std::uint32_t n, bool* ended) {
    if (!m_decoderOpen) {
        *ended = true;
        return 0;
    }
    std::uint32_t got = 0;
    while (got < n) {
        int section = 0;
        // ov_read takes its length as an int, and usually returns far less than asked, hence the
        // loop.
        int ask = static_cast<int>(std::min<std::uint32_t>(n - got, INT_MAX));
        long read =
            ov_read(m_decoder.get(), reinterpret_cast<char*>(dst + got), ask, 0, 2, 1, &section);
        if (read <= 0) {
            // The end of the stream, or an error: what is there is what there is.
            *ended = true;
            break;
        }
        // A chained stream may change its format; the buffer cannot.
        vorbis_info* info = ov_info(m_decoder.get(), section);
        // Tested before got grows: samples in another format are already in dst, but they are not
        // counted in the result.
        if (info == nullptr || info->channels != m_format.nChannels ||
            info->rate != static_cast<long>(m_format.nSamplesPerSec)) {
            *ended = true;
            break;
        }
        got += static_cast<std::uint32_t>(read);
    }
    return got;
}

bool OggLoader::SeekSource(std::uint32_t bytes) {
    if (!m_decoderOpen || m_format.nBlockAlign == 0) {
        return false;
    }
    // Rounds down to a whole frame: byte 10 at 4 bytes per frame seeks to frame 2.
    return ov_pcm_seek(m_decoder.get(), bytes / m_format.nBlockAlign) == 0;
}

std::uint32_t OggLoader::TellSource() {
    if (!m_decoderOpen) {
        return m_position;
    }
    ogg_int64_t frame = ov_pcm_tell(m_decoder.get());
    // A negative answer is an error, so the last known position stands in for it.
    if (frame < 0) {
        return m_position;
    }
    // Widened before multiplying: frame 1200000000 at 4 bytes is 4800000000, which 32 bits cannot
    // hold, so the result is capped instead of wrapping.
    std::uint64_t bytes = static_cast<std::uint64_t>(frame) * m_format.nBlockAlign;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

} // namespace QZXAudio2
