// The pixel-access objects of each format over memory laid out as a locked surface.

#include "engine/graphics/PixelAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Checks the objects that read, write, fill, clear and render pixels, with plain memory in place
// of a locked surface, so no device is needed. A Surface starts with this sentinel in every byte,
// a factory makes the object for a format, and the test then compares pixel values and looks for
// sentinels that should have survived. Changes are detected by a byte differing from the sentinel,
// so the colours used must not produce 0xAA bytes where a change is expected. Padding at the row
// ends shows whether code steps by the pitch and stays inside the row.
constexpr BYTE kSentinel = 0xAA;

// A format not named here counts as two bytes, so a new format of another size has to be added
// before a Surface can use it.
int BytesOf(D3DFORMAT f) {
    return f == D3DFMT_R8G8B8 ? 3 : (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? 4 : 2;
}

// A surface of width x height pixels whose rows carry `padding` bytes more, all sentinels.
struct Surface {
    // With 4 pixels of A1R5G5B5 and 6 bytes of padding, the pitch is 4 * 2 + 6 = 14, and 2 rows
    // take 28 bytes.
    Surface(D3DFORMAT f, int w, int h, int padding = 0)
        : format(f), width(w), height(h), pitch(w * BytesOf(f) + padding),
          bytes(static_cast<size_t>(pitch) * h, kSentinel) {}
    // Copies just the pixel's own bytes into a zeroed word, so on a little-endian machine narrower
    // formats land in the low bits. The three bytes b, g, r of R8G8B8 read as 0x00RRGGBB.
    std::uint32_t At(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + static_cast<size_t>(y) * pitch + x * BytesOf(format),
                    static_cast<size_t>(BytesOf(format)));
        return v;
    }
    // True when all bytes of the pixel still hold the sentinel. One changed byte is enough to
    // count as touched.
    bool Untouched(int x, int y) const {
        for (int i = 0; i < BytesOf(format); ++i) {
            if (bytes[static_cast<size_t>(y) * pitch + x * BytesOf(format) + i] != kSentinel) {
                return false;
            }
        }
        return true;
    }
    // Checks the bytes from the end of the last pixel to the pitch in each row. With no padding
    // the inner loop never runs and the result is true.
    bool PaddingUntouched() const {
        for (int y = 0; y < height; ++y) {
            for (int i = width * BytesOf(format); i < pitch; ++i) {
                if (bytes[static_cast<size_t>(y) * pitch + i] != kSentinel) {
                    return false;
                }
            }
        }
        return true;
    }
    D3DFORMAT format;
    // Members are initialised in the order of declaration, and the size of bytes is computed from
    // pitch, so pitch has to stay declared before it.
    int width, height, pitch;
    std::vector<BYTE> bytes;
};

struct Rgba {
    BYTE r, g, b, a;
};

