/*
 * Draws code page 932 text as a one-row sheet of glyphs, one square cell for each character, and
 * keeps the metrics behind each drawing. SplitCodes turns the text into character codes,
 * RenderSheet has the engine's font factory rasterise them one by one and blends the coverage into
 * the canvas, and MetricLine prints a glyph's numbers. Grey lines at the top and at the ascent
 * show how the glyphs sit.
 */
#include "tools/font/GlyphSheet.h"

#include "engine/font/AAFontFactoryEX.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdio>

namespace qztools::font {

namespace {

constexpr int kMaxSheetWidth = 65535;
const image::Color kBlack{0, 0, 0, 255};
const image::Color kGrey{96, 96, 96, 255};

// Only y is checked, so x0 and width must lie within the canvas; a row outside it, such as an
// ascent equal to the height, is left out.
void HorizontalLine(image::Canvas& canvas, int x0, int width, int y) {
    if (y < 0 || y >= canvas.height) {
        return;
    }
    for (int x = x0; x < x0 + width; ++x) {
        canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x] = kGrey;
    }
}

// The glyph's coverage over what is there, clipped to its cell.
void DrawGlyph(image::Canvas& canvas, int cellX, int cell, const BYTE* bits,
               const GlyphMetrics& g) {
    for (int y = 0; y < g.height; ++y) {
        const int py = g.top + y;
        if (py < 0 || py >= cell) {
            continue;
        }
        for (int x = 0; x < g.width; ++x) {
            const int px = g.originX + x;
            if (px < 0 || px >= cell) {
                continue;
            }
            const BYTE a = bits[y * g.pitch + x];
            image::Color& c =
                canvas.pixels[static_cast<std::size_t>(py) * canvas.width + cellX + px];
            // The brighter of the two wins, so a faint edge does not darken a line: coverage 50
            // over grey 96 stays 96, and 200 gives 200.
            c.r = std::max(c.r, a);
            c.g = std::max(c.g, a);
            c.b = std::max(c.b, a);
        }
    }
}

} // namespace

// The bytes 0x41 0x82 0xA0 give the codes 0x41 and 0x82A0. When the text ends on a lead byte,
// codes keeps the characters before it.
bool SplitCodes(const std::string& cp932, std::vector<unsigned>* codes) {
    codes->clear();
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp932[i]);
        if (!qzplatform::IsLeadByte(byte)) {
            codes->push_back(byte);
            continue;
        }
        if (i + 1 >= cp932.size()) {
            return false;
        }
        codes->push_back(byte * 256u + static_cast<unsigned char>(cp932[++i]));
    }
    return true;
}

bool RenderSheet(const std::string& cp932, const SheetOptions& options, GlyphSheet* sheet,
                 std::string* error) {
    std::vector<unsigned> codes;
    if (!SplitCodes(cp932, &codes)) {
        *error = "the text ends inside a character";
        return false;
    }
    if (codes.empty()) {
        *error = "no text";
        return false;
    }
    const int cell = options.height;
    // Dividing the limit, not multiplying the count, keeps the test itself from overflowing: with
    // height 32 at most 65535 / 32 = 2047 characters fit.
    if (codes.size() > static_cast<std::size_t>(kMaxSheetWidth / cell)) {
        *error = "the text is too long for one sheet";
        return false;
    }
    CAAFontFactoryEX rasteriser;
    HFONT font = rasteriser.Create(cell, options.face.c_str(), options.bold ? 1 : 0,
                                   options.italic ? 1 : 0, 0, 0);
    if (font == nullptr || !qzgdi::DescribeFont(font, &sheet->source)) {
        *error = "no font can be had for the face";
        return false;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    rasteriser.Begin(dc);
    sheet->canvas.width = cell * static_cast<int>(codes.size());
    sheet->canvas.height = cell;
    sheet->canvas.pixels.assign(static_cast<std::size_t>(sheet->canvas.width) * cell, kBlack);
    sheet->glyphs.clear();
    // The lines go in before the glyphs, as DrawGlyph blends with what is already there.
    HorizontalLine(sheet->canvas, 0, sheet->canvas.width, 0);
    HorizontalLine(sheet->canvas, 0, sheet->canvas.width, rasteriser.GetAscent());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        GlyphMetrics g;
        g.code = codes[i];
        int advanceY = 0;
        const BYTE* bits = rasteriser.GetGlyph(g.code, g.width, g.height, g.originX, g.top,
                                               g.advanceX, advanceY, g.pitch);
        // Cell i starts at i * cell: with height 32 the third glyph is drawn from x = 64.
        DrawGlyph(sheet->canvas, cell * static_cast<int>(i), cell, bits, g);
        sheet->glyphs.push_back(g);
    }
    rasteriser.End();
    DeleteDC(dc);
    rasteriser.DeleteFont();
    return true;
}

std::string MetricLine(const GlyphMetrics& g) {
    char line[128];
    // A single-byte code is padded, so 0x41 prints as 0x0041.
    std::snprintf(line, sizeof line, "0x%04X w=%d h=%d originX=%d top=%d advanceX=%d pitch=%d",
                  g.code, g.width, g.height, g.originX, g.top, g.advanceX, g.pitch);
    return line;
}

} // namespace qztools::font
