#pragma once
// The parts table of a parts texture: for each part the rectangle it is drawn in and the texel
// rectangle it takes from the image, read from a parts render-info file. The file is outside
// input: it is checked whole before the table changes.

#include "engine/file/BinaryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// "PARSTRENDERINFO_" (so spelled), the version 4, the part count, then eight floats a part.
constexpr char kPartsFileMagic[16] = {'P', 'A', 'R', 'S', 'T', 'R', 'E', 'N',
                                      'D', 'E', 'R', 'I', 'N', 'F', 'O', '_'};
constexpr std::uint32_t kPartsFileVersion = 4;
constexpr std::size_t kPartsFileHeadSize = 24;
constexpr std::size_t kPartsRecordSize = 32;

class CPartsInfo3 {
public:
    CPartsInfo3() = default;
    virtual ~CPartsInfo3() = default;

    // The next 32 bytes: the drawing rectangle (p1 and p3 negated with flipY), the texel
    // rectangle, and that rectangle over the texture's size. Throws read_error when they are
    // not there.
    virtual void Read(QZLib::binary_istream& in, float textureWidth, float textureHeight,
                      std::uint8_t flipY);
    // The eight stored values as one record.
    virtual void Write(QZLib::binary_ostream<256>& out) const;

    float p0 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
    float tu0 = 0.0f;
    float tv0 = 0.0f;
    float tu1 = 0.0f;
    float tv1 = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

class CPartsRenderInfo3 {
public:
    CPartsRenderInfo3() = default;
    CPartsRenderInfo3(const CPartsRenderInfo3&) = delete;
    CPartsRenderInfo3& operator=(const CPartsRenderInfo3&) = delete;
    virtual ~CPartsRenderInfo3();

    virtual void Clear();
    // A part with every value 0, appended.
    virtual CPartsInfo3* AddNew();
    // Null past the end.
    virtual CPartsInfo3* Get(std::size_t index) const;
    // 1, or 0 with one log line and the table unchanged when the file is missing or malformed.
    virtual int Load(const char* name, float textureWidth, float textureHeight,
                     std::uint8_t flipY);
    // A host path; 0 when the file accessor fails.
    virtual int Save(const char* path) const;

    // Load's reader over bytes in memory; name goes into the log line, and the reason of a
    // refusal to *reason when given.
    int LoadFromMemory(const unsigned char* bytes, std::size_t size, float textureWidth,
                       float textureHeight, std::uint8_t flipY, const char* name,
                       const char** reason = nullptr);
    // The file's bytes.
    void SaveToMemory(QZLib::binary_ostream<256>& out) const;

    std::size_t GetCount() const { return m_parts.size(); }

private:
    std::vector<CPartsInfo3*> m_parts;
};
