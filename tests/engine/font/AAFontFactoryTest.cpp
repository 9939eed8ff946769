/*
 * Checks how glyphs are rasterised through GDI into 8-bit alpha bitmaps, and how the buffer behind
 * them grows. The fixture drives one factory in a fixed order: Create makes the font, Begin takes
 * a memory context, GetGlyph renders, and End comes before the context and the font are deleted.
 * Bitmaps come back in one shared CFontBMPBuffer, so a glyph's bits have to be read before the
 * next one is rendered. Failures are read back from log.txt in a temporary working directory.
 */
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/AAFontFactoryEX.h"
#include "engine/font/FontBMPBuffer.h"
#include "platform/gdi/Backend.h"
#include "tests/support/GdiLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック
const char kMsMincho[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";                 // ＭＳ 明朝

// The fields start at -1 so that one GetGlyph fails to set is not mistaken for the zeros of an
// empty glyph.
struct Glyph {
    BYTE* bits = nullptr;
    int width = -1;
    int height = -1;
    int originX = -1;
    int top = -1;
    int advanceX = -1;
    int advanceY = -1;
    int pitch = -1;
};

// A rasteriser between Begin and End on its own memory context, with the log in a folder of
// its own.
class Rasteriser : public testing::Test {
protected:
    // The relative path lands in the temporary folder because m_cwd is constructed before SetUp
    // runs.
    void SetUp() override { CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt"); }
    // Rendering ends first, so the context is gone before its font is deleted.
    void TearDown() override {
        EndRendering();
        m_factory.DeleteFont();
        CQZSingleton<CQZLogManager>::Release();
    }

    // Can be called again within a test, as it first closes the rendering before. A failed ASSERT
    // leaves only this helper: the test goes on with m_dc null, and EndRendering then has nothing
    // to end.
    void Start(int height, const char* face, int bold = 0) {
        EndRendering();
        ASSERT_NE(m_factory.Create(height, face, bold, 0, 0, 0), nullptr);
        m_dc = CreateCompatibleDC(nullptr);
        m_factory.Begin(m_dc);
    }
    void EndRendering() {
        if (m_dc != nullptr) {
            m_factory.End();
            DeleteDC(m_dc);
            m_dc = nullptr;
        }
    }
    // The bits belong to the shared buffer, not to the Glyph, and hold only until the next Render.
    Glyph Render(UINT code) {
        Glyph g;
        g.bits = m_factory.GetGlyph(code, g.width, g.height, g.originX, g.top, g.advanceX,
                                    g.advanceY, g.pitch);
        return g;
    }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }
    // Counts occurrences of the text, not lines that contain it; passing a newline gives the
    // number of lines.
    int LogLines(const std::string& text) const {
        const std::string log = Log();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    // m_dir has to stay declared before m_cwd, which is built from its path and destroyed before
    // it.
    qztest::TempDir m_dir;
    qztest::ScopedWorkingDir m_cwd{m_dir.Path()};
    CAAFontFactoryEX m_factory;
    HDC m_dc = nullptr;
};

TEST(CoverageToAlpha, LevelsBecomeAlpha) {
    // Alpha is four times the level, so 39 gives 156, but level 64 would give 256, which does not
    // fit a byte, and is held at 255.
    const int cases[][2] = {{0, 0}, {1, 4}, {39, 156}, {40, 160}, {63, 252}, {64, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(qzfont::kCoverageToAlpha[c[0]], c[1]) << c[0];
    }
}

TEST_F(Rasteriser, GlyphsAtHeight24) {
    Start(24, kMsGothic);
    // The 65 possible alphas: 0 to 252 in steps of 4, and 255.
    const std::set<int> alphas = [] {
        std::set<int> s{255};
        for (int i = 0; i < 64; ++i) {
            s.insert(4 * i);
        }
        return s;
    }();
    struct Case {
        const char* what;
        UINT code;
    };
    const Case cases[] = {
        {"A", 0x41}, {"a", 0x82A0}, {"half-width a", 0xB1}, {"one", 0x88EA}, {"square", 0x81A1},
    };
    for (const Case& c : cases) {
        Glyph g = Render(c.code);
        ASSERT_NE(g.bits, nullptr) << c.what;
        ASSERT_GT(g.width, 0) << c.what;
        // Rows are padded to a multiple of four bytes: a width of 13 gives a pitch of 16.
        EXPECT_EQ(g.pitch, (g.width + 3) & ~3) << c.what;
        EXPECT_GE(g.top, 0) << c.what;
        // One row beyond the font height of 24 is allowed.
        EXPECT_LE(g.top + g.height, 25) << c.what;
        EXPECT_EQ(g.advanceY, 0) << c.what;
        for (int i = 0; i < g.pitch * g.height; ++i) {
            ASSERT_EQ(alphas.count(g.bits[i]), 1u)
                << c.what << " byte " << i << " is " << static_cast<int>(g.bits[i]);
        }
    }
    Glyph square = Render(0x81A1);
    ASSERT_GE(square.width, 8);
    ASSERT_GE(square.height, 8);
    // Two pixels are left out on each side, since the edges of the square may be only partly
    // covered.
    for (int y = 2; y < square.height - 2; ++y) {
        for (int x = 2; x < square.width - 2; ++x) {
            ASSERT_EQ(square.bits[y * square.pitch + x], 255) << x << "," << y;
        }
    }
    const int a = Render(0x41).advanceX;
    const int hiragana = Render(0x82A0).advanceX;
    EXPECT_LE(hiragana, 24);
    // A full-width advance is twice the half-width one, give or take a pixel of rounding: with a
    // at 12, 23 to 25 would pass here, and the check above cuts that to 24.
    EXPECT_GE(hiragana, 2 * a - 1);
    EXPECT_LE(hiragana, 2 * a + 1);
    EXPECT_EQ(Render(0xB1).advanceX, a);
    EXPECT_EQ(Log(), "");
}

TEST_F(Rasteriser, WhatCannotBeDrawnIsAnEmptyGlyphLoggedOnce) {
    Start(24, kMsGothic);
    struct Case {
        const char* what;
        UINT code;
        int advance;
    };
    // The advance follows the size of the code even without a drawing: a two-byte code moves on by
    // the height, 24, and a one-byte code by half of it.
    const Case cases[] = {
        {"bad trail byte", 0x8120, 24},
        {"tab", 0x09, 12},
        {"unassigned", 0x8540, 24},
    };
    // The second round asks for the same codes again and must add nothing to the log.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            Glyph g = Render(c.code);
            EXPECT_NE(g.bits, nullptr) << c.what;
            EXPECT_EQ(g.width, 0) << c.what;
            EXPECT_EQ(g.height, 0) << c.what;
            EXPECT_EQ(g.pitch, 0) << c.what;
            EXPECT_EQ(g.originX, 0) << c.what;
            EXPECT_EQ(g.top, 0) << c.what;
            EXPECT_EQ(g.advanceX, c.advance) << c.what;
            EXPECT_EQ(g.advanceY, 0) << c.what;
        }
    }
    EXPECT_EQ(LogLines("\n"), 3) << Log();
    EXPECT_EQ(LogLines("code 0x8120"), 1) << Log();
    // The comma ends the number, so a longer code beginning with 0x9 does not count.
    EXPECT_EQ(LogLines("code 0x9,"), 1) << Log();
    EXPECT_EQ(LogLines("code 0x8540"), 1) << Log();
}

TEST_F(Rasteriser, ASpaceHasNoPixelsAndIsNoFailure) {
    Start(24, kMsGothic);
    for (UINT code : {0x20u, 0x8140u}) {
        Glyph g = Render(code);
        EXPECT_NE(g.bits, nullptr);
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
        EXPECT_EQ(g.pitch, 0);
        EXPECT_GT(g.advanceX, 0);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(Rasteriser, FailuresAreLoggedForAtMostSoManyCodes) {
    Start(24, kMsGothic);
    // Fifty codes more than the limit, each different and above the two-byte range, so that each
    // one fails.
    const int codes = static_cast<int>(CAAFontFactoryEX::kMaxLoggedCodes) + 50;
    for (int i = 0; i < codes; ++i) {
        Render(0x10000u + static_cast<UINT>(i));
    }
    EXPECT_EQ(LogLines("\n"), static_cast<int>(CAAFontFactoryEX::kMaxLoggedCodes));
    // A new font logs afresh.
    Start(24, kMsGothic);
    Render(0x10000);
    // The log is not emptied between fonts: one line is from the first font and one from the
    // second.
    EXPECT_EQ(LogLines("code 0x10000,"), 2);
}

TEST_F(Rasteriser, WithoutBeginEveryGlyphIsEmpty) {
    // Begin is skipped on purpose; m_dc stays null, so TearDown does not call End either.
    ASSERT_NE(m_factory.Create(24, kMsGothic, 0, 0, 0, 0), nullptr);
    Glyph g = Render(0x82A0);
    EXPECT_NE(g.bits, nullptr);
    EXPECT_EQ(g.width, 0);
    EXPECT_EQ(g.advanceX, 24);
}

TEST_F(Rasteriser, CreateAsksForHalfTheHeightAcross) {
    struct Case {
        int height;
        int bold;
        int width;
        int weight;
    };
    // Half of an odd height is rounded down: 21 asks for a width of 10.
    const Case cases[] = {{20, 1, 10, FW_BOLD}, {21, 0, 10, FW_NORMAL}, {24, 0, 12, FW_NORMAL}};
    for (const Case& c : cases) {
        HFONT font = m_factory.Create(c.height, kMsGothic, c.bold, 0, 0, 0);
        ASSERT_NE(font, nullptr);
        LOGFONTA lf{};
        ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWidth, c.width);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_EQ(m_factory.GetHeight(), c.height);
    }
    // Create again deletes the font before.
    EXPECT_EQ(qzgdi::LiveFontCount(), 1);
}

TEST_F(Rasteriser, FacesAsTheScriptsNameThem) {
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {{kMsGothic, "IPAGothic"}, {kMsMincho, "IPAMincho"}};
    // Has to exist before Create is called, to catch what GDI reports about the faces.
    qztest::GdiLog log;
    for (const Case& c : cases) {
        HFONT font = m_factory.Create(24, c.face, 0, 0, 0, 0);
        qzgdi::FontSource source;
        ASSERT_TRUE(qzgdi::DescribeFont(font, &source));
        EXPECT_EQ(source.family, c.family);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Rasteriser, AMissingFaceGivesAJapaneseFaceAndOneLine) {
    qztest::GdiLog log;
    Start(24, "NoSuchFaceForTheRasteriser");
    EXPECT_GT(Render(0x82A0).width, 0);
    Start(24, "NoSuchFaceForTheRasteriser");
    EXPECT_GT(Render(0x88EA).width, 0);
    // The face is asked for twice but reported once.
    EXPECT_EQ(log.Count("[NoSuchFaceForTheRasteriser] not found"), 1);
}

TEST_F(Rasteriser, BeginReadsTheAscent) {
    Start(24, kMsGothic);
    EXPECT_GT(m_factory.GetAscent(), 12);
    EXPECT_LE(m_factory.GetAscent(), 24);
}

TEST_F(Rasteriser, BitmapsLiveInTheSharedBuffer) {
    Start(48, kMsGothic);
    Glyph g = Render(0x88EA);
    CFontBMPBuffer* buffer = CQZSingleton<CFontBMPBuffer>::GetInstance();
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(buffer->GetCapacity(), static_cast<std::uint32_t>(g.pitch * g.height));
    // Reserve(1) fits the present capacity, so it returns the existing array without replacing it,
    // and the addresses can be compared.
    EXPECT_EQ(g.bits, buffer->Reserve(1));
}

TEST(FontBMPBuffer, GrowsOnlyAndKeepsItsArrayWhenItCannotGrow) {
    CFontBMPBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    BYTE* first = buffer.Reserve(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    EXPECT_EQ(buffer.Reserve(50), first);
    EXPECT_EQ(buffer.Reserve(100), first);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    first[99] = 7;
    // A request that cannot be met returns null and leaves the old array, its capacity and its
    // contents in place.
    EXPECT_EQ(buffer.Reserve(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    EXPECT_EQ(buffer.Reserve(10), first);
    EXPECT_EQ(first[99], 7);
    // Growing may move the array, so first is not used after this.
    BYTE* larger = buffer.Reserve(1000);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 1000u);
    larger[999] = 1;
    buffer.Free();
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

} // namespace
