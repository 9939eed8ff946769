/*
 * Pairs an image with the parts file that cuts it up, and saves and restores the two by name. Load
 * makes the new texture in a local handle before it releases the old one, and Restore sends a
 * saved record through Load again, so a record holds names and a format but no pixels.
 */
#include "presentation/source/PartsTexture.h"

#include "engine/graphics/QZDefoTexture.h"

namespace RenderSource {

CPartsTexture::~CPartsTexture() {
    CPartsTexture::Release();
}

void CPartsTexture::Release() {
    RemoveTexture(m_texture);
    m_name.clear();
}

bool CPartsTexture::Load(std::string_view name, uint32_t format, std::string_view partsFile) {
    TextureHandle texture;
    if (CreateTextureFromFile(&texture, std::string(name).c_str(), D3DFORMAT(format)) == 0) {
        return false;
    }
    Release();
    m_texture = texture;
    m_format = format;
    m_name.assign(name);
    const TextureSize size = SizeOf(texture);
    // A table without parts has nothing to show either.
    if (m_parts.Load(std::string(partsFile).c_str(), size.realWidth, size.realHeight, 0) == 0 ||
        m_parts.GetCount() == 0) {
        // The old picture went at the Release above, so this failure cannot fall back to it; the
        // empty name makes Restore skip a record saved now.
        Release();
        return false;
    }
    m_partsFile.assign(partsFile);
    return true;
}

void CPartsTexture::Write(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteLE(out, m_format);
    QZLib::WriteCString(out, m_name);
    QZLib::WriteCString(out, m_partsFile);
}

CPartsTexture::Record CPartsTexture::ReadRecord(QZLib::binary_istream& in) {
    Record record;
    record.format = QZLib::ReadLE<uint32_t>(in);
    QZLib::ReadCString(record.name, in);
    QZLib::ReadCString(record.partsFile, in);
    return record;
}

void CPartsTexture::Restore(const Record& record) {
    if (!record.name.empty() && !record.partsFile.empty()) {
        Load(record.name, record.format, record.partsFile);
    }
}

} // namespace RenderSource
