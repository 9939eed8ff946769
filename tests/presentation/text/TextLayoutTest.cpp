// The layout of text buffers over memory standing for the glyph texture, with glyphs of fixed
// boxes: where each character goes, what it writes, and how much is drawn.

#include "presentation/text/StringRenderTexture.h"
#include "presentation/text/fake/FakeGlyphSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Box = CFakeGlyphSource::Box;

// Full-width あいうえおかきく and half-width 'a'.
const std::string kA = "\x82\xA0";
const std::string kI = "\x82\xA2";
const std::string kU = "\x82\xA4";
const std::string kE = "\x82\xA6";
const std::string kO = "\x82\xA8";
// The double-byte space. It moves the pen by a full cell, as a full-width character does, but
// makes no entry.
const std::string kFullSpace = "\x81\x40";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// A buffer over A8R8G8B8 memory of the texture's size.
class Layout {
public:
    // Area and texture are separate: the area decides where lines break on screen, the texture how
    // many glyphs can be stored. The default area of 720 is therefore wider than the texture of
    // 256 without harm.
    struct Setup {
        float areaWidth = 720;
        float areaHeight = 96;
        int textureWidth = 256;
        int textureHeight = 128;
        float fontHeight = 24;
        float cellWidth = 24;
        float lineHeight = 24;
        bool fixedPitch = true;
        int32_t alignment = kAlignLeft;
        // Every glyph: 20 x 22, its box at the pen, advancing 24 when proportional.
        Box glyph{20, 22, 0, 0, 24, 255};
    };

    explicit Layout(const Setup& setup)
        : glyphs(setup.glyph), buffer(glyphs),
          pixels(CreatePixelOperator(D3DFMT_A8R8G8B8)),
          clear(CreateClearRectFunctor(D3DFMT_A8R8G8B8)),
          memory(static_cast<size_t>(setup.textureWidth) * setup.textureHeight, 0u) {
        // The second value is the length of a row in bytes, four for each texel. The surface
        // points into the vector, so the vector must not be resized while the buffer uses it.
        TextSurface surface{memory.data(), setup.textureWidth * 4, setup.textureWidth,
                            setup.textureHeight};
        // The result is kept for the tests to check, because a fatal gtest assertion cannot be
        // used in a constructor.
        created = buffer.CreateMemoryTexture(setup.areaWidth, setup.areaHeight, surface,
                                             pixels.get(), clear.get());
        buffer.CreateFont(static_cast<int>(setup.fontHeight), "", 0, 0, 0, 0);
        buffer.SetCellSize(setup.cellWidth, setup.lineHeight);
        buffer.SetFixedPitch(setup.fixedPitch);
        // Left needs no call, being what a new buffer has.
        if (setup.alignment == kAlignRight) {
            buffer.AlignRight();
        } else if (setup.alignment == kAlignCenter) {
            buffer.AlignCenter();
        }
    }
    // The calling order of every caller.
    void Lay(const std::string& text, int r = 255, int g = 255, int b = 255) {
        buffer.Begin();
        buffer.ClearTexture();
        buffer.SetText(text, r, g, b);
        buffer.End();
    }
    // Walks the draw cursor from the start until NextGlyph returns false. The positions are the
    // ones to draw at, with the alignment's shift included and cut off at the reveal count.
    std::vector<TextRect> Drawn() {
        std::vector<TextRect> out;
        TextRect position;
        TextRect texture;
        buffer.ResetDrawCursor();
        while (buffer.NextGlyph(position, texture)) {
            out.push_back(position);
        }
        return out;
    }
    const std::vector<CRenderingCharInfo>& Chars() const { return buffer.GetChars(); }
    // The width is that of the texture, not of the area; rows follow each other in memory without
    // padding.
    std::uint32_t Pixel(int x, int y, int width) const {
        return memory[static_cast<size_t>(y) * width + x];
    }

