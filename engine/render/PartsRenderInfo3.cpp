/*
 * Reads and writes the table of parts cut from one texture. Loading fetches the file's bytes,
 * checks the head and the size, then empties the table and reads one record per part; saving
 * writes the same layout back from memory. The table owns its parts through raw pointers, so a
 * pointer from Get or AddNew is valid only until the next Clear or successful load.
 */
#include "engine/render/PartsRenderInfo3.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZFileCtrlEX.h"

#include <cstring>
#include <memory>

namespace {

std::uint32_t ReadU32(const unsigned char* bytes) {
    QZLib::binary_istream in(bytes, 4);
    return QZLib::ReadLE<std::uint32_t>(in);
}

float ReadFloat(const unsigned char* bytes) {
    // The bits are copied with memcpy because reading an integer through a float pointer breaks
    // the aliasing rules.
    std::uint32_t bits = ReadU32(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteFloat(QZLib::binary_ostream<256>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    QZLib::WriteLE<std::uint32_t>(out, bits);
}

int RefuseParts(const char* name, const char* reason) {
    CQZSingleton<CQZLogManager>::GetInstance()->Write("Parts file %s refused: %s\n",
                                                      name != nullptr ? name : "", reason);
    return 0;
}

} // namespace

void CPartsInfo3::Read(QZLib::binary_istream& in, float textureWidth, float textureHeight,
                       std::uint8_t flipY) {
    // The whole record is claimed before any member is assigned, so a short stream throws and
    // leaves the part as it was.
    const unsigned char* record = in.Skip(kPartsRecordSize);
    float f[8];
    for (int i = 0; i < 8; ++i) {
        f[i] = ReadFloat(record + i * 4);
    }
    p0 = f[0];
    p1 = flipY != 0 ? -f[1] : f[1];
    p2 = f[2];
    p3 = flipY != 0 ? -f[3] : f[3];
    tu0 = f[4];
    tv0 = f[5];
    tu1 = f[6];
    tv1 = f[7];
    // Texels become texture coordinates: texel 64 on a 256 wide texture gives 0.25. Both sizes
    // must therefore be non-zero.
    u0 = tu0 / textureWidth;
    v0 = tv0 / textureHeight;
    u1 = tu1 / textureWidth;
    v1 = tv1 / textureHeight;
}

void CPartsInfo3::Write(QZLib::binary_ostream<256>& out) const {
    // The normalised coordinates are not written, since Read derives them again from the texel
    // values and the texture size.
    for (float value : {p0, p1, p2, p3, tu0, tv0, tu1, tv1}) {
        WriteFloat(out, value);
    }
}

CPartsRenderInfo3::~CPartsRenderInfo3() {
    Clear();
}

void CPartsRenderInfo3::Clear() {
    for (CPartsInfo3* part : m_parts) {
        delete part;
    }
    m_parts.clear();
}

CPartsInfo3* CPartsRenderInfo3::AddNew() {
    // The unique_ptr frees the part if push_back throws; ownership is given up only once the table
    // holds it.
    auto part = std::make_unique<CPartsInfo3>();
    m_parts.push_back(part.get());
    return part.release();
}

CPartsInfo3* CPartsRenderInfo3::Get(std::size_t index) const {
    return index < m_parts.size() ? m_parts[index] : nullptr;
}

int CPartsRenderInfo3::Load(const char* name, float textureWidth, float textureHeight,
                            std::uint8_t flipY) {
    CQZFile file;
    const unsigned char* bytes = file.LoadTemp(name);
    if (bytes == nullptr) {
        return 0;
    }
    return LoadFromMemory(bytes, file.GetSize(), textureWidth, textureHeight, flipY, name);
}

int CPartsRenderInfo3::LoadFromMemory(const unsigned char* bytes, std::size_t size,
                                      float textureWidth, float textureHeight, std::uint8_t flipY,
                                      const char* name, const char** reason) {
    auto Refuse = [reason](const char* file, const char* why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return RefuseParts(file, why);
    };
    // This must come first: the magic at 0 to 15, the version at 16 and the count at 20 all lie
    // inside these 24 bytes.
    if (bytes == nullptr || size < kPartsFileHeadSize) {
        return Refuse(name, "shorter than its 24-byte head");
    }
    if (std::memcmp(bytes, kPartsFileMagic, sizeof kPartsFileMagic) != 0) {
        return Refuse(name, "not a parts render-info file");
    }
    if (ReadU32(bytes + 16) != kPartsFileVersion) {
        return Refuse(name, "version is not 4");
    }
    std::uint32_t count = ReadU32(bytes + 20);
    // Three parts need 24 + 3 * 32 = 120 bytes, and extra bytes after them are accepted. The sum
    // is done in 64 bits because a count of 0x08000000 times 32 would wrap to 0 in 32 bits and
    // pass.
    if (kPartsFileHeadSize + std::uint64_t(kPartsRecordSize) * count > size) {
        return Refuse(name, "more parts than the file holds");
    }
    // Every check above returns before this point, so a file they refuse leaves the old parts in
    // place.
    Clear();
    try {
        QZLib::binary_istream in(bytes, static_cast<std::uint32_t>(size));
        in.Skip(kPartsFileHeadSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            AddNew()->Read(in, textureWidth, textureHeight, flipY);
        }
    } catch (const QZLib::read_error&) {
        return Refuse(name, "cut short");
    }
    return 1;
}

void CPartsRenderInfo3::SaveToMemory(QZLib::binary_ostream<256>& out) const {
    out.Write(kPartsFileMagic, sizeof kPartsFileMagic);
    QZLib::WriteLE<std::uint32_t>(out, kPartsFileVersion);
    QZLib::WriteLE<std::uint32_t>(out, static_cast<std::uint32_t>(m_parts.size()));
    for (const CPartsInfo3* part : m_parts) {
        part->Write(out);
    }
}

int CPartsRenderInfo3::Save(const char* path) const {
    QZLib::binary_ostream<256> bytes;
    SaveToMemory(bytes);
    // Only the file accessor's own error becomes a 0; the bytes are built beforehand, so no file
    // is opened until they are complete.
    try {
        CQZFileCtrlEX file;
        file.OpenSave(path);
        file.Write(bytes.GetData(), bytes.GetSize());
        file.Close();
    } catch (const CQZFileError&) {
        return 0;
    }
    return 1;
}
