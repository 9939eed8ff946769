// The glyph dump as a command: the sheet it writes is read back with the graphics layer's
// decoder; what it prints names the font and each glyph's metrics.

#include "platform/d3d9/ImageDecode.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/font/GlyphSheet.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Asking rfind to start at position 0 lets it match only there, which makes it a prefix test that
// does not scan the rest of the line. The lines returned have lost their newline.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(start, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(Qzglyph, WritesOneCellPerCharacterAndItsMetrics) {
    qztest::TempDir dir;
    qztest::ProgramResult r = qztest::RunProgram({QZGLYPH_EXE, "-o", dir / "out.png", "Aあ一"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = qztest::ReadFile(dir / "out.png");
    qzd3d9::RgbaImage image;
    std::string error;
    ASSERT_TRUE(qzd3d9::DecodeRgba(png.data(), png.size(), &image, nullptr, &error)) << error;
    // Three cells of 24 by 24 in one row: 3 * 24 = 72. The coverage loop below relies on these
    // numbers.
    EXPECT_EQ(image.width, 72u);
    EXPECT_EQ(image.height, 24u);
    const std::vector<std::string> metrics = LinesStartingWith(r.out, "0x");
    ASSERT_EQ(metrics.size(), 3u) << r.out;
    // Codes are printed as code page 932 values, not Unicode: あ is 0x82A0 there, and a one-byte
    // code is padded to four digits.
    EXPECT_EQ(metrics[0].rfind("0x0041 w=", 0), 0u) << metrics[0];
    EXPECT_EQ(metrics[1].rfind("0x82A0 w=", 0), 0u) << metrics[1];
    EXPECT_EQ(metrics[2].rfind("0x88EA w=", 0), 0u) << metrics[2];
    EXPECT_NE(metrics[1].find(" pitch="), std::string::npos);
    ASSERT_EQ(LinesStartingWith(r.out, "font IPAGothic (").size(), 1u) << r.out;
    // Each cell holds some white coverage on black.
    for (UINT cell = 0; cell < 3; ++cell) {
        int lit = 0;
        for (UINT y = 1; y < 24; ++y) {
            for (UINT x = cell * 24; x < cell * 24 + 24; ++x) {
                // Red stands for all three channels, as the cells are white on black. Pixel (30,
                // 2) of a 72-wide image starts at byte (2 * 72 + 30) * 4 = 696.
                lit += image.rgba[(y * image.width + x) * 4] > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 8) << cell;
    }
}

TEST(Qzglyph, RefusesWhatItCannotDo) {
    qztest::TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    // F0 9F 98 80 is well-formed UTF-8 for a character that code page 932 lacks, while FF cannot
    // occur in UTF-8 at all, so the two text cases fail at different steps.
    const Case cases[] = {
        {"unknown option", {"--size", "3", "-o", dir / "a.png", "A"}},
        {"no output", {"A"}},
        {"no text", {"-o", dir / "a.png"}},
        {"height out of range", {"--height", "0", "-o", dir / "a.png", "A"}},
        {"height not a number", {"--height", "big", "-o", dir / "a.png", "A"}},
        {"text outside code page 932", {"-o", dir / "a.png", "A\xF0\x9F\x98\x80"}},
        {"not UTF-8", {"-o", dir / "a.png", "\xFF"}},
        {"unwritable output", {"-o", dir / "no/such/folder/a.png", "A"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), QZGLYPH_EXE);
        qztest::ProgramResult r = qztest::RunProgram(argv);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_EQ(r.err.rfind("qzglyph: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_FALSE(qztest::FileExists(dir / "a.png")) << c.what;
    }
}

TEST(Qzglyph, AFaceThatIsNotThereIsSaidAndReplaced) {
    qztest::TempDir dir;
    qztest::ProgramResult r = qztest::RunProgram(
        {QZGLYPH_EXE, "--face", "No Such Face", "--height", "16", "-o", dir / "b.png", "字"});
    // A missing face is not an error: the run succeeds, and the note on stderr names the face used
    // instead, which the test leaves open.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Font face [No Such Face] not found: using ["), std::string::npos)
        << r.err;
    EXPECT_EQ(LinesStartingWith(r.out, "0x8E9A w=").size(), 1u) << r.out;
}

TEST(GlyphSheet, SplitsCodePage932IntoCodes) {
    std::vector<unsigned> codes;
    // 0x82 and 0x81 are lead bytes and take the next byte with them, even 0x40, which is an ASCII
    // @ by itself. 0xB1 is a half-width katakana and stands alone.
    ASSERT_TRUE(qztools::font::SplitCodes("A\x82\xA0\xB1\x81\x40", &codes));
    EXPECT_EQ(codes, (std::vector<unsigned>{0x41, 0x82A0, 0xB1, 0x8140}));
    // A lead byte at the end has no partner, so the whole text is refused.
    EXPECT_FALSE(qztools::font::SplitCodes("A\x82", &codes));
}

} // namespace