TEST(PixelAccess, WrittenValuesPerFormatAndKind) {
    enum Kind { Write, Fill, Render };
    // The premultiplied values match c * a >> 8: 255 * 255 >> 8 = 254 (0xFE) and 255 * 128 >> 8 =
    // 127 (0x7F). In R5G6B5, 127 becomes 15, 31, 15, which packs to 0x7BEF. In A1R5G5B5 the top
    // bit is set for alpha 1 and 128 alike and clear for 0, so blue 255 at alpha 1 fades to 0 but
    // still gives 0x8000.
    struct Case {
        D3DFORMAT format;
        Kind kind;
        Rgba colour;
        std::uint32_t value;
    } cases[] = {
        {D3DFMT_A8R8G8B8, Write, {255, 255, 255, 128}, 0x80FFFFFF},
        {D3DFMT_A8R8G8B8, Fill, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        {D3DFMT_A8R8G8B8, Render, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        // The X8R8G8B8 row write ignores alpha; its fill and render premultiply, top byte 0.
        {D3DFMT_X8R8G8B8, Write, {0x11, 0x22, 0x33, 0}, 0xFF112233},
        {D3DFMT_X8R8G8B8, Fill, {255, 255, 255, 255}, 0x00FEFEFE},
        {D3DFMT_X8R8G8B8, Render, {255, 255, 255, 128}, 0x007F7F7F},
        {D3DFMT_R5G6B5, Write, {255, 255, 255, 255}, 0xFFFF},
        {D3DFMT_R5G6B5, Write, {255, 255, 255, 128}, 0x7BEF},
        {D3DFMT_R5G6B5, Fill, {255, 255, 255, 128}, 0x7BEF},
        {D3DFMT_R5G6B5, Render, {255, 0, 0, 255}, 0xF800},
        {D3DFMT_A1R5G5B5, Write, {255, 255, 255, 0}, 0x0000},
        {D3DFMT_A1R5G5B5, Write, {255, 255, 255, 255}, 0xFFFF},
        {D3DFMT_A1R5G5B5, Fill, {255, 255, 255, 128}, 0xBDEF},
        {D3DFMT_A1R5G5B5, Render, {0, 0, 255, 1}, 0x8000},
        // Three bytes b, g, r.
        {D3DFMT_R8G8B8, Write, {0x11, 0x22, 0x33, 0}, 0x112233},
    };
    for (const Case& c : cases) {
        Surface s(c.format, 4, 2);
        const Rgba& k = c.colour;
        if (c.kind == Write) {
            std::unique_ptr<IPixelOperator> op(CreatePixelOperator(c.format));
            ASSERT_NE(op, nullptr);
            op->SetBuffer(s.bytes.data(), s.pitch, s.width, s.height);
            op->SetRect(1, 1, 1, 1);
            // BeginRow returns the address of the rectangle's first pixel: one row down and one
            // pixel in. The write below goes to that place.
            ASSERT_EQ(op->BeginRow(), s.bytes.data() + s.pitch + BytesOf(c.format));
            op->WritePixel(k.r, k.g, k.b, k.a);
        } else if (c.kind == Fill) {
            std::unique_ptr<IFillRectFunctor> fill(CreateFillRectFunctor(c.format));
            ASSERT_NE(fill, nullptr);
            fill->Fill(1, 1, 1, 1, k.r, k.g, k.b, k.a, s.bytes.data(), s.pitch, s.width, s.height);
        } else {
            std::unique_ptr<IRenderPixel> render(CreateRenderPixel(c.format));
            ASSERT_NE(render, nullptr);
            render->Render(1, 1, k.r, k.g, k.b, k.a, s.bytes.data(), s.pitch, s.width, s.height);
        }
        EXPECT_EQ(s.At(1, 1), c.value) << c.format << " kind " << c.kind;
        // Checks the neighbours to the left, to the right and above. The target is in the last
        // row, so there is none below. A write of the wrong width would spill into the pixel on
        // the right.
        EXPECT_TRUE(s.Untouched(0, 1) && s.Untouched(2, 1) && s.Untouched(1, 0))
            << c.format << " kind " << c.kind;
    }
}

TEST(PixelAccess, ReadValuesPerFormat) {
    // The 5-bit and 6-bit channels widen by v * 255 / 31 and v * 255 / 63, rounded down. 0x2862
    // holds 5, 3, 2 and reads as 41, 12, 16. In 0xF7DE the 30 reads as 246, where repeating the
    // high bits would give 247. Formats without alpha read it as 255, and a clear alpha bit leaves
    // the colours as they are.
    struct Case {
        D3DFORMAT format;
        std::uint32_t value;
        Rgba want;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, {0x11, 0x22, 0x33, 0x80}},
        {D3DFMT_X8R8G8B8, 0x00112233, {0x11, 0x22, 0x33, 255}},
        {D3DFMT_R5G6B5, 0xFFFF, {255, 255, 255, 255}},
        {D3DFMT_R5G6B5, 0x0821, {8, 4, 8, 255}},
        {D3DFMT_R5G6B5, 0x2862, {41, 12, 16, 255}},
        {D3DFMT_R5G6B5, 0xF7DE, {246, 250, 246, 255}},
        {D3DFMT_A1R5G5B5, 0x801F, {0, 0, 255, 255}},
        {D3DFMT_A1R5G5B5, 0x7FFF, {255, 255, 255, 0}},
        {D3DFMT_R8G8B8, 0x112233, {0x11, 0x22, 0x33, 255}},
    };
    for (const Case& c : cases) {
        Surface s(c.format, 2, 1);
        // The value goes into the second pixel while the first keeps its sentinels, so a cursor
        // that ignored the rectangle's x would read the wrong colour.
        std::memcpy(s.bytes.data() + BytesOf(c.format), &c.value,
                    static_cast<size_t>(BytesOf(c.format)));
        std::unique_ptr<IPixelOperator> op(CreatePixelOperator(c.format));
        op->SetBuffer(s.bytes.data(), s.pitch, s.width, s.height);
        op->SetRect(1, 0, 1, 1);
        op->BeginRow();
        // Starts each channel at 1, a value no case expects, so a channel that ReadPixel leaves
        // unset is noticed.
        Rgba got{1, 1, 1, 1};
        op->ReadPixel(&got.r, &got.g, &got.b, &got.a);
        EXPECT_EQ(got.r, c.want.r) << c.format << " " << std::hex << c.value;
        EXPECT_EQ(got.g, c.want.g) << c.format << " " << std::hex << c.value;
        EXPECT_EQ(got.b, c.want.b) << c.format << " " << std::hex << c.value;
        EXPECT_EQ(got.a, c.want.a) << c.format << " " << std::hex << c.value;
    }
}

TEST(PixelAccess, TheWidenedChannelsRunFromZeroTo255) {
    // E5 runs 0, 8, 16, 24, 32, 41 ... 246, 255; E6 0, 4, 8 ... 250, 255.
    const std::pair<int, BYTE> e5[] = {{0, 0}, {1, 8}, {2, 16}, {3, 24}, {4, 32}, {5, 41},
                                       {30, 246}, {31, 255}};
    const std::pair<int, BYTE> e6[] = {{0, 0}, {1, 4}, {2, 8}, {62, 250}, {63, 255}};
    std::unique_ptr<IPixelOperator> op(CreatePixelOperator(D3DFMT_R5G6B5));
    std::uint16_t pixel = 0;
    // The operator keeps pointing at this one variable, a surface of 1 x 1 with a pitch of 2. The
    // loops change the pixel and read it again without setting the buffer anew.
    op->SetBuffer(&pixel, 2, 1, 1);
    op->SetRect(0, 0, 1, 1);
    BYTE r, g, b, a;
    for (auto [v, want] : e5) {
        // Puts the same value into red and blue so that one read checks both. For v = 5 the pixel
        // is 0x2805.
        pixel = static_cast<std::uint16_t>(v << 11 | v);
        // ReadPixel moves the cursor on, so it has to return to the row's start before each read.
        // Without this the second read would lie outside the single pixel.
        op->BeginRow();
        op->ReadPixel(&r, &g, &b, &a);
        EXPECT_EQ(r, want) << v;
        EXPECT_EQ(b, want) << v;
    }
    for (auto [v, want] : e6) {
        // Sets green alone: v = 62 gives 0x07C0.
        pixel = static_cast<std::uint16_t>(v << 5);
        op->BeginRow();
        op->ReadPixel(&r, &g, &b, &a);
        EXPECT_EQ(g, want) << v;
    }
}

TEST(PixelAccess, TheRowCursorMovesOnePixelPerWriteAndRowsByThePitch) {
    // A pixel of alpha 0 writes 0x0000 and still moves two bytes.
    Surface s(D3DFMT_A1R5G5B5, 4, 2, 6);
    std::unique_ptr<IPixelOperator> op(CreatePixelOperator(D3DFMT_A1R5G5B5));
    op->SetBuffer(s.bytes.data(), s.pitch, s.width, s.height);
    op->SetRect(1, 0, 2, 2);
    op->BeginRow();
    op->WritePixel(255, 255, 255, 0);
    op->WritePixel(255, 255, 255, 255);
    // Goes to the rectangle's left edge one pitch below, at byte 14 + 2 = 16. Adding the pitch to
    // the cursor, which stands at byte 6 after two writes, would give byte 20 and land one pixel
    // past the rectangle.
    op->NextRow();
    op->WritePixel(0, 0, 255, 255);
    op->WritePixel(255, 0, 0, 255);
    // An untouched pixel would read 0xAAAA, so the zero shows that the transparent pixel was
    // written and not skipped.
    EXPECT_EQ(s.At(1, 0), 0x0000u);
    EXPECT_EQ(s.At(2, 0), 0xFFFFu);
    EXPECT_EQ(s.At(1, 1), 0x801Fu);
    EXPECT_EQ(s.At(2, 1), 0xFC00u);
    EXPECT_TRUE(s.Untouched(0, 0) && s.Untouched(3, 0) && s.Untouched(0, 1) && s.Untouched(3, 1));
    EXPECT_TRUE(s.PaddingUntouched());
}

TEST(PixelAccess, FillsAndClearsStartWhereTheRectangleDoes) {
    // A 16-bit fill at x = 3 starts at byte 6 of the row.
    Surface s(D3DFMT_R5G6B5, 8, 3, 4);
    std::unique_ptr<IFillRectFunctor> fill(CreateFillRectFunctor(D3DFMT_R5G6B5));
    // The pitch is 8 * 2 + 4 = 20 bytes. Two pixels from x = 3 cover bytes 6 to 9 of the row, so
    // bytes 5 and 10 must keep their sentinels.
    fill->Fill(3, 1, 2, 2, 255, 255, 255, 255, s.bytes.data(), s.pitch, s.width, s.height);
    const BYTE* row1 = s.bytes.data() + s.pitch;
    EXPECT_EQ(row1[5], kSentinel);
    EXPECT_EQ(row1[6], 0xFF);
    EXPECT_EQ(row1[9], 0xFF);
    EXPECT_EQ(row1[10], kSentinel);
    EXPECT_TRUE(s.Untouched(3, 0));
    EXPECT_EQ(s.At(4, 2), 0xFFFFu);
    std::unique_ptr<IClearRectFunctor> clear(CreateClearRectFunctor(D3DFMT_R5G6B5));
    // Covers x = 4 to 6 and so overlaps the fill at x = 4. That pixel turns from white to 0, while
    // x = 3 stays white and x = 7 stays untouched.
    clear->Clear(4, 1, 3, 1, s.bytes.data(), s.pitch, s.width, s.height);
    EXPECT_EQ(s.At(3, 1), 0xFFFFu);
    EXPECT_EQ(s.At(4, 1), 0u);
    EXPECT_EQ(s.At(6, 1), 0u);
    EXPECT_TRUE(s.Untouched(7, 1));
    EXPECT_TRUE(s.PaddingUntouched());
}

TEST(PixelAccess, RectanglesAreClippedToTheSurface) {
    struct Case {
        const char* name;
        // Each rectangle is cut to x 0 to 5 and y 0 to 3. From (-2, -1) with size 4 x 2, the far
        // edges are x = 2 and y = 1, which leaves two pixels in the top row. The huge one ends at
        // 100,000,000 on both axes and so covers the whole surface.
        int x, y, w, h;
        // The pixels of the 6x4 surface that change, as rows of '#'.
        const char* rows[4];
    } cases[] = {
        {"inside", 1, 1, 2, 2, {"......", ".##...", ".##...", "......"}},
        {"past the right and bottom", 4, 2, 5, 9, {"......", "......", "....##", "....##"}},
        {"negative x and y", -2, -1, 4, 2, {"##....", "......", "......", "......"}},
        {"wholly left", -9, 0, 4, 4, {"......", "......", "......", "......"}},
        {"wholly below", 0, 4, 6, 3, {"......", "......", "......", "......"}},
        {"wholly above", 0, -5, 6, 3, {"......", "......", "......", "......"}},
        {"empty", 2, 2, 0, 3, {"......", "......", "......", "......"}},
        {"huge", -2000000000, -2000000000, 2100000000, 2100000000,
         {"######", "######", "######", "######"}},
    };
    // R8G8B8 is left out because the fill and clear factories return null for it.
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5}) {
        for (const Case& c : cases) {
            for (int kind = 0; kind < 2; ++kind) {
                Surface s(f, 6, 4, 2);
                if (kind == 0) {
                    std::unique_ptr<IFillRectFunctor> fill(CreateFillRectFunctor(f));
                    // Opaque white gives bytes of 0xFF, 0xFE or 0x00 depending on the format. None
                    // of them equals the sentinel, so each filled pixel is seen as changed.
                    fill->Fill(c.x, c.y, c.w, c.h, 255, 255, 255, 255, s.bytes.data(), s.pitch,
                               s.width, s.height);
                } else {
                    std::unique_ptr<IClearRectFunctor> clear(CreateClearRectFunctor(f));
                    clear->Clear(c.x, c.y, c.w, c.h, s.bytes.data(), s.pitch, s.width, s.height);
                }
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 6; ++x) {
                        // Compares in both directions: a marked pixel must have changed, and an
                        // unmarked one must not.
                        EXPECT_EQ(!s.Untouched(x, y), c.rows[y][x] == '#')
                            << c.name << " format " << f << " kind " << kind << " (" << x << ","
                            << y << ")";
                    }
                }
                EXPECT_TRUE(s.PaddingUntouched()) << c.name << " format " << f;
            }
        }
    }
    // A single pixel outside writes nothing.
    Surface s(D3DFMT_A8R8G8B8, 2, 2);
    std::unique_ptr<IRenderPixel> render(CreateRenderPixel(D3DFMT_A8R8G8B8));
    // One point just outside each side of the 2 x 2 surface, whose valid coordinates are 0 and 1.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        render->Render(x, y, 1, 2, 3, 4, s.bytes.data(), s.pitch, s.width, s.height);
    }
    EXPECT_TRUE(s.Untouched(0, 0) && s.Untouched(1, 0) && s.Untouched(0, 1) && s.Untouched(1, 1));
}

