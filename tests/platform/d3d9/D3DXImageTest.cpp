// Image files through the decoding core and the D3DX functions, on the recording fake and on
// the GL backend.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/ImageDecode.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qztest::D3DLogCapture;
using qztest::ImageFixture;

// The pixel at (x, y) of locked or buffered pixels, as the format stores it (little-endian).
std::uint32_t Raw(const void* bits, INT pitch, D3DFORMAT format, UINT x, UINT y) {
    // Rows are stepped by the pitch, not by the width, because a locked row may be longer than its
    // pixels.
    const auto* row = static_cast<const std::uint8_t*>(bits) + static_cast<size_t>(y) * pitch;
    std::uint32_t v = 0;
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        std::memcpy(&v, row + x * 4, 4);
    } else {
        // Every format other than the two 32-bit ones is read as 16 bits per pixel, so a new
        // format of another size needs its own branch. The copy avoids reading through a pointer
        // that may not be aligned.
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        v = p;
    }
    return v;
}

// A failed decode is recorded but the function still returns, so a test that indexes the pixels
// asserts their size first.
qzd3d9::RgbaImage Decoded(const std::string& bytes) {
    qzd3d9::RgbaImage image;
    std::string error;
    EXPECT_TRUE(qzd3d9::DecodeRgba(bytes.data(), bytes.size(), &image, nullptr, &error)) << error;
    return image;
}

// Files with an alpha channel report A8R8G8B8 and those without report X8R8G8B8, grey ones
// included. The header alone is enough here; no pixels are asked for.
TEST(ImageDecode, TheHeaderTellsSizeFormatAndKind) {
    struct Case {
        const char* file;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT kind;
    } cases[] = {
        {"rgba3x2.png", D3DFMT_A8R8G8B8, D3DXIFF_PNG},
        {"rgb3x2.png", D3DFMT_X8R8G8B8, D3DXIFF_PNG},
        {"grey3x2.png", D3DFMT_X8R8G8B8, D3DXIFF_PNG},
        {"greyalpha3x2.png", D3DFMT_A8R8G8B8, D3DXIFF_PNG},
        {"rgba3x2.bmp", D3DFMT_A8R8G8B8, D3DXIFF_BMP},
        {"rgb3x2.bmp", D3DFMT_X8R8G8B8, D3DXIFF_BMP},
        {"rgba3x2.tga", D3DFMT_A8R8G8B8, D3DXIFF_TGA},
        {"rgb3x2_raw.tga", D3DFMT_X8R8G8B8, D3DXIFF_TGA},
        {"flat16x8.jpg", D3DFMT_X8R8G8B8, D3DXIFF_JPG},
    };
    for (const Case& c : cases) {
        std::string bytes = ImageFixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &info), D3D_OK)
            << c.file;
        UINT w = c.kind == D3DXIFF_JPG ? 16 : 3;
        UINT h = c.kind == D3DXIFF_JPG ? 8 : 2;
        EXPECT_EQ(info.Width, w) << c.file;
        EXPECT_EQ(info.Height, h) << c.file;
        EXPECT_EQ(info.Depth, 1u) << c.file;
        EXPECT_EQ(info.MipLevels, 1u) << c.file;
        EXPECT_EQ(info.Format, c.format) << c.file;
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE) << c.file;
        EXPECT_EQ(info.ImageFileFormat, c.kind) << c.file;
    }
}

