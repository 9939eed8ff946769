// The sample game's shaders and pictures through the engine's resource functions, drawn for
// real on the GL backend (llvmpipe under SDL's offscreen driver) and read back.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/ImageDecode.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qztest::Hex;
using qztest::Near;

// The quad of the built-in meshes: corners (0 or 1, 0 or 1), z the register offset.
struct Corner {
    // Three packed floats, 12 bytes, which is the layout D3DFVF_XYZ describes; DrawQuad passes
    // sizeof(Corner) as the stride, so another member here needs another vertex format there.
    float x, y, z;
};
const Corner kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
// Triangles 0-1-2 and 2-1-3 share the diagonal from corner 1 to corner 2 and wind the same way.
const WORD kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// EveryBuiltInShaderCreates expects a live count of 5 after loading these, so the list and that
// number change together.
const char* const kVertexShaders[] = {"PartRender.vso", "PartsRender.vso",
                                      "AtmosphericPolygon.vso", "StringRender.vso",
                                      "BBRender.vso"};

// Each test gets its own window and device. The helpers set the constants, load shaders through
// the game's managers and draw the unit quad; the tests then compare pixels that were read back.
class SampleShaders : public testing::Test {
protected:
    void SetUp() override {
        // The log in a folder of its own; the content is read where the build put it.
        SetApplicationFolder(m_log.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        SetApplicationFolder(std::string(QZ_DEMO_DIR) + "/");
        g_CallbackManager.ClearAll();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        // A failed assertion ends SetUp and googletest skips the test body, but TearDown still
        // runs. The 800x600 size matches m_window and the projection in SetObjectAt.
        ASSERT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 800, 600,
                                              D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
                  S_OK);
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        AddDeviceReleaseCallback(&ReleaseAllPixelShaders);
        // A borrowed pointer: no reference is added, so it must not be used once
        // ReleaseDirectXGraphics has run.
        dev = g_pD3DDevice;
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Opaque black is the background that the PartRender test expects around its part.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override {
        // The device goes first, while the release callbacks from SetUp are still registered;
        // clearing the callbacks earlier would drop them before they could run.
        ReleaseDirectXGraphics();
        ClearDeviceCallbacks();
        g_AdapterInfo.Clear();
        g_CallbackManager.ClearAll();
        // These globals outlive the fixture, so they are put back to their defaults for the next
        // test in the process.
        g_DXPPManager = CQZDXPPManager();
        qzd3d9::ResetSwitches();
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }
    // c0-c3 for an object at (x, y) on the 800x600 screen.
    void SetObjectAt(float x, float y) {
        D3DXMATRIX world, ortho, wvp, transposed;
        D3DXMatrixTranslation(&world, x, y, 0);
        // Bottom 600 and top 0 make y grow downwards, as on the screen. The point (100, 50) lands
        // at clip x 100 * 2 / 800 - 1 = -0.75 and clip y 1 - 50 * 2 / 600 = 0.83.
        D3DXMatrixOrthoOffCenterLH(&ortho, 0, 800, 600, 0, 0, 1);
        D3DXMatrixMultiply(&wvp, &world, &ortho);
        // D3DX matrices are meant for row vectors; after the transpose each constant register
        // holds one column, ready for a dot product with the position.
        D3DXMatrixTranspose(&transposed, &wvp);
        dev->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
        const float c4[4] = {1, 0, 0, 0};
        dev->SetVertexShaderConstantF(4, c4, 1);
    }
    void DrawQuad() {
        dev->SetFVF(D3DFVF_XYZ);
        // A fatal assertion leaves only this helper: the calling test is marked failed but goes on
        // to read the pixels.
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                              D3DFMT_INDEX16, kQuad, sizeof(Corner)),
                  D3D_OK);
    }
    IDirect3DVertexShader9* Vertex(const char* name) {
        Handle<_tagQZVertexShader> handle;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers check the returned pointer for null, and the manager keeps the
        // shader, so they must not release it.
        EXPECT_EQ(LoadVertexShader(&handle, name), 1) << name;
        CQZVertexShaderCtrl* ctrl = g_VertexShaderManager.Get(handle);
        return ctrl != nullptr ? ctrl->GetShader() : nullptr;
    }
    IDirect3DPixelShader9* Pixel(const char* name) {
        // Works as Vertex does, with the pixel shader manager as the owner.
        Handle<_tagQZPixelShader> handle;
        EXPECT_EQ(LoadPixelShader(&handle, name), 1) << name;
        CQZPixelShaderCtrl* ctrl = g_PixelShaderManager.Get(handle);
        return ctrl != nullptr ? ctrl->GetShader() : nullptr;
    }
    // A 4x4 managed A8R8G8B8 texture of one colour.
    IDirect3DTexture9* Flat(D3DCOLOR argb) {
        // The caller owns the single reference and must release it.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Rows are Pitch bytes apart, which may be more than the 16 bytes of four texels.
                // A D3DCOLOR has the same layout as an A8R8G8B8 texel, so its four bytes are
                // copied as they are.
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4,
                            &argb, 4);
            }
        }
        texture->UnlockRect(0);
        return texture;
    }

    qztest::TempDir m_log;
    // As a member the window is destroyed only after TearDown, so it outlives the device made on
    // it.
    qztest::TestWindow m_window{800, 600};
    IDirect3DDevice9* dev = nullptr;
};

