#pragma once
// WAVE files: 8- or 16-bit PCM, parsed with the RIFF reader, whole from memory or streamed
// from the disk file's data chunk.

#include "engine/file/QZFile.h"
#include "engine/sound/RiffReader.h"
#include "engine/sound/SoundLoader.h"

#include <memory>

namespace QZXAudio2 {

class WaveLoader : public BaseSoundLoader {
public:
    WaveLoader() = default;
    ~WaveLoader() override;

    bool Load(const char* name) override;
    bool OpenStream(const char* name) override;
    void Close() override;
    // Load's work on a file image already in memory; the image is not kept.
    bool LoadFromImage(const unsigned char* image, std::uint64_t size);

    // The "WAVE" form, its "fmt " chunk (the first 18 bytes kept, PCM only) and the "data"
    // chunk after it. Sets the format, the data size and the first sample byte's offset.
    virtual bool LoadCommonProc(RiffSource& source);

    std::uint32_t GetFmtChunkSize() const { return m_fmtChunkSize; }
    std::uint64_t GetDataOffset() const { return m_dataOffset; }

protected:
    std::uint32_t ReadSource(BYTE* dst, std::uint32_t n, bool* ended) override;
    bool SeekSource(std::uint32_t bytes) override;
    std::uint32_t TellSource() override { return m_sourcePosition; }
    bool WrapsAtSourceEnd() const override { return false; }

private:
    std::uint32_t m_fmtChunkSize = 0;
    std::uint64_t m_dataOffset = 0;
    // Bytes of PCM between the first sample byte and the stream's position.
    std::uint32_t m_sourcePosition = 0;
    std::unique_ptr<CQZFile> m_file;
};

} // namespace QZXAudio2