TEST(PixelAccess, ThePixelOperatorSkipsWhatLiesOutsideAndReadsItAsZeros) {
    Surface s(D3DFMT_A8R8G8B8, 4, 2, 8);
    std::unique_ptr<IPixelOperator> op(CreatePixelOperator(D3DFMT_A8R8G8B8));
    op->SetBuffer(s.bytes.data(), s.pitch, s.width, s.height);
    // From x = -2 over 8 pixels and from y = -1 over 3 rows: only the surface's pixels change,
    // each with the value the cursor reached.
    op->SetRect(-2, -1, 8, 3);
    // The first pixel, (-2, -1), lies outside the buffer, so there is no address to return.
    // Writing may still go on from here.
    EXPECT_EQ(op->BeginRow(), nullptr);
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 8; ++i) {
            // Red carries the step in the row and green the row number, so each pixel records
            // which write reached it. Writes outside the surface must still advance the cursor:
            // steps 0 and 1 fall left of it, and step 2 lands at x = 0.
            op->WritePixel(static_cast<BYTE>(i), static_cast<BYTE>(row), 0, 255);
        }
        op->NextRow();
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Column x was reached at step x + 2 and row y at row y + 1, so pixel (0, 0) must hold
            // 0xFF020100.
            EXPECT_EQ(s.At(x, y), 0xFF000000u | (x + 2) << 16 | (y + 1) << 8) << x << "," << y;
        }
    }
    EXPECT_TRUE(s.PaddingUntouched());
    // Starts on the last column and runs two pixels past it. The first read finds red 3 + 2 = 5
    // from the loop above, and the second is outside and gives zeros, alpha included.
    op->SetRect(3, 1, 3, 1);
    EXPECT_NE(op->BeginRow(), nullptr);
    BYTE r, g, b, a;
    op->ReadPixel(&r, &g, &b, &a);
    EXPECT_EQ(r, 5);
    op->ReadPixel(&r, &g, &b, &a);
    EXPECT_EQ((r | g | b | a), 0);
    // No buffer at all: nothing is touched, everything reads as zeros.
    std::unique_ptr<IPixelOperator> none(CreatePixelOperator(D3DFMT_R5G6B5));
    none->SetRect(0, 0, 1, 1);
    EXPECT_EQ(none->BeginRow(), nullptr);
    none->WritePixel(1, 2, 3, 4);
    // The read before left r at 0, so it is set to 9 to show that ReadPixel itself writes the
    // zero.
    r = 9;
    none->ReadPixel(&r, &g, &b, &a);
    EXPECT_EQ(r, 0);
}

