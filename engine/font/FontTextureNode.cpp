/*
 * Keeps one glyph's texture, code and placement. CreateTexture supplies the square surface, and
 * Upload writes a bitmap into it, then records the code and derives both the drawing rectangle and
 * the texture coordinates from the same origin and size. The texture is held through a handle that
 * the node removes from the texture manager when it is replaced, released or destroyed.
 */
#include "engine/font/FontTextureNode.h"

CFontTextureNode::~CFontTextureNode() {
    g_TextureManager.Remove(&m_texture);
}

void CFontTextureNode::Release() {
    g_TextureManager.Remove(&m_texture);
    m_texture = Handle<_tagQZTexture>();
    m_code = -1;
}

int CFontTextureNode::CreateTexture(D3DFORMAT format, int side, int fontHeight) {
    // The new texture is made under a separate handle, and the old one is removed only after that
    // succeeds.
    Handle<_tagQZTexture> made;
    if (side <= 0 ||
        ::CreateTexture(&made, format, static_cast<UINT>(side), static_cast<UINT>(side), 0) != 1) {
        return 0;
    }
    g_TextureManager.Remove(&m_texture);
    m_texture = made;
    m_side = side;
    m_fontHeight = fontHeight;
    return 1;
}

void CFontTextureNode::Upload(int code, const BYTE* bitmap, int originX, int top, int width,
                              int height, int pitch, IPixelOperator* pixels,
                              IClearRectFunctor* clear) {
    WritePixels(bitmap, originX, top, width, height, pitch, pixels, clear);
    m_code = code;
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels. Origin 2 and width 10 give 1.5 to 11.5.
    m_glyphRect = FontRect{originX - 0.5f, top - 0.5f, originX + width - 0.5f, top + height - 0.5f};
    // A node that never had a texture has no side to measure by.
    if (m_side > 0) {
        const float side = static_cast<float>(m_side);
        // Here the edges are unshifted fractions of the side: on a side of 32, origin 2 and width
        // 10 give 0.0625 to 0.375.
        m_textureRect =
            FontRect{originX / side, top / side, (originX + width) / side, (top + height) / side};
    } else {
        m_textureRect = FontRect{};
    }
}

void CFontTextureNode::WritePixels(const BYTE* bitmap, int originX, int top, int width, int height,
                                   int pitch, IPixelOperator* pixels, IClearRectFunctor* clear) {
    CQZDefoTexture* texture = g_TextureManager.Get(m_texture);
    if (texture == nullptr || texture->GetTexture() == nullptr || pixels == nullptr ||
        clear == nullptr) {
        return;
    }
    IDirect3DTexture9* surface = texture->GetTexture();
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(0, &locked, nullptr, 0))) {
        return;
    }
    // The operators clip to the surface's real size, so a glyph that reaches past its edges
    // (a negative origin, a box larger than the side) writes only what lies inside.
    const int w = static_cast<int>(texture->GetDesc().Width);
    const int h = static_cast<int>(texture->GetDesc().Height);
    // The whole square is cleared because the node may still show a larger glyph; a blank one
    // needs nothing more than this.
    clear->Clear(0, 0, m_side, m_side, locked.pBits, locked.Pitch, w, h);
    if (bitmap != nullptr && width > 0 && height > 0) {
        pixels->SetBuffer(locked.pBits, locked.Pitch, w, h);
        pixels->SetRect(originX, top, width, height);
        pixels->BeginRow();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels->WritePixel(255, 255, 255, bitmap[x]);
            }
            pixels->NextRow();
            // Steps by pitch, not width, to skip the row padding: a width of 5 with pitch 8 passes
            // over 3 bytes.
            bitmap += pitch;
        }
    }
    surface->UnlockRect(0);
}
