#pragma once
// Sound loaders: a WAVE or Ogg Vorbis file as PCM, decoded whole into memory (effects, voice
// lines) or read piece by piece from a disk file (music) with the loop rules of streamed
// playback. Positions, loop points and sizes are bytes of PCM, always whole frames.

#include "engine/file/QZFile.h"
#include "platform/xaudio2/XAudio2.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QZXAudio2 {

// The repeats for n plays in all: 255 (without end) for 0 or less, else n - 1 up to 254.
constexpr std::uint32_t RepeatsForPlays(int plays) {
    if (plays <= 0) {
        return 255;
    }
    return plays - 1 < 254 ? static_cast<std::uint32_t>(plays - 1) : 254;
}

class ISoundLoader {
public:
    // ReadStream's answers.
    static constexpr int kMore = 0;
    static constexpr int kEnd = 1;
    static constexpr int kNotStreaming = 2;
    // The loop count that never runs out.
    static constexpr std::uint32_t kEndless = 255;

    virtual ~ISoundLoader() = default;
    // The whole sound into memory, from the archives or the disk.
    virtual bool Load(const char* name) = 0;
    virtual const BYTE* GetData() const = 0;
    virtual std::uint32_t GetDataSize() const = 0;
    // Rounded to the nearest millisecond; -1 without a format.
    virtual int BytesToMs(std::uint32_t bytes) const = 0;
    // Rounded down to whole frames; negative for a negative time.
    virtual int MsToBytes(int ms) const = 0;
    virtual int GetLengthMs() const = 0;
    virtual const WAVEFORMATEX& GetFormat() const = 0;
    // Refused when not streaming or past the loop end.
    virtual bool Seek(std::uint32_t bytes) = 0;
    // Refused past the data; a refused point keeps its value.
    virtual bool SetLoopStart(int ms) = 0;
    // 0 is the end of the data.
    virtual bool SetLoopEnd(int ms) = 0;
    // A disk file for streaming, never an archive entry. Position 0, loop 0 to the end, no
    // repeats.
    virtual bool OpenStream(const char* name) = 0;
    // Up to *length bytes (whole frames) into buffer; *length becomes the bytes delivered.
    // kMore, kEnd (the sound ended in this read) or kNotStreaming.
    virtual int ReadStream(BYTE* buffer, std::uint32_t* length) = 0;
    virtual bool IsStreaming() const = 0;
    // n plays in all; 0 or less repeats without end; at most 255 plays.
    virtual void SetLoopCount(int n) = 0;
};

class BaseSoundLoader : public ISoundLoader {
public:
    // The most PCM a whole-file load decodes into memory.
    static constexpr std::uint32_t kMaxMemoryBytes = 256u * 1024u * 1024u;
    // Sizes stay within int, so the millisecond conversions cannot overflow.
    static constexpr std::uint32_t kMaxStreamBytes = 0x7FFFFFFFu;

    BaseSoundLoader() = default;
    BaseSoundLoader(const BaseSoundLoader&) = delete;
    BaseSoundLoader& operator=(const BaseSoundLoader&) = delete;
    ~BaseSoundLoader() override = default;

    const BYTE* GetData() const override { return m_pcm.get(); }
    std::uint32_t GetDataSize() const override { return m_dataSize; }
    int BytesToMs(std::uint32_t bytes) const override;
    int MsToBytes(int ms) const override;
    int GetLengthMs() const override;
    const WAVEFORMATEX& GetFormat() const override { return m_format; }
    bool Seek(std::uint32_t bytes) override;
    bool SetLoopStart(int ms) override;
    bool SetLoopEnd(int ms) override;
    int ReadStream(BYTE* buffer, std::uint32_t* length) override;
    bool IsStreaming() const override { return m_streaming != 0; }
    void SetLoopCount(int n) override;

    // Cut to whole frames (and to kMaxStreamBytes).
    virtual void SetDataSize(std::uint32_t bytes);
    // One repeat fewer, unless none are left or they never run out; the count after.
    virtual std::uint32_t DecrementLoopCount();
    // Frees what the loader holds and forgets the sound.
    virtual void Close() = 0;

    std::uint32_t GetPosition() const { return m_position; }
    std::uint32_t GetLoopStart() const { return m_loopStart; }
    std::uint32_t GetLoopEnd() const { return m_loopEnd; }
    std::uint32_t GetLoopCount() const { return m_loopCount; }

protected:
    // The stream's source at the loader's position: up to n bytes into dst, fewer only where
    // the source ends (*ended is then set).
    virtual std::uint32_t ReadSource(BYTE* dst, std::uint32_t n, bool* ended) = 0;
    virtual bool SeekSource(std::uint32_t bytes) = 0;
    // The source's position after a read, in bytes of PCM.
    virtual std::uint32_t TellSource() = 0;
    // A decoder that meets the end of its stream before the loop end wraps to the loop start
    // while repeats are left; a file's short read ends the sound.
    virtual bool WrapsAtSourceEnd() const = 0;

    // After OpenStream: from the start, looping over the whole sound, no repeats.
    void ResetStreamState();
    // Forgets the format, sizes and PCM.
    void ResetSound();
    // A zero-filled PCM buffer of the data size; null when it cannot be had.
    BYTE* AllocatePcm();

    std::uint32_t m_dataSize = 0;
    WAVEFORMATEX m_format{};
    std::uint32_t m_position = 0;
    std::uint32_t m_loopStart = 0;
    std::uint32_t m_loopEnd = 0;
    std::uint32_t m_streaming = 0;
    std::uint32_t m_loopCount = 0;

private:
    std::uint32_t FrameFloor(std::uint32_t bytes) const;
    int ReadBeforeLoopEnd(BYTE* buffer, std::uint32_t want, std::uint32_t* length);
    int ReadAcrossLoopEnd(BYTE* buffer, std::uint32_t want, std::uint32_t* length);

    std::unique_ptr<BYTE[]> m_pcm;
};

// A whole-file load's first step: the file into file's shared scratch buffer (archives or
// disk), or null after failure went to the debugger output.
const unsigned char* ReadSoundImage(std::unique_ptr<CQZFile>* file, const char* name,
                                    const char* failure);

// The loader for the name's extension ("wav", "WAV", "ogg", "OGG", nothing else), or null.
ISoundLoader* CreateSoundLoader(const std::string& name);

} // namespace QZXAudio2
