#pragma once
// One glyph of the glyph cache in a square texture of its own, with where the glyph lies in
// it and how far it advances the pen.

#include "engine/graphics/PixelAccess.h"
#include "engine/graphics/QZDefoTexture.h"

struct FontRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class CFontTextureNode {
public:
    CFontTextureNode() = default;
    CFontTextureNode(const CFontTextureNode&) = delete;
    CFontTextureNode& operator=(const CFontTextureNode&) = delete;
    // Removes the texture.
    virtual ~CFontTextureNode();

    // The texture removed, the code back to -1 (empty).
    virtual void Release();
    virtual void SetCode(int code) { m_code = code; }
    virtual int GetCode() const { return m_code; }
    virtual Handle<_tagQZTexture> GetTexture() const { return m_texture; }
    // A side x side texture of the format. 1 on success; on failure the node keeps its old
    // texture, side and height.
    virtual int CreateTexture(D3DFORMAT format, int side, int fontHeight);
    // Clears the texture and writes the glyph's coverage as white with that alpha at
    // (originX, top), clipped to the texture; then the code and the rectangles. A node without
    // a texture gets only the code and the rectangles.
    virtual void Upload(int code, const BYTE* bitmap, int originX, int top, int width, int height,
                        int pitch, IPixelOperator* pixels, IClearRectFunctor* clear);
    virtual void SetAdvance(int advance) { m_advance = advance; }
    virtual int GetAdvance() const { return m_advance; }

    int GetSide() const { return m_side; }
    int GetFontHeight() const { return m_fontHeight; }
    // Texel positions shifted by -0.5.
    const FontRect& GetGlyphRect() const { return m_glyphRect; }
    // Texture coordinates.
    const FontRect& GetTextureRect() const { return m_textureRect; }

private:
    void WritePixels(const BYTE* bitmap, int originX, int top, int width, int height, int pitch,
                     IPixelOperator* pixels, IClearRectFunctor* clear);

    Handle<_tagQZTexture> m_texture;
    int m_code = -1;
    int m_side = 0;
    int m_fontHeight = 0;
    FontRect m_glyphRect;
    FontRect m_textureRect;
    int m_advance = 0;
};