TEST_F(SampleShaders, EveryBuiltInShaderCreates) {
    for (const char* name : kVertexShaders) {
        EXPECT_NE(Vertex(name), nullptr) << name;
    }
    EXPECT_NE(Pixel("AlphaFade.pso"), nullptr);
    // The counts are exact, so a shader left over from an earlier test would fail them too.
    EXPECT_EQ(g_VertexShaderManager.GetLiveCount(), 5u);
    EXPECT_EQ(g_PixelShaderManager.GetLiveCount(), 1u);
}

TEST_F(SampleShaders, PartRenderDrawsAPictureTexelForTexel) {
    IDirect3DVertexShader9* vs = Vertex("PartRender.vso");
    ASSERT_NE(vs, nullptr);
    Handle<_tagQZTexture> handle;
    ASSERT_EQ(CreateTextureFromFile(&handle, "bg\\room.png", D3DFMT_X8R8G8B8), 1);
    CQZDefoTexture* room = g_TextureManager.Get(handle);
    ASSERT_EQ(room->GetDesc().Width, 1024u);
    // A 64x32 part across the window's corner and the sill, drawn at (100, 50).
    const float px = 470, py = 240, tw = 1024, th = 1024;
    // Direct3D 9 puts pixel centres on whole coordinates. Moved by half a pixel, the quad spans
    // 99.5 to 163.5, covers pixels 100 to 163 and samples each texel at its centre.
    SetObjectAt(100 - 0.5f, 50 - 0.5f);
    const float c5[4] = {0, 0, 64, 32};
    const float c6[4] = {px / tw, py / th, (px + 64) / tw, (py + 32) / th};
    const float c7[4] = {1, 1, 1, 1};
    dev->SetVertexShaderConstantF(5, c5, 1);
    dev->SetVertexShaderConstantF(6, c6, 1);
    dev->SetVertexShaderConstantF(7, c7, 1);
    dev->SetVertexShader(vs);
    dev->SetTexture(0, room->GetTexture());
    // No pixel shader is set, so the fixed-function stage multiplies the texel by the vertex
    // colour; with c7 all ones the texel comes through unchanged.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Point sampling keeps neighbouring texels from blending, which a comparison with a tolerance
    // of 1 depends on.
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DrawQuad();
    qztest::Pixels p = qztest::ReadBackBuffer(dev);
    ASSERT_EQ(p.width, 800u);
    std::string png = qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/bg/room.png");
    qzd3d9::RgbaImage image;
    std::string error;
    ASSERT_TRUE(qzd3d9::DecodeRgba(png.data(), png.size(), &image, nullptr, &error)) << error;
    int wrong = 0;
    // The scan takes in two pixels around the 64x32 part, so a quad that is shifted or too large
    // shows up as well.
    for (UINT y = 48; y < 84; ++y) {
        for (UINT x = 98; x < 166; ++x) {
            bool inside = x >= 100 && x < 164 && y >= 50 && y < 82;
            std::uint32_t want = 0xFF000000u;
            if (inside) {
                // The index is computed in float because px and py are floats. For a 1024-wide
                // picture it reaches (271 * 1024 + 533) * 4 = 1112148, below 2^24, so it stays
                // exact.
                const std::uint8_t* s =
                    &image.rgba[((py + (y - 50)) * image.width + (px + (x - 100))) * 4];
                want |= std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2];
            }
            // The counter rises only on a mismatch. The first four are printed and the rest are
            // just counted for the check below.
            if (!Near(p.At(x, y), want, 1) && ++wrong < 5) {
                ADD_FAILURE() << "(" << x << "," << y << ") " << Hex(p.At(x, y)) << " want "
                              << Hex(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    dev->SetTexture(0, nullptr);
    dev->SetVertexShader(nullptr);
}

TEST_F(SampleShaders, AlphaFadeTintsTheFirstPictureAndTakesTheSecondsAlpha) {
    IDirect3DVertexShader9* vs = Vertex("PartRender.vso");
    IDirect3DPixelShader9* ps = Pixel("AlphaFade.pso");
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    // A flat colour gives the same sample at any coordinate and with any filter, so only the
    // shader's arithmetic decides the result.
    IDirect3DTexture9* picture = Flat(D3DCOLOR_ARGB(200, 200, 100, 40));
    IDirect3DTexture9* mask = Flat(D3DCOLOR_ARGB(128, 10, 20, 30));
    // An A8R8G8B8 target shows the alpha that was written.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(800, 600, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                 D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    // GetSurfaceLevel and GetRenderTarget each add a reference, which the releases at the end give
    // back.
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    dev->SetRenderTarget(0, level);
    dev->SetDepthStencilSurface(nullptr);
    // Cleared to zero in all four channels, so the pixel checked outside the quad must still read
    // 0.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SetObjectAt(10 - 0.5f, 10 - 0.5f);
    const float c5[4] = {0, 0, 16, 16};
    const float c6[4] = {0, 0, 1, 1};
    // The vertex colour does not count: the pixel shader reads none.
    const float c7[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    dev->SetVertexShaderConstantF(5, c5, 1);
    dev->SetVertexShaderConstantF(6, c6, 1);
    dev->SetVertexShaderConstantF(7, c7, 1);
    const float tint[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    dev->SetPixelShaderConstantF(0, tint, 1);
    dev->SetVertexShader(vs);
    dev->SetPixelShader(ps);
    // The stages matter: with the two swapped, the colour would come from the mask as about (5,
    // 20, 8) instead of (100, 100, 10).
    dev->SetTexture(0, picture);
    dev->SetTexture(1, mask);
    DrawQuad();
    qztest::Pixels p = qztest::ReadTarget(dev, level);
    // (200 * 0.5, 100 * 1, 40 * 0.25), alpha 200 * 0.5 * 128 / 255.
    std::uint32_t want = D3DCOLOR_ARGB(50, 100, 100, 10);
    // The quad covers pixels 10 to 25, so (17, 17) lies inside it and (30, 30) outside. The
    // tolerance of 2 takes up rounding, such as alpha 50.2 stored as 50.
    EXPECT_TRUE(Near(p.At(17, 17), want, 2)) << Hex(p.At(17, 17)) << " want " << Hex(want);
    EXPECT_EQ(p.At(30, 30), 0u);
    // The back buffer is bound again before the test's own target is released, so the device no
    // longer holds that target.
    dev->SetRenderTarget(0, back);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    dev->SetVertexShader(nullptr);
    dev->SetPixelShader(nullptr);
    back->Release();
    level->Release();
    target->Release();
    picture->Release();
    mask->Release();
}

} // namespace
