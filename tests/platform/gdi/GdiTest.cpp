/*
 * Checks the GDI font, context and glyph calls that turn a character code into a grey bitmap, from
 * code conversion and face replacement to the pixels. Most tests make a font with MakeFont, hand
 * it to Selected, and let Render ask for the size and then the bits, which Coverage adds up.
 * GdiLog captures messages, so a test can demand one or demand silence. Fonts are counted across
 * the whole process: Shutdown refuses while one is alive, so each test has to delete the fonts it
 * makes.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Backend.h"
#include "platform/gdi/CodeTable.h"
#include "tests/support/GdiLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Code page 932 names, as the scripts give them.
const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック
// The bytes of kMsGothic with 82 6F put in after the space; kMsPMincho differs from kMsMincho in
// the same way.
const char kMsPGothic[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
const char kMsMincho[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"; // ＭＳ 明朝
const char kMsPMincho[] = "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9";

// Each pair is a FIXED with the fraction first, so {0, 1} is 1.0 and the matrix leaves the glyph
// as it is.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The width is half the height, sign included: 24 asks for 12, -24 for -12. The caller deletes the
// font or gives it to a Selected.
HFONT MakeFont(int height, const char* face, int weight = FW_NORMAL, DWORD italic = 0) {
    return CreateFontA(height, height / 2, 0, 0, weight, italic, 0, 0, SHIFTJIS_CHARSET, 0, 0,
                       ANTIALIASED_QUALITY, 0, face);
}

// The text "(none)" matches no expected family, so a font that cannot be described fails the
// comparison with a readable message.
std::string FamilyOf(HFONT font) {
    qzgdi::FontSource source;
    return qzgdi::DescribeFont(font, &source) ? source.family : std::string("(none)");
}

// A memory context with one font selected, as the rasteriser holds it; both go at the end.
class Selected {
public:
    // Takes over the font, so the caller must not delete it. The context's previous font is kept
    // for the destructor.
    explicit Selected(HFONT font) : m_font(font), m_dc(CreateCompatibleDC(nullptr)) {
        m_previous = SelectObject(m_dc, m_font);
    }
    ~Selected() {
        // The old font goes back first, so that neither the context nor the font is deleted while
        // the two are still joined.
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        DeleteObject(m_font);
    }
    // A copy would delete the same context and font a second time.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

    HDC dc() const { return m_dc; }

    // The size is GDI_ERROR for a code that cannot be drawn and 0 for a blank glyph; in both cases
    // bits stays empty.
    struct Glyph {
        DWORD size = 0;
        GLYPHMETRICS gm{};
        std::vector<BYTE> bits;
    };
    // Without a buffer the call returns the size it needs; a second call with exactly that much
    // fills the bits and has to return the same size.
    Glyph Render(UINT code) const {
        Glyph glyph;
        glyph.size =
            GetGlyphOutlineA(m_dc, code, GGO_GRAY8_BITMAP, &glyph.gm, 0, nullptr, &kIdentity);
        if (glyph.size != GDI_ERROR && glyph.size > 0) {
            // 0xEE is 238, far above the highest grey level of 64, so a byte the call leaves
            // unwritten shows up in the range check.
            glyph.bits.assign(glyph.size, 0xEE);
            EXPECT_EQ(GetGlyphOutlineA(m_dc, code, GGO_GRAY8_BITMAP, &glyph.gm, glyph.size,
                                       glyph.bits.data(), &kIdentity),
                      glyph.size);
        }
        return glyph;
    }

private:
    HFONT m_font;
    HDC m_dc;
    HGDIOBJ m_previous;
};

// Adds the grey levels as a measure of ink. A failed or blank glyph gives 0, so a test for more
// than 0 also proves that something was drawn.
long Coverage(const Selected::Glyph& glyph) {
    long sum = 0;
    for (BYTE b : glyph.bits) {
        sum += b;
    }
    return sum;
}

TEST(GdiCodeTable, CodesConvertExactlyOrNotAtAll) {
    struct Case {
        const char* what;
        UINT code;
        char16_t unicode;
    };
    // The result 0 means "no character". The code 0x10041 ends in 0x41 and would come out as 'A'
    // if the upper bits were simply cut off.
    const Case cases[] = {
        {"ASCII", 0x41, u'A'},
        {"backslash byte", 0x5C, u'\\'},
        {"tab", 0x09, u'\t'},
        {"half-width katakana", 0xB1, u'\uFF71'},
        {"hiragana", 0x82A0, u'\u3042'},
        {"kanji", 0x88EA, u'\u4E00'},
        {"full-width space", 0x8140, u'\u3000'},
        {"black square", 0x81A1, u'\u25A0'},
        {"bad trail byte", 0x8120, 0},
        {"unassigned row", 0x8540, 0},
        {"lone lead byte", 0x81, 0},
        {"unassigned single byte A0", 0xA0, 0},
        {"unassigned single byte 80", 0x80, 0},
        {"unassigned single byte FD", 0xFD, 0},
        {"beyond two bytes", 0x10041, 0},
        {"zero", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(qzgdi::CodeToUnicode(c.code)), static_cast<int>(c.unicode))
            << c.what;
    }
}

TEST(GdiFont, KeepsWhatWasAskedFor) {
    HFONT font = CreateFontA(20, 10, 0, 0, FW_BOLD, 1, 1, 0, SHIFTJIS_CHARSET, 0, 0,
                             ANTIALIASED_QUALITY, 0, kMsGothic);
    ASSERT_NE(font, nullptr);
    // With no buffer the call returns the size it would fill.
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTA lf{};
    EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(lf.lfWidth, 10);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_STREQ(lf.lfFaceName, kMsGothic);
    EXPECT_TRUE(DeleteObject(font));
    // A deleted handle is recognised as such, both by a second delete and by the read after it.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), 0);
}

TEST(GdiFont, FaceNamesKeepThirtyOneBytesWithoutSplittingACharacter) {
    struct Case {
        const char* what;
        std::string face;
        std::string kept;
    };
    // lfFaceName has 32 bytes and the last one is kept for the terminator.
    const std::string a31(31, 'a');
    // 30 single bytes and a double-byte character across the 31st and 32nd.
    const std::string cut = std::string(30, 'b') + "\x82\xA0";
    // In the third case a plain cut at 31 would leave the lead byte 0x82 without its trail byte,
    // so the whole character goes and 30 bytes remain.
    const Case cases[] = {
        {"31 bytes", a31, a31},
        {"40 bytes", std::string(40, 'a'), a31},
        {"a character over the edge", cut, std::string(30, 'b')},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        HFONT font = MakeFont(16, c.face.c_str());
        ASSERT_NE(font, nullptr) << c.what;
        LOGFONTA lf{};
        GetObjectA(font, sizeof lf, &lf);
        EXPECT_EQ(std::string(lf.lfFaceName), c.kept) << c.what;
        DeleteObject(font);
    }
}

TEST(GdiFont, WindowsFacesBecomeTheIpaFaces) {
    struct Case {
        const char* face;
        const char* family;
    };
    // Both the Japanese and the Latin spelling are known, and case does not matter.
    const Case cases[] = {
        {kMsGothic, "IPAGothic"},   {"MS Gothic", "IPAGothic"},   {"ms gothic", "IPAGothic"},
        {kMsPGothic, "IPAPGothic"}, {"MS PGothic", "IPAPGothic"}, {kMsMincho, "IPAMincho"},
        {"MS Mincho", "IPAMincho"}, {kMsPMincho, "IPAPMincho"},   {"MS PMincho", "IPAPMincho"},
        {"IPAGothic", "IPAGothic"}, {"IPAMincho", "IPAMincho"},
    };
    qztest::GdiLog log;
    for (const Case& c : cases) {
        HFONT font = MakeFont(24, c.face);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(FamilyOf(font), c.family) << c.face;
        DeleteObject(font);
    }
    // These replacements are expected and stay silent, unlike a missing face. The message after <<
    // is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST(GdiFont, AMissingFaceIsReplacedByAJapaneseOneAndSaidOnce) {
    qztest::GdiLog log;
    HFONT first = MakeFont(24, "NoSuchFace");
    HFONT second = MakeFont(24, "NoSuchFace");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two fonts with the same missing face give one line, not two.
    ASSERT_EQ(log.Lines().size(), 1u);
    // A search limited to position 0 tests for a prefix. The name of the replacement is left open,
    // as it can depend on the fonts installed.
    EXPECT_EQ(log.Lines()[0].rfind("Font face [NoSuchFace] not found: using [", 0), 0u)
        << log.Lines()[0];
    EXPECT_EQ(log.Lines()[0].back(), ']');
    {
        // Takes over the first font, so only the second one is deleted below.
        Selected selected(first);
        Selected::Glyph a = selected.Render(0x82A0);
        EXPECT_NE(a.size, GDI_ERROR);
        EXPECT_GT(Coverage(a), 0);
    }
    DeleteObject(second);
}

TEST(GdiFont, FaceNamesThatAreNotCodePage932StillGiveAFont) {
    qztest::GdiLog log;
    // The literal is split because B and a are hex digits and would otherwise be read as part of
    // the \x20 escape. The name holds a bad trail byte and an unassigned code.
    HFONT font = MakeFont(24, "\x81\x20"
                              "Bad\x85\x40");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(log.Count("not found"), 1);
    DeleteObject(font);
}

TEST(GdiFont, HeightsBeyondTheLimitAreRefused) {
    struct Case {
        int height;
        bool made;
    };
    // The limit of 2048 is inclusive and applies to either sign. Zero is not an error and still
    // gives a font.
    const Case cases[] = {{2048, true},     {-2048, true},       {2049, false}, {-2049, false},
                          {1 << 30, false}, {-(1 << 30), false}, {1, true},     {0, true}};
    for (const Case& c : cases) {
        qztest::GdiLog log;
        HFONT font = MakeFont(c.height, "IPAGothic");
        EXPECT_EQ(font != nullptr, c.made) << c.height;
        // A refusal leaves exactly one message, and a font that is made leaves none.
        EXPECT_EQ(log.Count("refused"), c.made ? 0 : 1) << c.height;
        DeleteObject(font);
    }
}

TEST(GdiFont, TextMetricsFollowTheCellHeight) {
    for (int height : {12, 16, 24, 48}) {
        Selected selected(MakeFont(height, "IPAGothic"));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(selected.dc(), &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << height;
        // One pixel of slack either way allows for rounding when the face is scaled to the cell.
        EXPECT_GE(tm.tmHeight, height - 1) << height;
        EXPECT_LE(tm.tmHeight, height + 1) << height;
        EXPECT_GT(tm.tmAscent, height / 2) << height;
        EXPECT_LE(tm.tmAscent, height) << height;
        EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET) << height;
    }
}

TEST(GdiFont, ANegativeHeightIsTheEm) {
    Selected cell(MakeFont(24, "IPAGothic"));
    Selected em(MakeFont(-24, "IPAGothic"));
    TEXTMETRICA cellTm{};
    TEXTMETRICA emTm{};
    ASSERT_TRUE(GetTextMetricsA(cell.dc(), &cellTm));
    ASSERT_TRUE(GetTextMetricsA(em.dc(), &emTm));
    // A positive height covers ascent plus descent, while a negative one sets the em alone, so -24
    // gives a taller cell than 24.
    EXPECT_GT(emTm.tmHeight, cellTm.tmHeight);
    EXPECT_GE(em.Render(0x82A0).gm.gmCellIncX, cell.Render(0x82A0).gm.gmCellIncX);
}

TEST(GdiGlyph, BitmapsAreGrayLevelsInRowsOfFourBytes) {
    Selected selected(MakeFont(24, "IPAGothic"));
    for (UINT code : {0x41u, 0x82A0u, 0xB1u, 0x88EAu, 0x81A1u, 0x67u}) {
        Selected::Glyph glyph = selected.Render(code);
        ASSERT_NE(glyph.size, GDI_ERROR) << std::hex << code;
        const UINT w = glyph.gm.gmBlackBoxX;
        const UINT h = glyph.gm.gmBlackBoxY;
        // Rows are padded to a multiple of four bytes: a box 13 wide has a pitch of 16.
        const UINT pitch = (w + 3) & ~3u;
        ASSERT_GT(w, 0u) << std::hex << code;
        EXPECT_EQ(glyph.size, pitch * h) << std::hex << code;
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < pitch; ++x) {
                BYTE b = glyph.bits[y * pitch + x];
                // GGO_GRAY8_BITMAP has 65 levels, from 0 to 64, not 0 to 255.
                EXPECT_LE(b, 64) << std::hex << code;
                if (x >= w) {
                    // The padding has to be written as zero; the 0xEE that Render put there must
                    // not survive.
                    EXPECT_EQ(b, 0) << "padding of " << std::hex << code;
                }
            }
        }
    }
}

TEST(GdiGlyph, TheCallsBehaveAsGdis) {
    Selected selected(MakeFont(24, "IPAGothic"));
    GLYPHMETRICS gm{};
    const DWORD size =
        GetGlyphOutlineA(selected.dc(), 0x82A0, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, 4u);
    // One byte too few is refused outright instead of giving a partial bitmap.
    std::vector<BYTE> small(size - 1);
    EXPECT_EQ(GetGlyphOutlineA(selected.dc(), 0x82A0, GGO_GRAY8_BITMAP, &gm, size - 1, small.data(),
                               &kIdentity),
              GDI_ERROR);
    std::vector<BYTE> exact(size);
    EXPECT_EQ(GetGlyphOutlineA(selected.dc(), 0x82A0, GGO_GRAY8_BITMAP, &gm, size, exact.data(),
                               &kIdentity),
              size);
    // Other formats, no metrics, no transform, no context.
    EXPECT_EQ(GetGlyphOutlineA(selected.dc(), 0x82A0, 0, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(
        GetGlyphOutlineA(selected.dc(), 0x82A0, GGO_GRAY8_BITMAP, nullptr, 0, nullptr, &kIdentity),
        GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(selected.dc(), 0x82A0, GGO_GRAY8_BITMAP, &gm, 0, nullptr, nullptr),
              GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(nullptr, 0x82A0, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity),
              GDI_ERROR);
}

TEST(GdiGlyph, CodesThatCannotBeDrawn) {
    Selected selected(MakeFont(24, "IPAGothic"));
    struct Case {
        const char* what;
        UINT code;
    };
    // The tab converts to a character in the code table and still has no glyph here. 0x182A0 ends
    // in the drawable 0x82A0, so it checks that the upper bits are not dropped.
    const Case cases[] = {
        {"bad trail byte", 0x8120}, {"tab", 0x09},     {"unassigned", 0x8540},
        {"lone lead byte", 0x81},   {"delete", 0x7F},  {"beyond two bytes", 0x182A0},
        {"unassigned byte", 0xA0},  {"newline", 0x0A},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selected.Render(c.code).size, GDI_ERROR) << c.what;
    }
}

TEST(GdiGlyph, SpacesHaveNoPixelsButAnAdvance) {
    Selected selected(MakeFont(24, "IPAGothic"));
    struct Case {
        UINT code;
        int minAdvance;
        int maxAdvance;
    };
    // A plain space advances by about half of the 24 pixel height and the full-width one by about
    // all of it.
    const Case cases[] = {{0x20, 6, 13}, {0x8140, 22, 25}};
    for (const Case& c : cases) {
        Selected::Glyph glyph = selected.Render(c.code);
        // Size 0 is a success and has to be told apart from GDI_ERROR, or a space would count as
        // undrawable.
        EXPECT_EQ(glyph.size, 0u) << std::hex << c.code;
        EXPECT_EQ(glyph.gm.gmBlackBoxX, 0u) << std::hex << c.code;
        EXPECT_EQ(glyph.gm.gmBlackBoxY, 0u) << std::hex << c.code;
        EXPECT_GE(glyph.gm.gmCellIncX, c.minAdvance) << std::hex << c.code;
        EXPECT_LE(glyph.gm.gmCellIncX, c.maxAdvance) << std::hex << c.code;
        EXPECT_EQ(glyph.gm.gmCellIncY, 0) << std::hex << c.code;
    }
}

TEST(GdiGlyph, BoldAndItalicAreDrawnEvenWithoutSuchFaces) {
    Selected regular(MakeFont(24, "IPAGothic"));
    Selected bold(MakeFont(24, "IPAGothic", FW_BOLD));
    // The slant is measured at 48 because a taller bar shifts by more pixels and stands out from
    // rounding.
    Selected upright(MakeFont(48, "IPAGothic"));
    Selected italic(MakeFont(48, "IPAGothic", FW_NORMAL, 1));
    const Selected::Glyph r = regular.Render(0x88EA);
    const Selected::Glyph b = bold.Render(0x88EA);
    // Bold has to add more than a tenth to the ink, so a font that merely reports the weight does
    // not pass.
    EXPECT_GT(Coverage(b), Coverage(r) * 11 / 10);
    EXPECT_GE(b.gm.gmCellIncX, r.gm.gmCellIncX);
    // An upright bar leans: its box widens by about a fifth of its height.
    const Selected::Glyph bar = upright.Render('|');
    const Selected::Glyph leaning = italic.Render('|');
    // An eighth is asked for where a fifth is expected: a bar 40 high has to widen by more than 5
    // pixels, not the full 8.
    EXPECT_GT(leaning.gm.gmBlackBoxX, bar.gm.gmBlackBoxX + bar.gm.gmBlackBoxY / 8)
        << bar.gm.gmBlackBoxX << "x" << bar.gm.gmBlackBoxY;
}

TEST(GdiGlyph, AFaceWithoutJapaneseBorrowsItsCharacters) {
    qztest::GdiLog log;
    HFONT font = MakeFont(24, "DejaVu Sans");
    ASSERT_NE(font, nullptr);
    // Without the face installed the font has another family and the test would prove nothing. No
    // Selected owns the font yet, so it is deleted here before the skip.
    if (FamilyOf(font) != "DejaVu Sans") {
        DeleteObject(font);
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    Selected selected(font);
    EXPECT_GT(Coverage(selected.Render(0x82A0)), 0);
    EXPECT_GT(Coverage(selected.Render(0x41)), 0);
    // Borrowing single characters is not a missing face and is not logged.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GdiGlyph, SizesScaleTheBox) {
    Selected small(MakeFont(12, "IPAGothic"));
    Selected large(MakeFont(48, "IPAGothic"));
    const Selected::Glyph s = small.Render(0x81A1);
    const Selected::Glyph l = large.Render(0x81A1);
    // 48 is four times 12; the limits of three and five times leave room for rounding at the small
    // size.
    EXPECT_GE(l.gm.gmBlackBoxX, s.gm.gmBlackBoxX * 3);
    EXPECT_LE(l.gm.gmBlackBoxX, s.gm.gmBlackBoxX * 5);
}

TEST(GdiContext, HoldsAStockFontAndGivesBackWhatWasSelected) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    TEXTMETRICA tm{};
    // A new context can be measured before a font has been selected, because it starts with the
    // stock font.
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    HFONT font = MakeFont(24, "IPAGothic");
    HGDIOBJ stock = SelectObject(dc, font);
    EXPECT_NE(stock, nullptr);
    EXPECT_NE(stock, font);
    // SelectObject returns what it replaces, so this also proves that the font was in place.
    EXPECT_EQ(SelectObject(dc, stock), font);
    // A null object or a null context is refused, and the stock font stays selected, as the check
    // after the delete shows.
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(nullptr, font), nullptr);
    EXPECT_TRUE(DeleteObject(stock)); // a stock object stays
    EXPECT_EQ(SelectObject(dc, stock), stock);
    DeleteObject(font);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiContext, DeletingASelectedFontLeavesTheStockFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(48, "IPAGothic");
    HGDIOBJ stock = SelectObject(dc, font);
    // The font is deleted while still selected, and the context has to go on working.
    EXPECT_TRUE(DeleteObject(font));
    GLYPHMETRICS gm{};
    EXPECT_NE(GetGlyphOutlineA(dc, 0x41, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    // The deleted font was 48 high, so an 'A' of fewer than 20 rows shows that a smaller font has
    // taken over.
    EXPECT_LT(gm.gmBlackBoxY, 20u);
    // The stale handle cannot be selected again, and the failed call leaves the stock font in
    // place.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_EQ(SelectObject(dc, stock), stock);
    DeleteDC(dc);
}

TEST(GdiShutdown, WaitsForTheLastFontAndStartsAgainAfter) {
    HFONT font = MakeFont(24, "IPAGothic");
    {
        qztest::GdiLog log;
        // Refused because a font is still alive, with one message to say so.
        EXPECT_FALSE(qzgdi::Shutdown());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    DeleteObject(font);
    EXPECT_TRUE(qzgdi::Shutdown());
    // Shutting down twice in a row succeeds as well.
    EXPECT_TRUE(qzgdi::Shutdown());
    // Making a font after the shutdown starts everything again without a separate call, and the
    // glyph has to have ink.
    Selected again(MakeFont(24, "IPAGothic"));
    EXPECT_GT(Coverage(again.Render(0x82A0)), 0);
}

} // namespace
