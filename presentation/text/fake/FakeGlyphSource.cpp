/*
 * Makes up a solid glyph from the box set for a code and records the request.
 */
#include "presentation/text/fake/FakeGlyphSource.h"

#include <algorithm>

GlyphBitmap CFakeGlyphSource::GetGlyph(UINT code) {
    codes.push_back(code);
    auto it = m_boxes.find(code);
    const Box& box = it != m_boxes.end() ? it->second : m_default;
    GlyphBitmap glyph;
    glyph.width = std::clamp(box.width, 0, kMaxSide);
    glyph.height = std::clamp(box.height, 0, kMaxSide);
    glyph.originX = box.originX;
    glyph.top = box.top;
    glyph.advanceX = box.advance;
    // Rows padded to four bytes, as the rasteriser's are.
    glyph.pitch = (glyph.width + 3) & ~3;
    // The extra byte keeps the storage non-empty for an empty box. The next call overwrites it, so
    // a glyph's bits last only until then.
    m_bits.assign(static_cast<size_t>(glyph.pitch) * static_cast<size_t>(glyph.height) + 1,
                  box.coverage);
    glyph.bits = m_bits.data();
    return glyph;
}
