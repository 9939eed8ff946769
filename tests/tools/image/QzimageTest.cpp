// The image writer, as a library and as the qzimage command; what it writes is read back with
// the graphics layer's decoder.

#include "platform/d3d9/ImageDecode.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using qztools::image::Color;
using qztools::image::Layer;

// Empty bytes mean either no file or an empty one, so tests that need to tell them apart also ask
// FileExists.
struct Written {
    int status = -1;
    std::string err;
    std::string bytes;
};

class Qzimage : public testing::Test {
protected:
    // Puts the program and -o with a path in the test's own folder in front of args, so callers
    // give just the rest. The file is looked for whatever the exit status, which lets a failed run
    // show that it left nothing.
    Written Run(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {QZIMAGE_EXE, "-o", m_dir / name});
        qztest::ProgramResult r = qztest::RunProgram(args);
        return {r.status, r.err,
                qztest::FileExists(m_dir / name) ? qztest::ReadFile(m_dir / name) : ""};
    }
    qztest::TempDir m_dir;
};

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. After a failed decode the image may hold no pixels, so callers check its size before
// reading any.
qzd3d9::RgbaImage Decode(const std::string& bytes) {
    qzd3d9::RgbaImage image;
    std::string error;
    EXPECT_TRUE(qzd3d9::DecodeRgba(bytes.data(), bytes.size(), &image, nullptr, &error)) << error;
    return image;
}

// There is no bounds check: x and y must lie inside the image. Pixel (3, 2) of an 8-wide image
// starts at byte (2 * 8 + 3) * 4 = 76.
Color At(const qzd3d9::RgbaImage& image, UINT x, UINT y) {
    const std::uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return Color{p[0], p[1], p[2], p[3]};
}

// The channels are widened to int, so a difference below zero does not wrap before abs.
bool Close(const Color& a, const Color& b, int tolerance) {
    auto near = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

TEST(ImageWriter, LayersAreDrawnInOrderAndReplaceWhatIsBelow) {
    std::vector<Layer> layers(5);
    std::string error;
    ASSERT_TRUE(qztools::image::ParseLayer("fill:10203040", &layers[0], &error));
    ASSERT_TRUE(qztools::image::ParseLayer("hgrad:000000FF:FF0000FF", &layers[1], &error));
    ASSERT_TRUE(qztools::image::ParseLayer("rect:1,1,2,2:00000000", &layers[2], &error));
    ASSERT_TRUE(qztools::image::ParseLayer("rect:3,0,9,9:ABCDEF80", &layers[3], &error));
    ASSERT_TRUE(qztools::image::ParseLayer("vgrad:00FF0010:00FF0000", &layers[4], &error));
    qztools::image::Canvas plain = qztools::image::Render(6, 4, {layers[0]});
    EXPECT_EQ(plain.At(5, 3), (Color{0x10, 0x20, 0x30, 0x40}));
    qztools::image::Canvas c = qztools::image::Render(6, 4, {layers[0], layers[1], layers[2], layers[3]});
    EXPECT_EQ(c.At(0, 0), (Color{0, 0, 0, 255}));
    // The gradient reaches its end colour in the last column, so column x of 6 holds 255 * x / 5:
    // 51 at x = 1 and 102 at x = 2.
    EXPECT_EQ(c.At(1, 0), (Color{51, 0, 0, 255}));
    EXPECT_EQ(c.At(2, 3), (Color{102, 0, 0, 255}));
    // The transparent rectangle overwrites the gradient with zeros instead of letting it show
    // through. The one checked next runs past the right and bottom edges and is clipped.
    EXPECT_EQ(c.At(1, 1), (Color{0, 0, 0, 0}));
    EXPECT_EQ(c.At(5, 3), (Color{0xAB, 0xCD, 0xEF, 0x80}));
    qztools::image::Canvas v = qztools::image::Render(1, 3, {layers[4]});
    // Row 1 of 3 is halfway, so alpha lies midway between 0x10 and 0: 8.
    EXPECT_EQ(v.At(0, 1), (Color{0, 0xFF, 0, 8}));
    Layer checker;
    ASSERT_TRUE(qztools::image::ParseLayer("checker:2:FFFFFFFF:000000FF", &checker, &error));
    qztools::image::Canvas k = qztools::image::Render(4, 4, {checker});
    // With cells 2 pixels wide, (1, 1) is in cell (0, 0), (2, 1) in cell (1, 0) and (2, 2) in cell
    // (1, 1); cells whose column and row add up to an even number take the first colour.
    EXPECT_EQ(k.At(1, 1), (Color{255, 255, 255, 255}));
    EXPECT_EQ(k.At(2, 1), (Color{0, 0, 0, 255}));
    EXPECT_EQ(k.At(2, 2), (Color{255, 255, 255, 255}));
}

TEST(ImageWriter, MalformedLayersAreRefused) {
    for (const char* text : {"", "fill", "fill:1020304", "fill:1020304G", "fill:10203040:1",
                             "rect:1,2,3:FFFFFFFF", "rect:1,2,3,x:FFFFFFFF", "rect:-1,0,1,1:FFFFFFFF",
                             "checker:0:FFFFFFFF:000000FF", "checker:2:FFFFFFFF", "hgrad:FFFFFFFF",
                             "blur:FFFFFFFF"}) {
        Layer layer;
        // Fresh for each text, so a message left by an earlier refusal cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(qztools::image::ParseLayer(text, &layer, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(Qzimage, EveryFormatReadsBackWithTheDescribedPixels) {
    // rect takes x, y, width and height: the first covers columns 2 to 4 and rows 1 to 2, so (3,
    // 2) lies inside it and (5, 2) just outside. The second is the single corner pixel (7, 3).
    const std::vector<std::string> layers = {"--size", "8x4", "fill:204060FF",
                                             "rect:2,1,3,2:C0804020", "rect:7,3,1,1:FFFFFF80"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool alpha;
        int tolerance;
    } cases[] = {
        {"a.png", {}, true, 0},
        {"a.bmp", {}, true, 0},
        {"a24.bmp", {"--channels", "3"}, false, 0},
        {"a.tga", {}, true, 0},
        {"araw.tga", {"--no-rle"}, true, 0},
        {"a.jpg", {"--quality", "100"}, false, 12},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), layers.begin(), layers.end());
        Written w = Run(c.name, args);
        ASSERT_EQ(w.status, 0) << c.name << ": " << w.err;
        qzd3d9::RgbaImage image = Decode(w.bytes);
        ASSERT_EQ(image.width, 8u) << c.name;
        ASSERT_EQ(image.height, 4u) << c.name;
        // Formats without alpha decode as opaque, while the colour is still expected as given: the
        // alpha is dropped, not blended in.
        auto want = [&](Color k) {
            if (!c.alpha) {
                k.a = 255;
            }
            return k;
        };
        EXPECT_TRUE(Close(At(image, 0, 0), want({0x20, 0x40, 0x60, 0xFF}), c.tolerance)) << c.name;
        EXPECT_TRUE(Close(At(image, 3, 2), want({0xC0, 0x80, 0x40, 0x20}), c.tolerance)) << c.name;
        // JPEG smears a lone pixel and hard edges, so these two are checked only where the
        // tolerance is 0.
        if (c.tolerance == 0) {
            EXPECT_TRUE(Close(At(image, 7, 3), want({0xFF, 0xFF, 0xFF, 0x80}), 0)) << c.name;
            EXPECT_TRUE(Close(At(image, 5, 2), want({0x20, 0x40, 0x60, 0xFF}), 0)) << c.name;
        }
    }
    // Grey is the mean of r, g and b; with alpha it keeps the alpha.
    Written grey = Run("g.png", {"--channels", "2", "--size", "1x1", "fill:306090C0"});
    ASSERT_EQ(grey.status, 0) << grey.err;
    // (0x30 + 0x60 + 0x90) / 3 = 0x60.
    EXPECT_EQ(At(Decode(grey.bytes), 0, 0), (Color{0x60, 0x60, 0x60, 0xC0}));
}

