// The device resources over the recording fake: image files into textures and surfaces, the
// factories' failures, and what each kind does when the device is lost and reset.

#include "engine/graphics/ImageLoaderD3DX.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZIndexBuffer.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"
#include "engine/render/ResourceManager.h"
#include "platform/d3d9/fake/FakeDevice.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ImageFixtures.h"

#include <cstring>
#include <functional>

namespace {

using qztest::ImageFixture;
using TextureHandle = Handle<_tagQZTexture>;

// Counts the lines of the log that name a file in brackets.
int LinesNaming(const std::string& log, const std::string& name) {
    int count = 0;
    for (std::string::size_type at = log.find("[" + name + "]"); at != std::string::npos;
         at = log.find("[" + name + "]", at + 1)) {
        ++count;
    }
    return count;
}

// Starts a device for each test and registers the resource kinds, so that the lost, reset and
// release lists reach what the tests create. Image files are written through Put and then opened
// by bare name.
class DeviceResources : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDevice();
        // Every kind on the lists, as the game's start-up puts them.
        RegisterIndexBufferCallbacks();
        RegisterVertexBufferCallbacks();
        RegisterZBufferCallbacks();
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        AddDeviceReleaseCallback(&ReleaseAllPixelShaders);
        RegisterSurfaceCallbacks();
    }
    void TearDown() override {
        // Depth buffers and the tables are not on the release list.
        g_ZBufferManager.ReleaseAll();
        RenderSystem::g_ResourceManager.ReleaseAll();
        GraphicsTest::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes) { qztest::WriteFile(m_dir / name, bytes); }
    void PutFixture(const std::string& name) { Put(name, ImageFixture(name)); }
    CQZDefoTexture* Texture(TextureHandle handle) { return g_TextureManager.Get(handle); }
    // Level 0 of a texture as the format stores it, row by row.
    std::vector<std::uint32_t> Pixels(CQZDefoTexture* texture) {
        std::vector<std::uint32_t> out;
        const D3DSURFACE_DESC& d = texture->GetDesc();
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->GetTexture()->LockRect(0, &locked, nullptr, 0))) {
            return out;
        }
        // The two 32-bit formats take four bytes a pixel and anything else is read as two, so a
        // format of another size needs its own case here before a test can use it.
        UINT bpp = d.Format == D3DFMT_A8R8G8B8 || d.Format == D3DFMT_X8R8G8B8 ? 4 : 2;
        for (UINT y = 0; y < d.Height; ++y) {
            for (UINT x = 0; x < d.Width; ++x) {
                std::uint32_t v = 0;
                // Rows are stepped by the pitch, which may exceed width times bpp. In a 4x2
                // texture of four-byte pixels, x=2, y=1 lies at Pitch + 8 and becomes element 6 of
                // the result. A two-byte pixel leaves the upper half of v at zero.
                std::memcpy(&v, static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * bpp,
                            bpp);
                out.push_back(v);
            }
        }
        texture->GetTexture()->UnlockRect(0);
        return out;
    }
    // The order matters: default-pool objects must be freed before Reset, and they can be made
    // again only on a device that has been reset. A failed ASSERT leaves just this helper, so the
    // calling test would go on without the reset callbacks having run.
    void LoseAndReset() {
        RunDeviceLostCallbacks();
        ASSERT_EQ(g_pD3DDevice->Reset(CurrentPresentParameters()), D3D_OK);
        RunDeviceResetCallbacks();
    }
};

