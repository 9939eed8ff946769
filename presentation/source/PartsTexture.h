#pragma once
// A picture cut into numbered parts by a parts file (a character's patterns, buttons, choice
// frames), in the parts-texture pool.
//
// Record: u32 format, the image name and the parts file name, each with its 0 byte.

#include "engine/file/BinaryStream.h"
#include "engine/render/PartsRenderInfo3.h"
#include "game/novel/NovelPorts.h"
#include "presentation/source/SourceTexture.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace RenderSource {

class CPartsTexture : public IPartsTexturePort {
public:
    static constexpr uint32_t kMinRecordSize = 4 + 1 + 1;

    struct Record {
        uint32_t format = 0;
        std::string name;
        std::string partsFile;
    };

    CPartsTexture() = default;
    CPartsTexture(const CPartsTexture&) = delete;
    CPartsTexture& operator=(const CPartsTexture&) = delete;
    ~CPartsTexture() override;

    // The texture goes and the image name empties; the parts and their file name stay.
    virtual void Release();
    // False when the image does not load (the source as it was), or when the parts file is
    // missing, malformed or holds no part: then the source ends without a texture and without
    // an image name, so a save does not bring back a picture that was not showing.
    bool Load(std::string_view name, uint32_t format, std::string_view partsFile) override;
    virtual void Write(QZLib::binary_ostream<256>& out) const;
    static Record ReadRecord(QZLib::binary_istream& in);
    // Loaded again when both names are given; otherwise the source stays empty.
    virtual void Restore(const Record& record);

    TextureHandle GetTexture() const { return m_texture; }
    uint32_t GetFormat() const { return m_format; }
    const std::string& GetName() const { return m_name; }
    const CPartsRenderInfo3& GetParts() const { return m_parts; }
    const std::string& GetPartsFile() const { return m_partsFile; }

private:
    TextureHandle m_texture;
    uint32_t m_format = 0;
    std::string m_name;
    CPartsRenderInfo3 m_parts;
    std::string m_partsFile;
};

} // namespace RenderSource