    CFakeGlyphSource glyphs;
    // Declared after the glyph source, since members are initialised in the order of declaration
    // and the buffer is built from the source.
    CStringRenderTexture buffer;
    std::unique_ptr<IPixelOperator> pixels;
    std::unique_ptr<IClearRectFunctor> clear;
    std::vector<std::uint32_t> memory;
    bool created = false;
};

// The pen position rather than the glyph's box; both agree here because the default box has no
// offset. The line width is that of the finished line, so every entry of a line carries the same
// value, the first one included.
struct Placed {
    float x;
    float y;
    float lineWidth;
};

// Every case: the setup, the text, and each entry's pen position and line width.
struct Case {
    const char* name;
    Layout::Setup setup;
    // A std::string rather than a char pointer, because one case has a NUL in the middle and needs
    // its length given.
    std::string text;
    std::vector<Placed> placed;
};

Layout::Setup Area(float width, float height) {
    Layout::Setup s;
    s.areaWidth = width;
    s.areaHeight = height;
    return s;
}

Layout::Setup Proportional(int advance) {
    Layout::Setup s;
    // Without fixed pitch the pen moves by the advance of the glyph, for single-byte and
    // double-byte characters alike: 0, 19, 38, and a line width of 57.
    s.fixedPitch = false;
    s.glyph.advance = advance;
    return s;
}

// With fixed pitch a double-byte character takes the cell of 24 and a single-byte one half of it.
// In the first case the pen goes 0, 24 after the first character, 36 after the space, 60, 72 and
// 96, the line width. A lead byte with no second byte, before a NUL or at the end, counts as a
// single byte and takes 12.
TEST(TextLayout, WhereEachCharacterGoes) {
    // A character wraps when its cell would pass the right edge: 96 + 24 = 120 is above 100. For
    // the height, only the top of a new line counts: in an area of 60 the line at 48 is still laid
    // out although it ends at 72, while the next one, at 72, ends the text. Newlines in the text
    // are not held to that limit, so four of them put the character at 96.
    const Case cases[] = {
        {"full width, a space, full width, ascii", Area(720, 96), kA + " " + kI + "a" + kU,
         {{0, 0, 96}, {36, 0, 96}, {60, 0, 96}, {72, 0, 96}}},
        {"a full-width space advances a cell and has no entry", Area(720, 96),
         kA + kFullSpace + kI, {{0, 0, 72}, {48, 0, 72}}},
        {"only spaces", Area(720, 96), kFullSpace + "  " + kFullSpace, {}},
        {"the fifth character at 96 of 100 wraps", Area(100, 96), Repeat(kA, 5),
         {{0, 0, 96}, {24, 0, 96}, {48, 0, 96}, {72, 0, 96}, {0, 24, 24}}},
        {"a fourth line does not fit 60", Area(100, 60), Repeat(kA, 13),
         {{0, 0, 96}, {24, 0, 96}, {48, 0, 96}, {72, 0, 96},
          {0, 24, 96}, {24, 24, 96}, {48, 24, 96}, {72, 24, 96},
          {0, 48, 96}, {24, 48, 96}, {48, 48, 96}, {72, 48, 96}}},
        {"newlines go below the area", Area(100, 60), "\n\n\n\n" + kA, {{0, 96, 24}}},
        {"a final newline", Area(720, 96), kA + kI + "\n", {{0, 0, 48}, {24, 0, 48}}},
        {"a newline starts the next line's widths", Area(720, 96), kA + "\n" + kI + kU,
         {{0, 0, 24}, {0, 24, 48}, {24, 24, 48}}},
        {"a lead byte before a NUL is one byte", Area(720, 96),
         std::string("a\x82\0\x82\xA0", 5), {{0, 0, 24}, {12, 0, 24}}},
        {"a lead byte at the end", Area(720, 96), "a\x82", {{0, 0, 24}, {12, 0, 24}}},
        {"proportional advances", Proportional(19), "ab" + kA, {{0, 0, 57}, {19, 0, 57}, {38, 0, 57}}},
    };
    for (const Case& c : cases) {
        Layout layout(c.setup);
        ASSERT_TRUE(layout.created) << c.name;
        layout.Lay(c.text);
        const auto& chars = layout.Chars();
        // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(chars.size(), c.placed.size()) << c.name;
        EXPECT_EQ(layout.buffer.GetCharCount(), c.placed.size()) << c.name;
        for (size_t i = 0; i < chars.size(); ++i) {
            EXPECT_EQ(chars[i].position.left, c.placed[i].x) << c.name << " #" << i;
            EXPECT_EQ(chars[i].position.top, c.placed[i].y) << c.name << " #" << i;
            // The default glyph is 20 x 22, so these edges follow from the pen. They are smaller
            // than the cell of 24.
            EXPECT_EQ(chars[i].position.right, c.placed[i].x + 20) << c.name << " #" << i;
            EXPECT_EQ(chars[i].position.bottom, c.placed[i].y + 22) << c.name << " #" << i;
            EXPECT_EQ(chars[i].lineWidth, c.placed[i].lineWidth) << c.name << " #" << i;
        }
    }
}

