#pragma once
// Glyphs without a font, for the layout tests and the fuzz target: each code gets the box set
// for it (else the default box), filled with one coverage value.

#include "presentation/text/GlyphSource.h"

#include <map>
#include <vector>

class CFakeGlyphSource final : public IGlyphSource {
public:
    // Sides beyond this are cut to it, so a box from fuzz input stays small.
    static constexpr int kMaxSide = 256;

    struct Box {
        int width = 0;
        int height = 0;
        int originX = 0;
        int top = 0;
        int advance = 0;
        BYTE coverage = 255;
    };

    explicit CFakeGlyphSource(Box fallback = Box{20, 22, 2, 1, 24, 255}) : m_default(fallback) {}

    void Set(UINT code, Box box) { m_boxes[code] = box; }
    void SetDefault(Box box) { m_default = box; }

    void Begin() override { ++begins; }
    void End() override { ++ends; }
    GlyphBitmap GetGlyph(UINT code) override;

    int begins = 0;
    int ends = 0;
    // Every code asked for, in order.
    std::vector<UINT> codes;

private:
    std::map<UINT, Box> m_boxes;
    Box m_default;
    std::vector<BYTE> m_bits;
};
