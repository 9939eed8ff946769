#pragma once
// A small RIFF reader in place of mmio, over bytes in memory or a stdio stream. It searches as
// mmio's descend does: the first top-level "RIFF" chunk of a form type, then chunks forward
// from a position inside it. A declared size never takes the reader past the parent chunk or
// the end of the data; odd sizes are followed by a pad byte.

#include <cstdint>
#include <cstdio>

namespace QZXAudio2 {

constexpr std::uint32_t MakeFourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

class RiffSource {
public:
    virtual ~RiffSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly n bytes at offset, or false.
    virtual bool ReadAt(std::uint64_t offset, void* dst, std::uint32_t n) = 0;
};

class MemoryRiffSource : public RiffSource {
public:
    MemoryRiffSource(const unsigned char* data, std::uint64_t size) : m_data(data), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* dst, std::uint32_t n) override;

private:
    const unsigned char* m_data;
    std::uint64_t m_size;
};

// Moves the stream's position; the caller sets it where it wants it afterwards.
class StdioRiffSource : public RiffSource {
public:
    explicit StdioRiffSource(std::FILE* file);
    std::uint64_t Size() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* dst, std::uint32_t n) override;

private:
    std::FILE* m_file;
    std::uint64_t m_size = 0;
};

struct RiffChunk {
    std::uint32_t id = 0;
    std::uint32_t declaredSize = 0;
    std::uint64_t dataOffset =
        0;                  // the first byte after the header (after the form type of a RIFF chunk)
    std::uint64_t size = 0; // the bytes of data there are, at most the declared size
    std::uint64_t end = 0;  // where the next chunk starts, pad byte included
};

// The first top-level "RIFF" chunk whose form type is form.
bool FindRiffForm(RiffSource& source, std::uint32_t form, RiffChunk* out);
// The first chunk named id that starts at or after from, inside parent.
bool FindChunk(RiffSource& source, const RiffChunk& parent, std::uint64_t from, std::uint32_t id,
               RiffChunk* out);

} // namespace QZXAudio2
