#pragma once
// Ogg Vorbis through libvorbisfile, as 16-bit little-endian PCM: decoded whole from an image
// in memory, or streamed from a disk file.

#include "engine/file/QZFile.h"
#include "engine/sound/SoundLoader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct OggVorbis_File;

namespace QZXAudio2 {

class OggLoader : public BaseSoundLoader {
public:
    OggLoader();
    ~OggLoader() override;

    bool Load(const char* name) override;
    bool OpenStream(const char* name) override;
    void Close() override;
    // Load's work on a file image already in memory; the image is not kept.
    bool LoadFromImage(const unsigned char* image, std::uint64_t size);

    // The decoder's callbacks over the image in memory.
    static std::size_t OggMemoryRead(void* dst, std::size_t size, std::size_t count, void* self);
    static int OggMemorySeek(void* self, std::int64_t offset, int origin);
    static int OggMemoryClose(void* self);
    static long OggMemoryTell(void* self);

protected:
    std::uint32_t ReadSource(BYTE* dst, std::uint32_t n, bool* ended) override;
    bool SeekSource(std::uint32_t bytes) override;
    std::uint32_t TellSource() override;
    bool WrapsAtSourceEnd() const override { return true; }

private:
    // Format and data size from the open decoder; false for what the engine cannot play.
    bool TakeStreamInfo();
    // Clears the decoder, if open, to a zeroed state.
    void ClearDecoder();

    std::unique_ptr<OggVorbis_File> m_decoder;
    bool m_decoderOpen = false;
    const unsigned char* m_image = nullptr;
    std::uint64_t m_imageSize = 0;
    std::uint64_t m_imagePosition = 0;
    std::unique_ptr<CQZFile> m_file;
};

} // namespace QZXAudio2