TEST(TextLayout, CodesOfTheEntries) {
    Layout layout(Area(720, 96));
    // The length of 9 takes in the NUL at the end. Built from the pointer alone, the string would
    // stop before it.
    layout.Lay(std::string("a\x82\xA0 \x81\x40\n\x82\0", 9));
    ASSERT_EQ(layout.Chars().size(), 3u);
    EXPECT_EQ(layout.Chars()[0].code, 'a');
    // The lead byte is the high one: 0x82 and 0xA0 make 0x82A0.
    EXPECT_EQ(layout.Chars()[1].code, 0x82A0);
    EXPECT_EQ(layout.Chars()[2].code, 0x82);
    // Spaces and newlines ask for no glyph.
    EXPECT_EQ(layout.glyphs.codes, (std::vector<UINT>{'a', 0x82A0, 0x82}));
    // The text is kept up to its NUL.
    EXPECT_EQ(layout.buffer.GetText(), "a\x82\xA0 \x81\x40\n\x82");
}

TEST(TextLayout, GlyphsPackIntoTextureRows) {
    struct RowCase {
        const char* name;
        int firstWidth;
        float secondLeft;
        float secondTop;
    };
    // A 10-pixel glyph after one of the first width, in a texture 128 wide.
    const RowCase cases[] = {
        {"at 120 it goes to the next row (130 > 128)", 120, 0.0f, 24.0f / 64},
        {"at 118 it stays (128 is not above 128)", 118, 118.0f / 128, 0.0f},
    };
    for (const RowCase& c : cases) {
        // An area wide enough for both characters on one line, so only the packing in the texture
        // differs between the two cases.
        Layout::Setup setup = Area(800, 96);
        setup.textureWidth = 128;
        setup.textureHeight = 64;
        Layout layout(setup);
        layout.glyphs.Set('A', Box{c.firstWidth, 22, 0, 0, 24, 255});
        layout.glyphs.Set('b', Box{10, 20, 0, 0, 12, 255});
        layout.Lay("Ab");
        ASSERT_EQ(layout.Chars().size(), 2u) << c.name;
        const TextRect& t = layout.Chars()[1].texture;
        // The first glyph is 120 or 118 wide and the second 10. 120 + 10 = 130 passes the
        // texture's 128, so the glyph moves to x 0 of the next row, 24 down although the first
        // glyph is only 22 high; 118 + 10 = 128 just fits.
        EXPECT_FLOAT_EQ(t.left, c.secondLeft) << c.name;
        EXPECT_FLOAT_EQ(t.top, c.secondTop) << c.name;
        EXPECT_FLOAT_EQ(t.right, c.secondLeft + 10.0f / 128) << c.name;
        // The rectangle has the height of the glyph, 20, not that of the packing row.
        EXPECT_FLOAT_EQ(t.bottom, c.secondTop + 20.0f / 64) << c.name;
    }
}

