#pragma once
// A sheet of glyphs for a person to look at: each character of a text rendered by the game's
// rasteriser into a cell of height x height, white coverage on black, with grey lines at the
// cell's top and at the font's ascent.

#include "platform/gdi/Backend.h"
#include "tools/image/ImageWriter.h"

#include <string>
#include <vector>

namespace qztools::font {

struct SheetOptions {
    std::string face; // code page 932
    int height = 24;
    bool bold = false;
    bool italic = false;
};

// What the rasteriser gave for one character.
struct GlyphMetrics {
    unsigned code = 0;
    int width = 0;
    int height = 0;
    int originX = 0;
    int top = 0;
    int advanceX = 0;
    int pitch = 0;
};

struct GlyphSheet {
    image::Canvas canvas;
    std::vector<GlyphMetrics> glyphs;
    qzgdi::FontSource source;
};

// The codes of code page 932 text: one byte, or lead * 256 + trail. False when a lead byte
// ends the text.
bool SplitCodes(const std::string& cp932, std::vector<unsigned>* codes);

// False with a reason when there is no text, the sheet would be too wide, or no font can be had.
bool RenderSheet(const std::string& cp932, const SheetOptions& options, GlyphSheet* sheet,
                 std::string* error);

// "0x82A0 w=22 h=21 originX=1 top=2 advanceX=24 pitch=24"
std::string MetricLine(const GlyphMetrics& glyph);

} // namespace qztools::font