// GetSize reports the image and GetDesc the texture that holds it: the width of 3 rounds up to 4,
// while the height of 2 is a power of two already.
TEST_F(DeviceResources, AFileTextureIsItsImageAtTheTopLeftOfAPowerOfTwo) {
    PutFixture("rgba3x2.png");
    TextureHandle handle;
    ASSERT_EQ(CreateTextureFromFile(&handle, "rgba3x2.png", D3DFMT_A8R8G8B8), 1);
    CQZDefoTexture* texture = Texture(handle);
    ASSERT_NE(texture, nullptr);
    UINT w = 0, h = 0;
    texture->GetSize(&w, &h);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(texture->GetDesc().Width, 4u);
    EXPECT_EQ(texture->GetDesc().Height, 2u);
    EXPECT_EQ(texture->GetDesc().Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetPool(), D3DPOOL_MANAGED);
    // Four values to a row: the image fills the first three and the padding column, elements 3 and
    // 7, reads 0. A pixel with zero alpha keeps its colour, as 0x00FF0000 shows.
    EXPECT_EQ(Pixels(texture), (std::vector<std::uint32_t>{0xFF102030, 0x70405060, 0xB08090A0, 0,
                                                           0xF0C0D0E0, 0x00FF0000, 0x8000FF00,
                                                           0}));
    // Its loader kept the source's information after letting go of the bytes.
    CImageLoaderD3DX loader;
    loader.SetFileName("rgba3x2.png");
    IDirect3DTexture9* made = nullptr;
    ASSERT_EQ(loader.CreateTexture(&made), D3D_OK);
    EXPECT_EQ(loader.GetSourceInfo()->Width, 3u);
    EXPECT_EQ(loader.GetSourceInfo()->Height, 2u);
    made->Release();
    // An RGB source is opaque.
    PutFixture("rgb3x2.png");
    TextureHandle rgb;
    ASSERT_EQ(CreateTextureFromFile(&rgb, "rgb3x2.png", D3DFMT_A8R8G8B8), 1);
    // Elements 3 and 7 are left out because they are the padding column, not part of the image.
    for (UINT i : {0u, 1u, 2u, 4u, 5u, 6u}) {
        EXPECT_EQ(Pixels(Texture(rgb))[i] >> 24, 0xFFu) << i;
    }
}

// Each side rounds up by itself to the next power of two: 300x200 gives 512x256 and 5000x10 gives
// 8192x16. A side of 9000 would need 16384 and the creation fails, which the table marks with a
// zero size.
TEST_F(DeviceResources, FileTexturesRoundUpToPowersOfTwoWithinTheLimits) {
    struct Case {
        const char* file;
        UINT w, h;
    } cases[] = {{"size300x200.png", 512, 256}, {"size256x256.png", 256, 256},
                 {"size1x1.png", 1, 1},         {"size800x600.png", 1024, 1024},
                 {"size5000x10.png", 8192, 16}, {"size9000x1.png", 0, 0}};
    for (const Case& c : cases) {
        PutFixture(c.file);
        TextureHandle handle;
        int made = CreateTextureFromFile(&handle, c.file, D3DFMT_X8R8G8B8);
        EXPECT_EQ(made, c.w != 0 ? 1 : 0) << c.file;
        if (made) {
            EXPECT_EQ(Texture(handle)->GetDesc().Width, c.w) << c.file;
            EXPECT_EQ(Texture(handle)->GetDesc().Height, c.h) << c.file;
            // Removing each texture keeps the manager empty, so the live count at the end shows
            // that the refused files left nothing behind.
            g_TextureManager.Remove(&handle);
        }
    }
    // The bytes are those of a 3x2 image with its stated size changed to 5000x5000. A side of 5000
    // passes in the table above, so the refusal does not come from the side length alone.
    Put("huge.png", qztest::PatchPngSize(ImageFixture("rgba3x2.png"), 5000, 5000));
    TextureHandle handle;
    EXPECT_EQ(CreateTextureFromFile(&handle, "huge.png", D3DFMT_X8R8G8B8), 0);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
}