TEST(TextLayout, BoxesAreOffsetFromThePen) {
    Layout::Setup setup = Area(720, 96);
    setup.glyph = Box{14, 18, 3, 5, 24, 255};
    Layout layout(setup);
    layout.Lay(kA + kI);
    ASSERT_EQ(layout.Chars().size(), 2u);
    const TextRect& p = layout.Chars()[1].position;
    // The second pen is at 24. The box starts at 24 + 3 = 27 and ends at 27 + 14 = 41; vertically
    // it runs from 5 to 5 + 18 = 23.
    EXPECT_EQ(p.left, 27);
    EXPECT_EQ(p.top, 5);
    EXPECT_EQ(p.right, 41);
    EXPECT_EQ(p.bottom, 23);
    // Packed side by side from the texture's top left.
    const TextRect& t = layout.Chars()[1].texture;
    // The offsets count on screen only. In the texture the second glyph starts right where the
    // first one's 14 columns end.
    EXPECT_FLOAT_EQ(t.left, 14.0f / 256);
    EXPECT_FLOAT_EQ(t.top, 0.0f);
    EXPECT_FLOAT_EQ(t.right, 28.0f / 256);
    EXPECT_FLOAT_EQ(t.bottom, 18.0f / 128);
}

// Glyphs that would reach past the texture end the text; those that fit are as before.
TEST(TextLayout, TheTextEndsWhereTheTextureIsFull) {
    struct FullCase {
        const char* name;
        Layout::Setup setup;
        int characters;
        size_t entries;
        // Rows from here on are never written.
        int untouchedFrom;
    };
    // The area is made far larger than the text needs, 30 cells of 24 being 720, so it is the
    // texture that ends the text.
    Layout::Setup rows = Area(8000, 8000);
    rows.textureWidth = 128;
    rows.textureHeight = 100;
    Layout::Setup small = Area(16, 16);
    small.textureWidth = 16;
    small.textureHeight = 16;
    // Cells and lines of 8 go into the area of 16, while the glyph of 20 x 22 fits the 16 x 16
    // texture in neither direction.
    small.lineHeight = 8;
    small.cellWidth = 8;
    Layout::Setup wide = Area(8000, 8000);
    wide.textureWidth = 16;
    wide.textureHeight = 64;
    // Low enough for the texture but wider than it, so going to another row never helps. The
    // layout has to end there instead of trying row after row.
    wide.glyph = Box{20, 10, 0, 0, 24, 255};
    const FullCase cases[] = {
        // Six glyphs a row at 0, 24, 48 and 72; the fifth row at 96 would reach 118.
        {"a texture 100 high stops before its fifth row", rows, 30, 24, 96},
        {"glyphs taller than the texture", small, 3, 0, 0},
        {"glyphs wider than the texture", wide, 3, 0, 0},
    };
    for (const FullCase& c : cases) {
        Layout layout(c.setup);
        ASSERT_TRUE(layout.created) << c.name;
        layout.Lay(Repeat(kA, c.characters));
        EXPECT_EQ(layout.Chars().size(), c.entries) << c.name;
        for (const CRenderingCharInfo& info : layout.Chars()) {
            EXPECT_LE(info.texture.right, 1.0f) << c.name;
            EXPECT_LE(info.texture.bottom, 1.0f) << c.name;
        }
        // The index of the first texel of that row: 96 * 128 = 12288 in the first case, which
        // leaves four rows of 128 to check.
        const size_t first = static_cast<size_t>(c.untouchedFrom) * c.setup.textureWidth;
        EXPECT_TRUE(std::all_of(layout.memory.begin() + first, layout.memory.end(),
                                [](std::uint32_t texel) { return texel == 0; }))
            << c.name;
    }
}