TEST(ImageDecode, EveryFormatDecodesToThePixelsItWasWrittenWith) {
    // Pixels are listed row by row as red, green, blue, alpha from the highest byte down. A file
    // without alpha decodes as opaque, so 0x40506070 is expected as 0x405060FF.
    const std::uint32_t want[6] = {0x102030FF, 0x40506070, 0x8090A0B0,
                                   0xC0D0E0F0, 0xFF000000, 0x00FF0080};
    struct Case {
        const char* file;
        bool alpha;
    } cases[] = {{"rgba3x2.png", true},  {"rgb3x2.png", false},     {"rgba3x2.bmp", true},
                 {"rgb3x2.bmp", false},  {"rgba3x2.tga", true},     {"rgb3x2_raw.tga", false}};
    for (const Case& c : cases) {
        qzd3d9::RgbaImage image = Decoded(ImageFixture(c.file));
        // Three by two pixels of four bytes; the loop below indexes all of them.
        ASSERT_EQ(image.rgba.size(), 24u) << c.file;
        for (int i = 0; i < 6; ++i) {
            std::uint32_t rgba = 0;
            for (int k = 0; k < 4; ++k) {
                // Joins the bytes in memory order, so 10 20 30 FF becomes 0x102030FF on a host of
                // either byte order.
                rgba = rgba << 8 | image.rgba[static_cast<size_t>(i) * 4 + k];
            }
            std::uint32_t expected = c.alpha ? want[i] : (want[i] | 0xFF);
            EXPECT_EQ(rgba, expected) << c.file << " pixel " << i;
        }
    }
    // Grey is r = g = b.
    qzd3d9::RgbaImage grey = Decoded(ImageFixture("grey3x2.png"));
    ASSERT_EQ(grey.rgba.size(), 24u);
    // Bytes 4 to 7 are the second pixel; its alpha is filled in as opaque.
    EXPECT_EQ(grey.rgba[4], grey.rgba[5]);
    EXPECT_EQ(grey.rgba[5], grey.rgba[6]);
    EXPECT_EQ(grey.rgba[7], 0xFF);
}

// Sends each bad file through the decoder and through the D3DX header function. The decoder must
// give a reason and leave the image empty; the header function must return an error and log one
// line.
TEST(ImageDecode, MalformedFilesAreRefusedWithAReason) {
    for (const auto& bad : qztest::MalformedImages(ImageFixture("rgba3x2.png"))) {
        qzd3d9::RgbaImage image;
        D3DXIMAGE_INFO info{};
        std::string error;
        EXPECT_FALSE(qzd3d9::DecodeRgba(bad.bytes.data(), bad.bytes.size(), &image, &info, &error))
            << bad.name;
        EXPECT_FALSE(error.empty()) << bad.name;
        EXPECT_TRUE(image.rgba.empty()) << bad.name;
        // Created after the decode above, so it collects the lines of the header call alone.
        D3DLogCapture log;
        HRESULT hr = D3DXGetImageInfoFromFileInMemory(bad.bytes.data(), UINT(bad.bytes.size()),
                                                      &info);
        // A cut in the image data shows only when it is decoded.
        if (bad.name == "cut inside IDAT") {
            EXPECT_EQ(hr, D3D_OK) << bad.name;
        } else {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << bad.name;
            EXPECT_EQ(log.lines.size(), 1u) << bad.name;
        }
    }
}

TEST(ImageDecode, TextureSidesRoundUpAndTheLimitsHold) {
    // A side rounds up to the next power of two, so 300 becomes 512 while 256 stays. Two limits
    // show in the cases: 16384x1 is refused for its side, and 8192x4096 for its area although 8192
    // is allowed as a side.
    struct Case {
        UINT w, h, tw, th;
        bool fits;
    } cases[] = {{300, 200, 512, 256, true}, {256, 256, 256, 256, true}, {1, 1, 1, 1, true},
                 {800, 600, 1024, 1024, true}, {5000, 10, 8192, 16, true},
                 {9000, 1, 16384, 1, false},   {5000, 5000, 8192, 8192, false},
                 {8192, 2048, 8192, 2048, true}, {8192, 2049, 8192, 4096, false}};
    // The texture for an image that fits can still be too large once rounded.
    for (const Case& c : cases) {
        EXPECT_EQ(qzd3d9::TextureSide(0, c.w), c.tw) << c.w;
        EXPECT_EQ(qzd3d9::TextureSide(D3DX_DEFAULT, c.h), c.th) << c.h;
        std::string error;
        EXPECT_EQ(qzd3d9::WithinTextureLimits(c.tw, c.th, &error), c.fits) << c.w << "x" << c.h;
    }
    // A side that is asked for is kept as it is, power of two or not.
    EXPECT_EQ(qzd3d9::TextureSide(300, 5), 300u);
}