TEST_F(DeviceResources, FileTexturesInEveryFormat) {
    PutFixture("convert4x1.png");
    struct Case {
        D3DFORMAT format;
        // Expected values as the texture stores them. Channels lose their low bits without
        // rounding: 0x08FC04 in 5-6-5 becomes 1, 63 and 0, which is 0x0FE0, where rounding FC
        // would give 62. One-bit alpha is the top bit of the source alpha, so 0x80 sets it and
        // 0x7F clears it. The unused bits of the X formats read as ones.
        std::uint32_t pixels[4];
    } cases[] = {
        {D3DFMT_A8R8G8B8, {0xFFFFFFFF, 0xFF87460B, 0x8008FC04, 0x7FF0F0F0}},
        {D3DFMT_X8R8G8B8, {0xFFFFFFFF, 0xFF87460B, 0xFF08FC04, 0xFFF0F0F0}},
        {D3DFMT_R5G6B5, {0xFFFF, 0x8221, 0x0FE0, 0xF79E}},
        {D3DFMT_A1R5G5B5, {0xFFFF, 0xC101, 0x87E0, 0x7BDE}},
        {D3DFMT_X1R5G5B5, {0xFFFF, 0xC101, 0x87E0, 0xFBDE}},
    };
    for (const Case& c : cases) {
        TextureHandle handle;
        ASSERT_EQ(CreateTextureFromFile(&handle, "convert4x1.png", c.format), 1) << c.format;
        EXPECT_EQ(Texture(handle)->GetDesc().Format, c.format);
        EXPECT_EQ(Pixels(Texture(handle)),
                  std::vector<std::uint32_t>(std::begin(c.pixels), std::end(c.pixels)))
            << c.format;
        g_TextureManager.Remove(&handle);
    }
}

// The same loader is used for the missing, the cut and the repaired file, so no failure may stick
// to it: it has to succeed once good bytes are on disk.
TEST_F(DeviceResources, TheLoaderReadsTheFileAgainForEveryCreation) {
    CImageLoaderD3DX loader;
    loader.SetFileName("picture.png");
    IDirect3DTexture9* made = nullptr;
    // Missing: E_FAIL every time.
    EXPECT_EQ(loader.CreateTexture(&made), E_FAIL);
    EXPECT_EQ(loader.CreateTexture(&made), E_FAIL);
    // A file that fails to decode, then the repaired file.
    std::string png = ImageFixture("rgba3x2.png");
    // find gives the start of the chunk's four-letter type, so adding 8 keeps the type and four
    // bytes of image data. Everything before it is whole, so the file can be read and it is the
    // decoding that fails.
    Put("picture.png", png.substr(0, png.find("IDAT") + 8));
    EXPECT_TRUE(FAILED(loader.CreateTexture(&made)));
    EXPECT_EQ(made, nullptr);
    Put("picture.png", png);
    ASSERT_EQ(loader.CreateTexture(&made), D3D_OK);
    made->Release();
    // A texture that reloads reads what the file holds now.
    TextureHandle handle;
    ASSERT_EQ(CreateTextureFromFile(&handle, "picture.png", D3DFMT_A8R8G8B8), 1);
    EXPECT_EQ(Pixels(Texture(handle))[0], 0xFF102030u);
    PutFixture("convert4x1.png");
    Put("picture.png", ImageFixture("convert4x1.png"));
    // Reload goes back to the file named at creation and keeps the requested format. The size
    // follows the new image, from 3x2 to 4x1, so a size taken before a reload is out of date after
    // it.
    ASSERT_EQ(Texture(handle)->Reload(), 1);
    EXPECT_EQ(Pixels(Texture(handle))[1], 0xFF87460Bu);
    UINT w = 0, h = 0;
    Texture(handle)->GetSize(&w, &h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 1u);
}

TEST_F(DeviceResources, MalformedImagesMakeNothingAndNameTheFileOnce) {
    std::string png = ImageFixture("rgba3x2.png");
    for (const auto& bad : qztest::MalformedImages(png)) {
        Put("bad.png", bad.bytes);
        ClearLog();
        // A non-null starting value makes an overwritten handle visible: a failed creation must
        // leave it exactly as the caller had it.
        TextureHandle texture(0x12345);
        EXPECT_EQ(CreateTextureFromFile(&texture, "bad.png", D3DFMT_A8R8G8B8), 0) << bad.name;
        EXPECT_EQ(texture, TextureHandle(0x12345)) << bad.name;
        Handle<_tagQZSurface> surface(0x6789);
        EXPECT_EQ(CreateSurfaceFromFile(&surface, "bad.png", D3DFMT_A8R8G8B8), 0) << bad.name;
        EXPECT_EQ(surface, Handle<_tagQZSurface>(0x6789)) << bad.name;
        // Two mentions, one from the texture attempt and one from the surface attempt; the
        // ClearLog above keeps earlier cases out of the count.
        EXPECT_EQ(LinesNaming(LogText(), "bad.png"), 2) << bad.name << "\n" << LogText();
        EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u) << bad.name;
        EXPECT_EQ(g_SurfaceManager.GetLiveCount(), 0u) << bad.name;
    }
    Put("bad.png", png);
    TextureHandle texture;
    EXPECT_EQ(CreateTextureFromFile(&texture, "bad.png", D3DFMT_A8R8G8B8), 1);
    Handle<_tagQZSurface> surface;
    EXPECT_EQ(CreateSurfaceFromFile(&surface, "bad.png", D3DFMT_A8R8G8B8), 1);
}

