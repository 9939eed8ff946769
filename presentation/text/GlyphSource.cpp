/*
 * Opens a memory device context for the font, fetches glyphs through it and closes it; repeated
 * Begin or End calls do nothing.
 */
#include "presentation/text/GlyphSource.h"

void CFontGlyphSource::Begin() {
    if (m_dc != nullptr) {
        return;
    }
    m_dc = CreateCompatibleDC(nullptr);
    m_font.Begin(m_dc);
}

void CFontGlyphSource::End() {
    if (m_dc == nullptr) {
        return;
    }
    // The font ends first, while the context it was given still exists.
    m_font.End();
    DeleteDC(m_dc);
    m_dc = nullptr;
}

GlyphBitmap CFontGlyphSource::GetGlyph(UINT code) {
    GlyphBitmap glyph;
    int advanceY = 0;
    glyph.bits = m_font.GetGlyph(code, glyph.width, glyph.height, glyph.originX, glyph.top,
                                 glyph.advanceX, advanceY, glyph.pitch);
    return glyph;
}