// Channels are cut, not rounded. The second pixel, 87 46 0B, becomes 16, 17 and 1 in R5G6B5, which
// packs to 0x8221. One-bit alpha is the top bit of the source alpha, so 0x80 gives 1 and 0x7F
// gives 0. Formats with an unused X part have it set, in the padding as well.
TEST(ImageDecode, ConversionIntoEveryFormatTruncatesAndPads) {
    qzd3d9::RgbaImage image = Decoded(ImageFixture("convert4x1.png"));
    struct Case {
        D3DFORMAT format;
        std::uint32_t pixels[4];
        std::uint32_t padding;
    } cases[] = {
        {D3DFMT_A8R8G8B8, {0xFFFFFFFF, 0xFF87460B, 0x8008FC04, 0x7FF0F0F0}, 0},
        {D3DFMT_X8R8G8B8, {0xFFFFFFFF, 0xFF87460B, 0xFF08FC04, 0xFFF0F0F0}, 0xFF000000},
        {D3DFMT_R5G6B5, {0xFFFF, 0x8221, 0x0FE0, 0xF79E}, 0},
        {D3DFMT_A1R5G5B5, {0xFFFF, 0xC101, 0x87E0, 0x7BDE}, 0},
        {D3DFMT_X1R5G5B5, {0xFFFF, 0xC101, 0x87E0, 0xFBDE}, 0x8000},
    };
    for (const Case& c : cases) {
        qzd3d9::PixelBuffer out;
        std::string error;
        ASSERT_TRUE(qzd3d9::ConvertImage(image, nullptr, c.format, 8, 2, &out, &error)) << error;
        ASSERT_EQ(out.Width(), 8u);
        for (UINT x = 0; x < 8; ++x) {
            for (UINT y = 0; y < 2; ++y) {
                // The 4x1 image covers only the start of the first row of the 8x2 buffer; the rest
                // must be padding.
                std::uint32_t want = x < 4 && y == 0 ? c.pixels[x] : c.padding;
                EXPECT_EQ(Raw(out.Data(), out.Pitch(), c.format, x, y), want)
                    << c.format << " (" << x << "," << y << ")";
            }
        }
    }
    // Clipped to a smaller buffer, and a source rectangle that leaves the image refused.
    qzd3d9::PixelBuffer small;
    std::string error;
    ASSERT_TRUE(qzd3d9::ConvertImage(image, nullptr, D3DFMT_A8R8G8B8, 2, 1, &small, &error));
    EXPECT_EQ(Raw(small.Data(), small.Pitch(), D3DFMT_A8R8G8B8, 1, 0), 0xFF87460Bu);
    // The right and bottom edges are exclusive, so this takes two pixels, starting with the
    // image's second. Column 2 of the result is already padding.
    RECT inside{1, 0, 3, 1};
    ASSERT_TRUE(qzd3d9::ConvertImage(image, &inside, D3DFMT_A8R8G8B8, 4, 1, &small, &error));
    EXPECT_EQ(Raw(small.Data(), small.Pitch(), D3DFMT_A8R8G8B8, 0, 0), 0xFF87460Bu);
    EXPECT_EQ(Raw(small.Data(), small.Pitch(), D3DFMT_A8R8G8B8, 2, 0), 0u);
    // The right edge 5 goes past the image width of 4. The call fails instead of clipping the
    // rectangle, unlike a target that is too small.
    RECT outside{2, 0, 5, 1};
    EXPECT_FALSE(qzd3d9::ConvertImage(image, &outside, D3DFMT_A8R8G8B8, 4, 1, &small, &error));
    // A 24-bit target is refused here; the texture functions replace that format before they
    // convert.
    EXPECT_FALSE(qzd3d9::ConvertImage(image, nullptr, D3DFMT_R8G8B8, 4, 1, &small, &error));
}