TEST(TextLayout, AnAreaSixteenHighWithFontTwentyFourLaysOutNothing) {
    Layout::Setup setup = Area(16, 16);
    setup.textureWidth = 16;
    setup.textureHeight = 16;
    // The glyph is wider and higher than the 16 x 16 texture, and the default cell and line of 24
    // are larger than the area as well. The memory is exactly as large as the texture, so a glyph
    // written anyway would run past its end.
    setup.glyph = Box{20, 24, 0, 0, 24, 255};
    Layout layout(setup);
    layout.Lay(kA + "a");
    EXPECT_EQ(layout.Chars().size(), 0u);
    for (std::uint32_t texel : layout.memory) {
        ASSERT_EQ(texel, 0u);
    }
}

TEST(TextLayout, RevealedEntriesAndTheAlignment) {
    struct DrawCase {
        const char* name;
        Layout::Setup setup;
        std::string text;
        // Counts entries, not bytes or characters. Spaces have no entry, so the case with three of
        // them draws nothing even with one revealed.
        std::uint32_t reveal;
        std::vector<float> lefts;
    };
    // The shift is the area's width less that of the line, taken for each line: 100 - 96 = 4 for
    // the full first line and 100 - 24 = 76 for the single character that wrapped.
    Layout::Setup right = Area(100, 96);
    right.alignment = kAlignRight;
    // Five letters of 19 make 95, and half of the remaining 5 is 2.5. Rounding down to 2 keeps the
    // glyphs on whole pixels, so they are not blurred between texels.
    Layout::Setup centre = Proportional(19);
    centre.areaWidth = 100;
    centre.alignment = kAlignCenter;
    const DrawCase cases[] = {
        {"all", Area(720, 96), Repeat(kA, 4), CStringRenderTexture::kRevealAll, {0, 24, 48, 72}},
        {"three", Area(720, 96), Repeat(kA, 4), 3, {0, 24, 48}},
        {"none", Area(720, 96), Repeat(kA, 4), 0, {}},
        {"spaces only, one revealed", Area(720, 96), Repeat(kFullSpace, 3), 1, {}},
        {"right: 96 in 100 moves by 4", right, Repeat(kA, 4), CStringRenderTexture::kRevealAll,
         {4, 28, 52, 76}},
        {"right, each line by its own width", right, Repeat(kA, 5),
         CStringRenderTexture::kRevealAll, {4, 28, 52, 76, 76}},
        {"centre: 95 in 100 moves by floor(2.5)", centre, "abcde",
         CStringRenderTexture::kRevealAll, {2, 21, 40, 59, 78}},
    };
    for (const DrawCase& c : cases) {
        Layout layout(c.setup);
        layout.Lay(c.text);
        layout.buffer.SetRevealCount(c.reveal);
        std::vector<float> lefts;
        for (const TextRect& p : layout.Drawn()) {
            lefts.push_back(p.left);
        }
        EXPECT_EQ(lefts, c.lefts) << c.name;
        // The vertical place is never shifted.
        const std::vector<TextRect> drawn = layout.Drawn();
        // Runs over the drawn glyphs, which can be fewer than the entries. The indices still match
        // because revealing starts from the first entry.
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].top, layout.Chars()[i].position.top) << c.name;
            EXPECT_EQ(drawn[i].bottom, layout.Chars()[i].position.bottom) << c.name;
        }
    }
}

TEST(TextLayout, ANewBufferShowsAllAndRevealCountsPersist) {
    Layout layout(Area(720, 96));
    EXPECT_EQ(layout.buffer.GetRevealCount(), CStringRenderTexture::kRevealAll);
    layout.Lay(Repeat(kA, 3));
    EXPECT_EQ(layout.Drawn().size(), 3u);
    layout.buffer.SetRevealCount(2);
    EXPECT_EQ(layout.Drawn().size(), 2u);
    // Each draw restarts at the first entry.
    EXPECT_EQ(layout.Drawn().size(), 2u);
    layout.buffer.RevealAll();
    // The mark for everything is the largest 32-bit value, so it lies above any real count and
    // needs no update when the text changes.
    EXPECT_EQ(layout.buffer.GetRevealCount(), 0xFFFFFFFFu);
}

