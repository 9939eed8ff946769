/*
 * Loads a whole picture, works out where it is drawn and how much of its texture it covers, and
 * saves and restores that by image name. Load and LoadWithParts differ in where the origin comes
 * from; both make the texture in a local handle and hand it to Take, which drops the old one. A
 * failed load therefore leaves the source as it was.
 */
#include "presentation/source/SingleTexture.h"

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/PartsRenderInfo3.h"

namespace RenderSource {

CSingleTexture::~CSingleTexture() {
    CSingleTexture::Release();
}

void CSingleTexture::Release() {
    RemoveTexture(m_texture);
    m_name.clear();
}

void CSingleTexture::Take(TextureHandle texture, std::string_view name, uint32_t format,
                          const float* origin) {
    Release();
    m_texture = texture;
    const TextureSize size = SizeOf(texture);
    m_rect = PlaceRect(origin, size.width, size.height);
    FitTextureRect(m_textureRect, size);
    m_name.assign(name);
    m_format = format;
}

bool CSingleTexture::Load(std::string_view name, uint32_t format, const float* origin) {
    TextureHandle texture;
    if (CreateTextureFromFile(&texture, std::string(name).c_str(), D3DFORMAT(format)) == 0) {
        return false;
    }
    Take(texture, name, format, origin);
    return true;
}

bool CSingleTexture::LoadWithParts(std::string_view name, std::string_view partsFile,
                                   uint32_t format) {
    TextureHandle texture;
    if (CreateTextureFromFile(&texture, std::string(name).c_str(), D3DFORMAT(format)) == 0) {
        return false;
    }
    const TextureSize size = SizeOf(texture);
    CPartsRenderInfo3 parts;
    if (parts.Load(std::string(partsFile).c_str(), size.realWidth, size.realHeight, 0) == 0 ||
        parts.GetCount() == 0) {
        // No member holds the new texture yet, so it has to be removed here or it would stay in
        // the manager.
        RemoveTexture(texture);
        return false;
    }
    // Part 0 exists, since a count of 0 has returned above.
    const CPartsInfo3& first = *parts.Get(0);
    const float origin[2] = {first.p0, first.p1};
    Take(texture, name, format, origin);
    return true;
}

void CSingleTexture::Write(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteCString(out, m_name);
    QZLib::WriteLE(out, m_format);
    WriteRect(out, m_rect);
    WriteRect(out, m_textureRect);
}

CSingleTexture::Record CSingleTexture::ReadRecord(QZLib::binary_istream& in) {
    Record record;
    QZLib::ReadCString(record.name, in);
    record.format = QZLib::ReadLE<uint32_t>(in);
    record.rect = ReadRect(in);
    record.textureRect = ReadRect(in);
    return record;
}

void CSingleTexture::Restore(const Record& record) {
    if (record.name.empty()) {
        Release();
    } else {
        Load(record.name, record.format, nullptr);
    }
    // Load was given no origin and centred the rectangle, which would move a picture placed by an
    // origin or a parts file; the saved rectangles undo that.
    m_rect = record.rect;
    m_textureRect = record.textureRect;
}

} // namespace RenderSource