// The texture and surface functions, on each backend.
class D3DXImage : public testing::TestWithParam<bool> {
protected:
    // The parameter is true for the GL backend and false for the fake, which has to be installed
    // before the device is created.
    void SetUp() override {
        if (!GetParam()) {
            qzd3d9::fake::Install();
        }
        t = std::make_unique<qztest::TestDevice>();
        ASSERT_NE(t->device, nullptr);
        dev = t->device;
    }
    // The device goes first, while the backend that made it is still installed.
    void TearDown() override {
        t.reset();
        if (!GetParam()) {
            qzd3d9::fake::Uninstall();
        }
    }
    // Asks for one mip level, no usage flags and no filtering. A width or height of 0 lets the
    // function take the side from the image, rounded up to a power of two.
    HRESULT Create(const std::string& bytes, D3DFORMAT format, IDirect3DTexture9** texture,
                   UINT width = 0, UINT height = 0, D3DPOOL pool = D3DPOOL_MANAGED,
                   D3DXIMAGE_INFO* info = nullptr) {
        return D3DXCreateTextureFromFileInMemoryEx(dev, bytes.data(), UINT(bytes.size()), width,
                                                   height, 1, 0, format, pool, D3DX_FILTER_NONE,
                                                   D3DX_FILTER_NONE, 0, info, nullptr, texture);
    }
    // The texture's level 0, as the format stores it.
    std::vector<std::uint32_t> Read(IDirect3DTexture9* texture, D3DSURFACE_DESC* desc) {
        // Fills the caller's description as well, and its size and format drive the loop below.
        // Pixel (x, y) ends up at index y * Width + x.
        texture->GetLevelDesc(0, desc);
        D3DLOCKED_RECT locked{};
        std::vector<std::uint32_t> out;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc->Height; ++y) {
            for (UINT x = 0; x < desc->Width; ++x) {
                out.push_back(Raw(locked.pBits, locked.Pitch, desc->Format, x, y));
            }
        }
        texture->UnlockRect(0);
        return out;
    }

    std::unique_ptr<qztest::TestDevice> t;
    IDirect3DDevice9* dev = nullptr;
};

// The 3x2 image lands in a 4x2 texture whose fourth column is 0, while the info still reports the
// size of the file. The stored order puts alpha on top, so the RGBA pixel 0x102030FF reads as
// 0xFF102030.
TEST_P(D3DXImage, ATextureIsTheImageAtTheTopLeftOfAPowerOfTwo) {
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Create(ImageFixture("rgba3x2.png"), D3DFMT_UNKNOWN, &texture, 0, 0, D3DPOOL_MANAGED,
                     &info),
              D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    D3DSURFACE_DESC desc{};
    std::vector<std::uint32_t> p = Read(texture, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    const std::vector<std::uint32_t> want = {0xFF102030, 0x70405060, 0xB08090A0, 0,
                                             0xF0C0D0E0, 0x00FF0000, 0x8000FF00, 0};
    EXPECT_EQ(p, want);
    texture->Release();
}

// An unknown format follows the file, which has no alpha here, and a 24-bit request quietly
// becomes X8R8G8B8. Formats that cannot be made turn into A8R8G8B8 with one log line.
TEST_P(D3DXImage, TheFormatAskedForIsMadeOrReplaced) {
    struct Case {
        D3DFORMAT asked, made;
        bool logged;
    } cases[] = {{D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8, false},  {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, false},
                 {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},     {D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, false},
                 {D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, false}, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, true},
                 {D3DFORMAT(0x12345678), D3DFMT_A8R8G8B8, true}};
    for (const Case& c : cases) {
        D3DLogCapture log;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(Create(ImageFixture("rgb3x2.png"), c.asked, &texture), D3D_OK) << c.asked;
        D3DSURFACE_DESC desc{};
        std::vector<std::uint32_t> p = Read(texture, &desc);
        EXPECT_EQ(desc.Format, c.made) << c.asked;
        EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u) << c.asked;
        // An RGB source is opaque.
        if (c.made == D3DFMT_A8R8G8B8 || c.made == D3DFMT_X8R8G8B8) {
            // Index 4 is the first pixel of the second row, since the texture is four wide.
            EXPECT_EQ(p[4] >> 24, 0xFFu) << c.asked;
        }
        texture->Release();
    }
}

// Two columns keep the first two pixels of each image row and lose the third; the two rows below
// the image are 0. Neither side is rounded or scaled.
TEST_P(D3DXImage, ASizeGivenIsKeptWithTheImageClippedOrPadded) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Create(ImageFixture("rgba3x2.png"), D3DFMT_A8R8G8B8, &texture, 2, 4), D3D_OK);
    D3DSURFACE_DESC desc{};
    std::vector<std::uint32_t> p = Read(texture, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(p, (std::vector<std::uint32_t>{0xFF102030, 0x70405060, 0xF0C0D0E0, 0x00FF0000, 0, 0,
                                             0, 0}));
    texture->Release();
}

