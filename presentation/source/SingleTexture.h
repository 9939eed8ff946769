#pragma once
// A whole picture of the single-texture pool (a background, a character). Its rectangle is
// where it is drawn around its renderer's position; its texture rectangle is the part of the
// texture the image covers, as textures may be larger than their images.
//
// Record: the image name with its 0 byte, u32 format, the rectangle and the texture rectangle
// as four floats each (left, top, right, bottom).

#include "engine/file/BinaryStream.h"
#include "game/novel/NovelPorts.h"
#include "presentation/source/SourceTexture.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace RenderSource {

class CSingleTexture : public ISingleTexturePort {
public:
    // The fewest bytes a record takes: an empty name.
    static constexpr uint32_t kMinRecordSize = 1 + 4 + 32;

    // A record as read, before it is taken.
    struct Record {
        std::string name;
        uint32_t format = 0;
        D3DXVECTOR4 rect;
        D3DXVECTOR4 textureRect;
    };

    CSingleTexture() = default;
    CSingleTexture(const CSingleTexture&) = delete;
    CSingleTexture& operator=(const CSingleTexture&) = delete;
    ~CSingleTexture() override;

    // The texture goes and the name empties; the rectangles stay.
    virtual void Release();
    // origin: the rectangle's top left; null centres the image. False, with the source as it
    // was, when the image does not load.
    bool Load(std::string_view name, uint32_t format, const float* origin) override;
    // The rectangle starts where the file's first part is drawn from. False, with the source
    // as it was, when the image does not load or the parts file holds no part.
    bool LoadWithParts(std::string_view name, std::string_view partsFile, uint32_t format) override;
    virtual void Write(QZLib::binary_ostream<256>& out) const;
    // Throws read_error when the record is not all there.
    static Record ReadRecord(QZLib::binary_istream& in);
    // A loaded game's record: the image again by name (a missing one leaves the source
    // empty), then the saved rectangles over the computed ones.
    virtual void Restore(const Record& record);

    TextureHandle GetTexture() const { return m_texture; }
    const std::string& GetName() const { return m_name; }
    uint32_t GetFormat() const { return m_format; }
    const D3DXVECTOR4& GetRect() const { return m_rect; }
    const D3DXVECTOR4& GetTextureRect() const { return m_textureRect; }

private:
    // The new texture in place of the old, its rectangle placed by origin (or centred) and
    // its texture rectangle the image's share of the texture.
    void Take(TextureHandle texture, std::string_view name, uint32_t format, const float* origin);

    TextureHandle m_texture;
    std::string m_name;
    uint32_t m_format = 0;
    D3DXVECTOR4 m_rect;
    D3DXVECTOR4 m_textureRect;
};

} // namespace RenderSource
