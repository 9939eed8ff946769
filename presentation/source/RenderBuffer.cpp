/*
 * Makes a drawable texture of a given size, binds it as a render target and records its size and
 * rectangles for a save. Create replaces the texture only once the new one exists. Restore goes
 * through Create and then puts the saved rectangles over the computed ones; the drawn content
 * itself is not kept.
 */
#include "presentation/source/RenderBuffer.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZDefoTexture.h"

namespace RenderSource {

CRenderBuffer::~CRenderBuffer() {
    CRenderBuffer::Release();
}

void CRenderBuffer::Release() {
    RemoveTexture(m_texture);
}

bool CRenderBuffer::Create(uint32_t format, int width, int height, const float* origin) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write(
            "Render buffer of %dx%d refused: each side must be 1 to %d\n", width, height, kMaxSide);
        return false;
    }
    TextureHandle texture;
    if (CreateTexture(&texture, D3DFORMAT(format), UINT(width), UINT(height), 1) == 0) {
        return false;
    }
    Release();
    m_texture = texture;
    // A null origin centres the rectangle: 1280x720 gives (-640, -360, 640, 360).
    m_rect = PlaceRect(origin, float(width), float(height));
    FitTextureRect(m_textureRect, SizeOf(texture));
    m_width = width;
    m_height = height;
    m_format = format;
    return true;
}

HRESULT CRenderBuffer::SetAsRenderTarget(DWORD index) {
    CQZDefoTexture* texture = g_TextureManager.Get(m_texture);
    return texture != nullptr ? texture->SetAsRenderTarget(index) : D3DERR_INVALIDCALL;
}

void CRenderBuffer::Write(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteLE(out, m_format);
    QZLib::WriteLE(out, uint32_t(m_width));
    QZLib::WriteLE(out, uint32_t(m_height));
    WriteRect(out, m_rect);
    WriteRect(out, m_textureRect);
}

CRenderBuffer::Record CRenderBuffer::ReadRecord(QZLib::binary_istream& in) {
    Record record;
    record.format = QZLib::ReadLE<uint32_t>(in);
    record.width = QZLib::ReadLE<uint32_t>(in);
    record.height = QZLib::ReadLE<uint32_t>(in);
    record.rect = ReadRect(in);
    record.textureRect = ReadRect(in);
    return record;
}

void CRenderBuffer::Restore(const Record& record) {
    // A 0x0 record comes from a buffer never made and is skipped, so Create logs no refusal for
    // it; a record with just one side 0 does reach Create and is refused there.
    if (record.width != 0 || record.height != 0) {
        Create(record.format, int(record.width), int(record.height), nullptr);
    }
    m_rect = record.rect;
    m_textureRect = record.textureRect;
}

} // namespace RenderSource