TEST_F(Qzimage, CutKeepsTheFirstBytes) {
    Written whole = Run("whole.png", {"--size", "16x16", "fill:FF0000FF"});
    Written cut = Run("cut.png", {"--cut", "20", "--size", "16x16", "fill:FF0000FF"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    // Holds only if two runs with the same arguments write the same bytes.
    EXPECT_EQ(cut.bytes, whole.bytes.substr(0, 20));
    // A cut past the end keeps the file whole.
    Written long_ = Run("long.png", {"--cut", "100000", "--size", "16x16", "fill:FF0000FF"});
    EXPECT_EQ(long_.bytes, whole.bytes);
}

TEST_F(Qzimage, ABadArgumentWritesNothingAndExits1) {
    // No list here may be empty, as the labels below read args.back().
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "8x"},
        {"--size", "0x4"},
        {"--channels", "5", "--size", "4x4"},
        {"--quality", "0", "--size", "4x4"},
        {"--cut", "-1", "--size", "4x4"},
        {"--size", "4x4", "--bogus"},
        {"--size", "4x4", "fill:zz"},
        {"fill:FFFFFFFF"},
        {"--size"},
    };
    for (const auto& args : cases) {
        Written w = Run("out.png", args);
        EXPECT_EQ(w.status, 1) << args.back();
        EXPECT_TRUE(w.bytes.empty()) << args.back();
        EXPECT_FALSE(qztest::FileExists(m_dir / "out.png")) << args.back();
        EXPECT_EQ(std::count(w.err.begin(), w.err.end(), '\n'), 1) << w.err;
    }
    // The format comes from the extension, so an unknown or absent one is refused.
    for (const char* name : {"out.gif", "out"}) {
        Written w = Run(name, {"--size", "4x4"});
        EXPECT_EQ(w.status, 1) << name;
        EXPECT_FALSE(qztest::FileExists(m_dir / name)) << name;
    }
    // Run would add -o, so this case starts the program itself.
    qztest::ProgramResult noOutput = qztest::RunProgram({QZIMAGE_EXE, "--size", "4x4"});
    EXPECT_EQ(noOutput.status, 1);
}

} // namespace