TEST_P(D3DXImage, ImagesBeyondTheLimitsAndMalformedFilesMakeNoTexture) {
    std::string png = ImageFixture("rgba3x2.png");
    for (const auto& bad : qztest::MalformedImages(png)) {
        D3DLogCapture log;
        // The pointer is only a marker and is never followed. Finding it unchanged proves that a
        // failed call does not write to the caller's variable.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
        EXPECT_TRUE(FAILED(Create(bad.bytes, D3DFMT_UNKNOWN, &texture))) << bad.name;
        EXPECT_EQ(texture, reinterpret_cast<IDirect3DTexture9*>(0x1)) << bad.name;
        EXPECT_EQ(log.lines.size(), 1u) << bad.name;
    }
    // The same image then loads.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(Create(png, D3DFMT_UNKNOWN, &texture), D3D_OK);
    texture->Release();
}

// Create passes no usage flags, and Direct3D 9 does not let a default-pool texture be locked
// unless it is dynamic. The texture is made but cannot be filled, so the call must fail and hand
// nothing back.
TEST_P(D3DXImage, ADefaultPoolTextureCannotBeFilledAndIsNotKept) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_TRUE(FAILED(Create(ImageFixture("rgba3x2.png"), D3DFMT_A8R8G8B8, &texture, 0, 0,
                              D3DPOOL_DEFAULT)));
    EXPECT_EQ(texture, nullptr);
}

// One surface is larger than the 3x2 image and one is smaller, to cover both padding and clipping.
TEST_P(D3DXImage, ASurfaceGetsTheOverlapAtItsTopLeft) {
    struct Case {
        UINT w, h;
    } cases[] = {{8, 4}, {2, 1}};
    for (const Case& c : cases) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(dev->CreateOffscreenPlainSurface(c.w, c.h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &surface, nullptr),
                  D3D_OK);
        // What was there goes.
        D3DLOCKED_RECT locked{};
        surface->LockRect(&locked, nullptr, 0);
        // Fills the surface with a value other than 0, so the zeros found later must have been
        // written by the load.
        std::memset(locked.pBits, 0x5A, static_cast<size_t>(locked.Pitch) * c.h);
        surface->UnlockRect();
        std::string png = ImageFixture("rgba3x2.png");
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, png.data(),
                                                  UINT(png.size()), nullptr, D3DX_FILTER_NONE, 0,
                                                  &info),
                  D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 0, 0), 0xFF102030u);
        EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 1, 0), 0x70405060u);
        // These pixels exist only on the 8x4 surface: right of the image, the image's last pixel,
        // below the image, and the far corner.
        if (c.w > 3) {
            EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 3, 0), 0u);
            EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 2, 1), 0x8000FF00u);
            EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 0, 2), 0u);
            EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_A8R8G8B8, 7, 3), 0u);
        }
        surface->UnlockRect();
        surface->Release();
    }
}

// Scaling would spread the 3x2 image over the whole 6x4 surface. Instead its last pixel stays at
// (2, 1), and (3, 1) is already padding.
TEST_P(D3DXImage, ASurfaceLoadWithAFilterCopiesUnscaledAndSaysSoOnce) {
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(6, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface,
                                               nullptr),
              D3D_OK);
    std::string png = ImageFixture("rgba3x2.png");
    D3DLogCapture log;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, png.data(),
                                                  UINT(png.size()), nullptr, D3DX_FILTER_LINEAR,
                                                  0, nullptr),
                  D3D_OK);
    }
    // Once per process: a run before this one may have heard it already.
    EXPECT_LE(log.lines.size(), 1u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // The source alpha of this pixel is 0x80, but X8R8G8B8 stores 0xFF in that byte, and the
    // padding gets it too.
    EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_X8R8G8B8, 2, 1), 0xFF00FF00u);
    EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_X8R8G8B8, 3, 1), 0xFF000000u);
    surface->UnlockRect();
    // A bad file leaves the surface as it was.
    std::string cut = png.substr(0, 30);
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, cut.data(),
                                              UINT(cut.size()), nullptr, D3DX_FILTER_NONE, 0,
                                              nullptr),
              D3DXERR_INVALIDDATA);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(Raw(locked.pBits, locked.Pitch, D3DFMT_X8R8G8B8, 2, 1), 0xFF00FF00u);
    surface->UnlockRect();
    surface->Release();
}

// Runs each test of the fixture twice. The names must agree with SetUp, where false selects the
// fake.
INSTANTIATE_TEST_SUITE_P(Backends, D3DXImage, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Gl" : "Fake";
                         });

} // namespace