TEST(PixelAccess, FactoriesMakeObjectsForTheFormatsThatHaveThem) {
    // A factory returns null for a format it does not handle, and callers have to test for that.
    // R8G8B8 has a pixel operator but no clear, fill or render object.
    struct Case {
        D3DFORMAT format;
        bool op, clear, fill, render;
    } cases[] = {
        {D3DFMT_R8G8B8, true, false, false, false},  {D3DFMT_A8R8G8B8, true, true, true, true},
        {D3DFMT_X8R8G8B8, true, true, true, true},   {D3DFMT_R5G6B5, true, true, true, true},
        {D3DFMT_A1R5G5B5, true, true, true, true},   {D3DFMT_X1R5G5B5, false, false, false, false},
        {D3DFMT_UNKNOWN, false, false, false, false}, {D3DFMT_A4R4G4B4, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The unique pointers own what the factories return, and holding null is fine for them, so
        // unsupported formats need no separate path.
        std::unique_ptr<IPixelOperator> op(CreatePixelOperator(c.format));
        std::unique_ptr<IClearRectFunctor> clear(CreateClearRectFunctor(c.format));
        std::unique_ptr<IFillRectFunctor> fill(CreateFillRectFunctor(c.format));
        std::unique_ptr<IRenderPixel> render(CreateRenderPixel(c.format));
        EXPECT_EQ(op != nullptr, c.op) << c.format;
        EXPECT_EQ(clear != nullptr, c.clear) << c.format;
        EXPECT_EQ(fill != nullptr, c.fill) << c.format;
        EXPECT_EQ(render != nullptr, c.render) << c.format;
    }
}

} // namespace