TEST_F(DeviceResources, ASurfaceFromAFileHoldsTheImage) {
    PutFixture("rgb3x2.png");
    Handle<_tagQZSurface> handle;
    ASSERT_EQ(CreateSurfaceFromFile(&handle, "rgb3x2.png", D3DFMT_X8R8G8B8), 1);
    CQZSurface* surface = g_SurfaceManager.Get(handle);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetKind(), 1);
    // A surface keeps the image's own width, unlike a texture, so a row is 3 pixels of 4 bytes and
    // the pitch below is 12.
    EXPECT_EQ(surface->GetWidth(), 3u);
    EXPECT_EQ(surface->GetDesc().Pool, D3DPOOL_SYSTEMMEM);
    int pitch = -1;
    void* bits = surface->Lock(&pitch);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(pitch, 12);
    std::uint32_t v = 0;
    // One pitch down and 8 bytes in is the pixel at x=2, y=1.
    std::memcpy(&v, static_cast<std::uint8_t*>(bits) + pitch + 8, 4);
    EXPECT_EQ(v, 0xFF00FF00u);
    // A second lock fails: null, and the pitch as it was.
    int again = 77;
    EXPECT_EQ(surface->Lock(&again), nullptr);
    EXPECT_EQ(again, 77);
    EXPECT_EQ(surface->Unlock(), D3D_OK);
    // Loading another file into it.
    PutFixture("rgba3x2.png");
    // The new contents are converted to the format the surface already has. This file holds
    // 0x8000FF00 at the pixel read next, yet 0xFF00FF00 comes back, because X8R8G8B8 has no alpha
    // and its spare byte is filled with ones.
    ASSERT_EQ(surface->LoadFile("rgba3x2.png", D3DX_FILTER_NONE, nullptr), 1);
    bits = surface->Lock(&pitch);
    std::memcpy(&v, static_cast<std::uint8_t*>(bits) + pitch + 8, 4);
    EXPECT_EQ(v, 0xFF00FF00u);
    surface->Unlock();
}