TEST(TextLayout, GlyphsWriteTheirColourWithTheCoverageAsAlpha) {
    Layout::Setup setup = Area(8, 8);
    setup.textureWidth = 8;
    setup.textureHeight = 8;
    setup.cellWidth = 4;
    setup.lineHeight = 4;
    setup.fontHeight = 4;
    // The glyph covers columns 0 and 1 and rows 0 to 2, and the 'b' set below is packed next to it
    // in column 2, rows 0 and 1.
    setup.glyph = Box{2, 3, 0, 0, 4, 0x80};
    Layout layout(setup);
    layout.glyphs.Set('b', Box{1, 2, 0, 0, 4, 0x40});
    layout.Lay("ab", 10, 20, 300);
    // Alpha is the coverage 0x80, then come 10 as 0x0A and 20 as 0x14. The blue of 300 is held at
    // 255; cutting it to its low byte would have given 0x2C.
    EXPECT_EQ(layout.Pixel(0, 0, 8), 0x800A14FFu);
    EXPECT_EQ(layout.Pixel(1, 2, 8), 0x800A14FFu);
    EXPECT_EQ(layout.Pixel(2, 0, 8), 0x400A14FFu);
    EXPECT_EQ(layout.Pixel(2, 1, 8), 0x400A14FFu);
    // This texel and the next two lie just outside the boxes: below 'b', to its right, and below
    // 'a'.
    EXPECT_EQ(layout.Pixel(2, 2, 8), 0u);
    EXPECT_EQ(layout.Pixel(3, 0, 8), 0u);
    EXPECT_EQ(layout.Pixel(0, 3, 8), 0u);
}

TEST(TextLayout, ClearTextureZeroesTheAreaOnly) {
    Layout::Setup setup = Area(4, 4);
    setup.textureWidth = 8;
    setup.textureHeight = 8;
    Layout layout(setup);
    // The memory starts out as zero, so without this fill a clear that did nothing would pass.
    std::fill(layout.memory.begin(), layout.memory.end(), 0xFFFFFFFFu);
    layout.buffer.Begin();
    layout.buffer.ClearTexture();
    layout.buffer.End();
    // The last texel inside the 4 x 4 area; the next two are the nearest ones outside it, to the
    // right and below.
    EXPECT_EQ(layout.Pixel(3, 3, 8), 0u);
    EXPECT_EQ(layout.Pixel(4, 3, 8), 0xFFFFFFFFu);
    EXPECT_EQ(layout.Pixel(0, 4, 8), 0xFFFFFFFFu);
}

TEST(TextLayout, EmptyGlyphsWriteNothingButCount) {
    Layout layout(Area(720, 96));
    // No texels, but an advance of 12. The entry is still made, with a texture rectangle of no
    // width, so the entries keep step with the characters of the text.
    layout.glyphs.Set('x', Box{0, 0, 0, 0, 12, 255});
    layout.Lay("xa");
    ASSERT_EQ(layout.Chars().size(), 2u);
    // Nothing of 'x' in the texture: 'a' starts at its left edge.
    EXPECT_EQ(layout.Chars()[0].texture.left, layout.Chars()[0].texture.right);
    EXPECT_EQ(layout.Chars()[1].texture.left, 0.0f);
    layout.buffer.SetRevealCount(1);
    // The one glyph drawn is the empty 'x', so it uses up a reveal step like any other.
    EXPECT_EQ(layout.Drawn().size(), 1u);
}

