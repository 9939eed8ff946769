#pragma once
// A render target of the render-buffer pool, into which the render process draws a layer
// that a renderer then shows as a picture. Its texture lives in the default pool: after a
// lost device it comes back empty.
//
// Record: u32 format, u32 width, u32 height, the rectangle and the texture rectangle as four
// floats each.

#include "engine/file/BinaryStream.h"
#include "platform/d3d9/D3D9.h"
#include "presentation/source/SourceTexture.h"

#include <cstdint>

namespace RenderSource {

class CRenderBuffer {
public:
    static constexpr uint32_t kMinRecordSize = 12 + 32;
    // The largest texture side the graphics layer makes.
    static constexpr int kMaxSide = 8192;

    struct Record {
        uint32_t format = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        D3DXVECTOR4 rect;
        D3DXVECTOR4 textureRect;
    };

    CRenderBuffer() = default;
    CRenderBuffer(const CRenderBuffer&) = delete;
    CRenderBuffer& operator=(const CRenderBuffer&) = delete;
    virtual ~CRenderBuffer();

    virtual void Release();
    // False when the target cannot be made, the buffer as it was; a side outside 1 to
    // kMaxSide is refused with one log line.
    virtual bool Create(uint32_t format, int width, int height, const float* origin);
    // Render target `index` of the device; fails without a texture.
    virtual HRESULT SetAsRenderTarget(DWORD index = 0);
    virtual void Write(QZLib::binary_ostream<256>& out) const;
    static Record ReadRecord(QZLib::binary_istream& in);
    // Made again at the saved size (a buffer never made stays empty), then the saved
    // rectangles.
    virtual void Restore(const Record& record);

    TextureHandle GetTexture() const { return m_texture; }
    uint32_t GetFormat() const { return m_format; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const D3DXVECTOR4& GetRect() const { return m_rect; }
    const D3DXVECTOR4& GetTextureRect() const { return m_textureRect; }

private:
    TextureHandle m_texture;
    uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
    D3DXVECTOR4 m_rect;
    D3DXVECTOR4 m_textureRect;
};

} // namespace RenderSource
