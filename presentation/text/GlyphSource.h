#pragma once
// Where a text buffer takes its glyphs from: the rasteriser's outputs for one character at a
// time. The buffer's own font in the game; a fake with fixed boxes in the layout tests and the
// fuzz target.

#include "engine/font/AAFontFactoryEX.h"

// One glyph as the rasteriser gives it: width x height bytes of alpha, rows pitch bytes apart,
// placed originX right of the pen and top below the cell top. Valid until the next glyph.
struct GlyphBitmap {
    const BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int originX = 0;
    int top = 0;
    int advanceX = 0;
    int pitch = 0;
};

class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // Glyphs are asked for only between the two.
    virtual void Begin() = 0;
    virtual void End() = 0;
    // The code is one byte or lead * 256 + trail.
    virtual GlyphBitmap GetGlyph(UINT code) = 0;
};

// A rasteriser's glyphs, drawn on a memory context of its own from Begin to End.
class CFontGlyphSource final : public IGlyphSource {
public:
    explicit CFontGlyphSource(CAAFontFactoryEX& font) : m_font(font) {}
    CFontGlyphSource(const CFontGlyphSource&) = delete;
    CFontGlyphSource& operator=(const CFontGlyphSource&) = delete;
    ~CFontGlyphSource() override { End(); }

    void Begin() override;
    void End() override;
    GlyphBitmap GetGlyph(UINT code) override;

private:
    CAAFontFactoryEX& m_font;
    HDC m_dc = nullptr;
};