TEST_F(DeviceResources, EveryFactoryLeavesItsHandleOnFailure) {
    // The length is given because the bytes begin with a zero; taken as a plain C string, the
    // content would be empty.
    Put("cut.vso", std::string("\x00\x02\xFE\xFF\x01\x00", 6));
    struct Case {
        const char* name;
        // Builds a handle of the right type from the value passed in, runs one factory and returns
        // whether it reported success. The plain integer lets factories with different handle
        // types share one table.
        std::function<bool(std::uint32_t*)> make; // writes the handle it was given
    } cases[] = {
        {"CreateTexture, no format",
         [](std::uint32_t* v) {
             TextureHandle h(*v);
             bool ok = CreateTexture(&h, D3DFMT_UNKNOWN, 8, 8, 0) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreateTexture, no size",
         [](std::uint32_t* v) {
             TextureHandle h(*v);
             bool ok = CreateTexture(&h, D3DFMT_A8R8G8B8, 0, 8, 1) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreateTextureFromFile, missing",
         [](std::uint32_t* v) {
             TextureHandle h(*v);
             bool ok = CreateTextureFromFile(&h, "none.png", D3DFMT_A8R8G8B8) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreateSurface",
         [](std::uint32_t* v) {
             Handle<_tagQZSurface> h(*v);
             bool ok = CreateSurface(&h, 0, 0, D3DFMT_A8R8G8B8) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreateSurfaceFromFile, missing",
         [](std::uint32_t* v) {
             Handle<_tagQZSurface> h(*v);
             bool ok = CreateSurfaceFromFile(&h, "none.png", D3DFMT_A8R8G8B8) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreateZBuffer",
         [](std::uint32_t* v) {
             Handle<_tagQZZBuffer> h(*v);
             bool ok = CreateZBuffer(0, 0, &h) != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"LoadVertexShader, missing",
         [](std::uint32_t* v) {
             Handle<_tagQZVertexShader> h(*v);
             bool ok = LoadVertexShader(&h, "none.vso") != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"LoadVertexShader, cut",
         [](std::uint32_t* v) {
             Handle<_tagQZVertexShader> h(*v);
             bool ok = LoadVertexShader(&h, "cut.vso") != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"LoadPixelShader, a vertex shader",
         [](std::uint32_t* v) {
             Handle<_tagQZPixelShader> h(*v);
             // The same file goes through the pixel shader loader, which makes the second of the
             // two mentions of cut.vso counted below.
             bool ok = LoadPixelShader(&h, "cut.vso") != 0;
             *v = h.GetValue();
             return ok;
         }},
        {"CreatePixelShaderFromMemory, nothing",
         [](std::uint32_t* v) {
             Handle<_tagQZPixelShader> h(*v);
             bool ok = CreatePixelShaderFromMemory(&h, "", 0) != 0;
             *v = h.GetValue();
             return ok;
         }},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0xABCD1234;
        EXPECT_FALSE(c.make(&value)) << c.name;
        EXPECT_EQ(value, 0xABCD1234u) << c.name;
    }
    EXPECT_EQ(g_TextureManager.GetLiveCount() + g_SurfaceManager.GetLiveCount() +
                  g_ZBufferManager.GetLiveCount() + g_VertexShaderManager.GetLiveCount() +
                  g_PixelShaderManager.GetLiveCount(),
              0u);
    // A shader read but refused is named once; a missing one by the file layer alone.
    EXPECT_EQ(LinesNaming(LogText(), "cut.vso"), 2) << LogText();
    EXPECT_NE(LogText().find("Shader [cut.vso] refused"), std::string::npos);
    EXPECT_EQ(LogText().find("Shader [none.vso]"), std::string::npos);
}

TEST_F(DeviceResources, ARenderTargetIsInTheDefaultPoolAndComesBackEmpty) {
    TextureHandle target;
    // The last argument of 1 asks for a render target, which puts the texture in the default pool;
    // with 0, as in the next test, the contents outlive a reset.
    ASSERT_EQ(CreateTexture(&target, D3DFMT_A8R8G8B8, 64, 32, 1), 1);
    CQZDefoTexture* t = Texture(target);
    EXPECT_EQ(t->GetPool(), D3DPOOL_DEFAULT);
    EXPECT_EQ(t->GetDesc().Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(t->GetUsageKind(), 1);
    // From here Reset needs every default-pool object gone, so the lost callbacks have to free the
    // texture first. The CQZDefoTexture itself stays, which is why t remains usable; only its
    // device texture goes and is made again.
    qzd3d9::Switches().strictReset = true;
    RunDeviceLostCallbacks();
    EXPECT_EQ(t->GetTexture(), nullptr);
    EXPECT_EQ(qzd3d9::fake::LiveDefaultPool(), 0);
    // Nothing of the default pool lives, so a strict reset goes through.
    ASSERT_EQ(g_pD3DDevice->Reset(CurrentPresentParameters()), D3D_OK);
    // Discards the calls up to and including the Reset, leaving only what the reset callbacks do.
    // In the expected line, usage 1 is D3DUSAGE_RENDERTARGET, format 21 is D3DFMT_A8R8G8B8 and
    // pool 0 is D3DPOOL_DEFAULT.
    qzd3d9::fake::TakeCalls();
    RunDeviceResetCallbacks();
    ASSERT_NE(t->GetTexture(), nullptr);
    EXPECT_EQ(t->GetDesc().Width, 64u);
    EXPECT_EQ(t->GetDesc().Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(qzd3d9::fake::TakeCalls(),
              (std::vector<std::string>{"CreateTexture(64x32,usage=1,format=21,pool=0)"}));
    EXPECT_EQ(t->SetAsRenderTarget(0), D3D_OK);
}

TEST_F(DeviceResources, ManagedAndFileTexturesKeepTheirContentsThroughALoss) {
    PutFixture("rgba3x2.png");
    TextureHandle file, managed;
    ASSERT_EQ(CreateTextureFromFile(&file, "rgba3x2.png", D3DFMT_A8R8G8B8), 1);
    ASSERT_EQ(CreateTexture(&managed, D3DFMT_X8R8G8B8, 4, 4, 0), 1);
    for (TextureHandle h : {file, managed}) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(Texture(h)->GetTexture()->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Four bytes cover exactly the first pixel. The value differs from the 0xFF102030 the file
        // has there, so a texture read again from disk would be noticed.
        std::memset(locked.pBits, 0x3C, 4);
        Texture(h)->GetTexture()->UnlockRect(0);
    }
    IDirect3DTexture9* before = Texture(file)->GetTexture();
    qzd3d9::Switches().strictReset = true;
    LoseAndReset();
    EXPECT_EQ(Texture(file)->GetTexture(), before);
    for (TextureHandle h : {file, managed}) {
        EXPECT_EQ(Pixels(Texture(h))[0], 0x3C3C3C3Cu);
    }
}

TEST_F(DeviceResources, ADepthBufferFollowsThePresentParametersInUse) {
    // Only the full-screen set gets this format, so seeing it in the creation call after the
    // switch shows that the depth buffer follows the set now in use, not the one it was created
    // under.
    g_DXPPManager.m_fullScreen.AutoDepthStencilFormat = D3DFMT_D24S8;
    Handle<_tagQZZBuffer> handle;
    ASSERT_EQ(CreateZBuffer(320, 240, &handle), 1);
    CQZZBuffer* depth = g_ZBufferManager.Get(handle);
    qzd3d9::fake::TakeCalls();
    ASSERT_EQ(ChangeDisplayMode(-1, -1, 0), S_OK);
    EXPECT_EQ(g_Windowed, 0);
    // The switch makes other device calls as well, so the creation is searched for among them. 75
    // is D3DFMT_D24S8, and the size is the 320x240 asked for, not that of the back buffer.
    std::vector<std::string> calls = qzd3d9::fake::TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CreateDepthStencilSurface(320x240,format=75)"),
              calls.end());
    // A failed re-creation keeps the size, and the next reset asks for it again.
    g_DXPPManager.m_fullScreen.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
    RunDeviceLostCallbacks();
    RunDeviceResetCallbacks();
    // A colour format cannot serve as a depth surface, so the object is left with a null surface;
    // users of GetSurface have to expect that after a reset.
    EXPECT_EQ(depth->GetSurface(), nullptr);
    EXPECT_EQ(depth->GetWidth(), 320u);
    g_DXPPManager.m_fullScreen.AutoDepthStencilFormat = D3DFMT_D16;
    qzd3d9::fake::TakeCalls();
    // The lost callbacks are not needed this time, as there is no surface to free. 80 in the call
    // below is D3DFMT_D16.
    RunDeviceResetCallbacks();
    EXPECT_NE(depth->GetSurface(), nullptr);
    EXPECT_EQ(qzd3d9::fake::TakeCalls(),
              (std::vector<std::string>{"CreateDepthStencilSurface(320x240,format=80)"}));
}

TEST_F(DeviceResources, DefaultPoolBuffersComeBackWithTheirBytes) {
    auto vertices = std::make_unique<CQZVertexBuffer>();
    auto indices = std::make_unique<CQZIndexBuffer>();
    ASSERT_EQ(vertices->Create(12, 3, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT), D3D_OK);
    ASSERT_EQ(indices->Create(6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT), D3D_OK);
    // Writes seed + i at byte i, so seed 10 gives 10 to 45 over the 36 vertex bytes and seed 100
    // gives 100 to 105 over the 6 index bytes. Offset and size 0 lock the whole buffer.
    auto fill = [](auto* buffer, std::size_t size, std::uint8_t seed) {
        void* data = nullptr;
        ASSERT_EQ(buffer->GetBuffer()->Lock(0, 0, &data, 0), D3D_OK);
        for (std::size_t i = 0; i < size; ++i) {
            static_cast<std::uint8_t*>(data)[i] = static_cast<std::uint8_t>(seed + i);
        }
        buffer->GetBuffer()->Unlock();
    };
    auto check = [](auto* buffer, std::size_t size, std::uint8_t seed) {
        void* data = nullptr;
        ASSERT_EQ(buffer->GetBuffer()->Lock(0, 0, &data, 0), D3D_OK);
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_EQ(static_cast<std::uint8_t*>(data)[i], static_cast<std::uint8_t>(seed + i));
        }
        buffer->GetBuffer()->Unlock();
    };
    fill(vertices.get(), 36, 10);
    fill(indices.get(), 6, 100);
    Handle<_tagQZVertexBuffer> vh;
    Handle<_tagQZIndexBuffer> ih;
    // Ownership passes to the manager and the unique_ptrs are empty from here on, so the buffers
    // are reached through their handles. Being in the managers also lets the registered callbacks
    // find them.
    ASSERT_EQ(AddOwned(g_VertexBufferManager, std::move(vertices), &vh), 1);
    ASSERT_EQ(AddOwned(g_IndexBufferManager, std::move(indices), &ih), 1);
    qzd3d9::Switches().strictReset = true;
    RunDeviceLostCallbacks();
    // The device buffer is gone at this point, so the bytes checked after the reset must have been
    // copied out before it was released.
    EXPECT_EQ(g_VertexBufferManager.Get(vh)->GetBuffer(), nullptr);
    ASSERT_EQ(g_pD3DDevice->Reset(CurrentPresentParameters()), D3D_OK);
    RunDeviceResetCallbacks();
    check(g_VertexBufferManager.Get(vh), 36, 10);
    check(g_IndexBufferManager.Get(ih), 6, 100);
    // Managed buffers are left alone.
    auto managed = std::make_unique<CQZVertexBuffer>();
    ASSERT_EQ(managed->Create(4, 1, 0, D3DFVF_XYZ, D3DPOOL_MANAGED), D3D_OK);
    IDirect3DVertexBuffer9* kept = managed->GetBuffer();
    managed->OnLostDevice();
    EXPECT_EQ(managed->GetBuffer(), kept);
    // A size beyond 32 bits is refused.
    EXPECT_EQ(managed->Create(0x10000, 0x10000, 0, 0, D3DPOOL_MANAGED), D3DERR_INVALIDCALL);
}

TEST_F(DeviceResources, TheReleaseListDeletesEveryKindOnIt) {
    PutFixture("rgba3x2.png");
    TextureHandle texture;
    Handle<_tagQZSurface> surface;
    ASSERT_EQ(CreateTextureFromFile(&texture, "rgba3x2.png", D3DFMT_A8R8G8B8), 1);
    ASSERT_EQ(CreateSurface(&surface, 8, 8, D3DFMT_X8R8G8B8), 1);
    // Release goes further than loss: the managers themselves are emptied, whereas a loss keeps
    // the objects and drops at most their device parts.
    RunDeviceReleaseCallbacks();
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    EXPECT_EQ(g_SurfaceManager.GetLiveCount(), 0u);
}

TEST_F(DeviceResources, ResourceTablesOwnTheirHandles) {
    auto& table = RenderSystem::g_ResourceManager.m_textures;
    table.Init(2);
    EXPECT_EQ(table.GetSize(), 2);
    // Get returns a pointer to the slot, so the factory writes the new handle straight into the
    // table, which releases the texture later.
    ASSERT_EQ(CreateTexture(table.Get(1), D3DFMT_A8R8G8B8, 4, 4, 0), 1);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u);
    // Past the size: a null slot, logged once.
    ClearLog();
    EXPECT_TRUE(table.Get(2)->IsNull());
    EXPECT_TRUE(table.Get(-1)->IsNull());
    EXPECT_EQ(LogText(), "Resource table index 2 is outside its 2 entries\n");
    // Sizing again releases what the table held.
    table.Init(1);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    EXPECT_TRUE(table.Get(0)->IsNull());
}

} // namespace