// Without a locked texture nothing is laid out or written; the text is still kept.
TEST(TextLayout, OutsideBeginAndEndNothingIsLaidOut) {
    Layout layout(Area(720, 96));
    layout.buffer.SetText(kA + kI, 255, 255, 255);
    EXPECT_EQ(layout.Chars().size(), 0u);
    EXPECT_EQ(layout.buffer.GetText(), kA + kI);
    layout.buffer.ClearTexture();
    // An End without a Begin must not reach the glyph source. The count of one end further down,
    // after a full pair, confirms it.
    layout.buffer.End();
    EXPECT_TRUE(layout.glyphs.codes.empty());
    EXPECT_EQ(layout.glyphs.begins, 0);
    // Redraw inside Begin and End lays the kept text out.
    layout.buffer.Begin();
    layout.buffer.ClearTexture();
    // Takes no text: it lays out what the SetText above kept while the buffer was not locked.
    layout.buffer.Redraw();
    layout.buffer.End();
    EXPECT_EQ(layout.Chars().size(), 2u);
    EXPECT_EQ(layout.glyphs.begins, 1);
    EXPECT_EQ(layout.glyphs.ends, 1);
    // A second Begin while locked locks nothing more but drops the entries.
    layout.buffer.Begin();
    layout.buffer.Begin();
    EXPECT_EQ(layout.glyphs.begins, 2);
    // The two entries of the Redraw are gone, so Begin must be followed by a new layout if the
    // text is to stay visible.
    EXPECT_EQ(layout.Chars().size(), 0u);
    layout.buffer.End();
    layout.buffer.End();
    // Of the two Ends only the first finds the texture locked, so the source sees as many ends as
    // begins.
    EXPECT_EQ(layout.glyphs.ends, 2);
}

TEST(TextLayout, ABufferWithoutTextureLaysOutNothing) {
    CFakeGlyphSource glyphs;
    CStringRenderTexture buffer(glyphs);
    buffer.SetCellSize(24, 24);
    buffer.Begin();
    buffer.ClearTexture();
    buffer.SetText(kA, 255, 255, 255);
    buffer.End();
    EXPECT_EQ(buffer.GetCharCount(), 0u);
    // With no texture there is nothing to lock, and Begin does not open the glyph source either.
    EXPECT_EQ(glyphs.begins, 0);
    // Areas that make no texture.
    std::vector<std::uint32_t> memory(16, 0);
    std::unique_ptr<IPixelOperator> pixels(CreatePixelOperator(D3DFMT_A8R8G8B8));
    std::unique_ptr<IClearRectFunctor> clear(CreateClearRectFunctor(D3DFMT_A8R8G8B8));
    // Four rows of four texels, 16 bytes each, which is just the vector above.
    const TextSurface surface{memory.data(), 16, 4, 4};
    // Zero and negative sides, a side above 8192, one far too large for an int, and 0.5, which is
    // above zero but holds no whole pixel.
    const float areas[][2] = {{0, 4}, {4, 0}, {-1, 4}, {8193, 4}, {4, 1e30f}, {0.5f, 4}};
    for (const auto& area : areas) {
        EXPECT_FALSE(
            buffer.CreateMemoryTexture(area[0], area[1], surface, pixels.get(), clear.get()))
            << area[0] << " x " << area[1];
    }
    // The largest side allowed. It is accepted over a surface of 4 x 4, so the check looks at the
    // area alone and not at whether the memory is that large.
    EXPECT_TRUE(buffer.CreateMemoryTexture(8192, 1, surface, pixels.get(), clear.get()));
}

TEST(TextLayout, TheEntriesAreReusedFromTextToText) {
    Layout layout(Area(720, 96));
    layout.Lay(Repeat(kA, 20));
    // The address of the storage, kept to see whether it moves. The second text has to be the
    // shorter one, as a longer one could make the vector grow and reallocate.
    const CRenderingCharInfo* first = layout.Chars().data();
    layout.Lay(Repeat(kI, 10));
    EXPECT_EQ(layout.Chars().data(), first);
    // Reuse applies to the storage only: the other ten entries of the first text must not remain.
    EXPECT_EQ(layout.Chars().size(), 10u);
    EXPECT_EQ(layout.Chars()[0].code, 0x82A2);
}

} // namespace
