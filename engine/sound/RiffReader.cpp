/*
 * Finds chunks in RIFF data through RiffSource, so the same search serves memory and files.
 * FindRiffForm picks the top-level chunk that FindChunk then searches as its parent; both hop from
 * header to header with ReadChunk, which cuts sizes to the room there is. A failed read ends a
 * search as not found.
 */
#include "engine/sound/RiffReader.h"

#include <algorithm>
#include <cstring>

namespace QZXAudio2 {

namespace {

constexpr std::uint32_t kRiff = MakeFourCC("RIFF");

// Built byte by byte, so neither alignment nor the host's byte order matters, and the result
// compares directly with MakeFourCC, which also puts the first character lowest.
std::uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The chunk whose header is at offset, inside [offset, limit).
bool ReadChunk(RiffSource& source, std::uint64_t offset, std::uint64_t limit, RiffChunk* out) {
    if (offset > limit || limit - offset < 8) {
        return false;
    }
    unsigned char header[8];
    if (!source.ReadAt(offset, header, sizeof header)) {
        return false;
    }
    out->id = ReadLE32(header);
    out->declaredSize = ReadLE32(header + 4);
    out->dataOffset = offset + 8;
    std::uint64_t room = limit - out->dataOffset;
    out->size = std::min<std::uint64_t>(out->declaredSize, room);
    // Widened first, since an odd 0xFFFFFFFF plus its pad byte would wrap to 0 in 32 bits. A
    // declared 5 with 20 bytes of room gives size 5 and an end 6 past dataOffset; with 3 bytes of
    // room both are 3.
    std::uint64_t padded = static_cast<std::uint64_t>(out->declaredSize) + (out->declaredSize & 1u);
    out->end = out->dataOffset + std::min(padded, room);
    return true;
}

} // namespace

bool MemoryRiffSource::ReadAt(std::uint64_t offset, void* dst, std::uint32_t n) {
    if (offset > m_size || m_size - offset < n) {
        return false;
    }
    if (n != 0) {
        std::memcpy(dst, m_data + offset, n);
    }
    return true;
}

StdioRiffSource::StdioRiffSource(std::FILE* file) : m_file(file) {
    if (m_file != nullptr && fseeko(m_file, 0, SEEK_END) == 0) {
        off_t end = ftello(m_file);
        m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
}

bool StdioRiffSource::ReadAt(std::uint64_t offset, void* dst, std::uint32_t n) {
    if (m_file == nullptr || offset > m_size || m_size - offset < n) {
        return false;
    }
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(dst, 1, n, m_file) == n;
}

bool FindRiffForm(RiffSource& source, std::uint32_t form, RiffChunk* out) {
    const std::uint64_t size = source.Size();
    std::uint64_t offset = 0;
    RiffChunk chunk;
    while (ReadChunk(source, offset, size, &chunk)) {
        if (chunk.id == kRiff && chunk.size >= 4) {
            unsigned char type[4];
            if (!source.ReadAt(chunk.dataOffset, type, sizeof type)) {
                return false;
            }
            if (ReadLE32(type) == form) {
                // Steps over the form type, so the parent's data starts at its first inner chunk:
                // a size of 36 at offset 8 becomes 32 at 12.
                chunk.dataOffset += 4;
                chunk.size -= 4;
                *out = chunk;
                return true;
            }
        }
        if (chunk.end <= offset) {
            break;
        }
        offset = chunk.end;
    }
    return false;
}

bool FindChunk(RiffSource& source, const RiffChunk& parent, std::uint64_t from, std::uint32_t id,
               RiffChunk* out) {
    const std::uint64_t limit = parent.dataOffset + parent.size;
    // A caller goes on to a later chunk by passing the last one's end; from a position between
    // chunk starts, data would be taken for a header.
    std::uint64_t offset = std::max(from, parent.dataOffset);
    RiffChunk chunk;
    while (ReadChunk(source, offset, limit, &chunk)) {
        if (chunk.id == id) {
            *out = chunk;
            return true;
        }
        if (chunk.end <= offset) {
            break;
        }
        offset = chunk.end;
    }
    return false;
}

} // namespace QZXAudio2
