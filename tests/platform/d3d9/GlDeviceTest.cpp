// The GL backend's resource rules, refusals, Reset, the adapter's answers and the shader
// checks.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/gl/GlDirect3D.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "tests/support/D3D9Support.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Exercises the OpenGL implementation of the Direct3D 9 device through its public interfaces:
// reference counts, lock and pool rules, Reset, draw bounds, shader checks and Present. The
// fixture owns a TestDevice and hands its device to the tests as dev, while the GlAdapter tests
// create their own IDirect3D9. Behaviour is altered through the global Switches(), which a test
// sets before the call they affect. Refusals are checked by their result code and, in several
// tests, by the lines a D3DLogCapture collected.
class GlDeviceRules : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with a null device.
        ASSERT_NE(t.device, nullptr);
        dev = t.device;
    }
    qztest::TestDevice t;
    // A plain copy of t.device with no reference of its own. A test that releases the device
    // itself must also clear t.device.
    IDirect3DDevice9* dev = nullptr;
};

TEST_F(GlDeviceRules, SurfaceLevelIsTheSameObjectAndCountsWithItsTexture) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* a = nullptr;
    IDirect3DSurface9* b = nullptr;
    texture->GetSurfaceLevel(0, &a);
    texture->GetSurfaceLevel(0, &b);
    EXPECT_EQ(a, b);
    // Creation gives 1 and each of the two GetSurfaceLevel calls adds 1 to the texture, so this
    // AddRef makes 4. The three Releases that follow bring it back to 1, two of them through the
    // surface pointers.
    EXPECT_EQ(texture->AddRef(), 4u);
    texture->Release();
    a->Release();
    b->Release();
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(GlDeviceRules, GettersAddAReferenceAndTheDeviceHoldsOneOnWhatIsBound) {
    IDirect3DTexture9* texture = nullptr;
    dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    dev->SetTexture(0, texture);
    EXPECT_EQ(texture->Release(), 1u); // the device's
    IDirect3DBaseTexture9* bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    // GetTexture raised the count to 2, so this Release falls back to the device's own reference.
    EXPECT_EQ(bound->Release(), 1u);
    dev->SetTexture(0, nullptr); // frees it

    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    // At least the device's reference, the getter's and this one. The exact number depends on how
    // many the device keeps. Two Releases follow, one for AddRef and one for the getter.
    EXPECT_GE(target->AddRef(), 3u);
    target->Release();
    target->Release();
    depth->Release();
}

TEST_F(GlDeviceRules, LockRules) {
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* target = nullptr;
    dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
    dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                       nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Four pixels of 4 bytes each.
    EXPECT_EQ(locked.Pitch, 16);
    // A level that is already locked refuses a second lock and keeps the first one, so one
    // UnlockRect succeeds and the next has nothing to undo.
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    // The order is left, top, right, bottom, so the right edge of 5 lies past the width of 4.
    RECT outside{2, 2, 5, 3};
    EXPECT_EQ(managed->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    // A render target is always made in the default pool.
    IDirect3DTexture9* refused = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                 &refused, nullptr),
              D3DERR_INVALIDCALL);
    managed->Release();
    target->Release();
}

TEST_F(GlDeviceRules, SizesAreExactUnlessThePowerOfTwoSwitchIsOn) {
    // With the switch on, each side is rounded up on its own: 200 to 256 and 30 to 32. 64 and 1
    // are powers of two already and stay as they are.
    struct Case {
        bool pow2;
        UINT w, h, wantW, wantH;
    } cases[] = {{false, 200, 30, 200, 30}, {true, 200, 30, 256, 32}, {true, 64, 1, 64, 1}};
    for (const Case& c : cases) {
        qzd3d9::Switches().roundTexturesToPow2 = c.pow2;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            dev->CreateTexture(c.w, c.h, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
        D3DSURFACE_DESC desc{};
        // The description reports the size really made, so a caller can learn that its request was
        // rounded.
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.wantW);
        EXPECT_EQ(desc.Height, c.wantH);
        texture->Release();
    }
}

TEST_F(GlDeviceRules, MismatchedRenderTargetDataIsRefused) {
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    // Size and format must both equal the back buffer's, 64x64 X8R8G8B8. Even A8R8G8B8, which has
    // the same number of bits per pixel, is refused because nothing is converted.
    struct Case {
        UINT w, h;
        D3DFORMAT format;
        HRESULT want;
    } cases[] = {{64, 64, D3DFMT_X8R8G8B8, D3D_OK},
                 {32, 64, D3DFMT_X8R8G8B8, D3DERR_INVALIDCALL},
                 {64, 64, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
                 {64, 64, D3DFMT_R5G6B5, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(
            dev->CreateOffscreenPlainSurface(c.w, c.h, c.format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
        EXPECT_EQ(dev->GetRenderTargetData(back, copy), c.want) << c.w << " " << c.format;
        copy->Release();
    }
    // A source that is no render target.
    IDirect3DSurface9* plain = nullptr;
    IDirect3DSurface9* copy = nullptr;
    dev->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr);
    dev->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    // The two surfaces agree in size and format, so only the kind of the source can cause this
    // refusal.
    EXPECT_EQ(dev->GetRenderTargetData(plain, copy), D3DERR_INVALIDCALL);
    plain->Release();
    copy->Release();
    back->Release();
}

TEST_F(GlDeviceRules, ReadbackOfAnOpaqueFormatGivesFullAlpha) {
    // The colour is cleared with alpha 0, yet reads back as 0xFF because the format stores no
    // alpha.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0);
    EXPECT_EQ(qztest::ReadBackBuffer(dev).At(10, 10), 0xFF123456u);
    IDirect3DTexture9* texture = nullptr;
    dev->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Byte 3 is the unused high byte of the little-endian pixel. Nothing has been written to the
    // texture yet, so the filling is already there at creation.
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[3], 0xFF);
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(GlDeviceRules, StrictResetRefusesWhileADefaultPoolObjectLives) {
    qzd3d9::Switches().strictReset = true;
    qztest::D3DLogCapture log;
    IDirect3DTexture9* target = nullptr;
    dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                       nullptr);
    // These states are moved away from their defaults so that the checks after the Reset can tell
    // a restored default from a value that was never touched.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    dev->SetTransform(D3DTS_WORLD, &m);
    D3DVIEWPORT9 vp{1, 1, 4, 4, 0, 1};
    dev->SetViewport(&vp);
    D3DPRESENT_PARAMETERS params = t.params;
    // A new size with unequal sides, so the viewport and back buffer checks below would notice an
    // old size or swapped sides.
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 48;
    // The refusal leaves the device usable: once the render target is gone, the same parameters
    // are accepted.
    EXPECT_EQ(dev->Reset(&params), D3DERR_INVALIDCALL);
    EXPECT_EQ(log.lines.size(), 1u);
    target->Release();
    ASSERT_EQ(dev->Reset(&params), D3D_OK);

    DWORD value = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, TRUE);
    dev->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    // Stage 0 goes back to MODULATE, while the stages after it start at DISABLE, as stage 1 shows.
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    D3DMATRIX world{};
    dev->GetTransform(D3DTS_WORLD, &world);
    // The world transform is the identity again, so the translation by 1 in x is gone.
    EXPECT_EQ(world._41, 0.0f);
    EXPECT_EQ(world._11, 1.0f);
    dev->GetViewport(&vp);
    // The viewport is set to cover the whole of the new back buffer.
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 48u);
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 48u);
    back->Release();
}

TEST_F(GlDeviceRules, ResetInPlayLogsTheLeftoversAndGoesOn) {
    qztest::D3DLogCapture log;
    IDirect3DSurface9* depth = nullptr;
    dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                   nullptr);
    // With strictReset left off, a living default-pool surface does not stop the Reset. It costs
    // one log line that names its kind and size, and the surface still belongs to the test, which
    // releases it.
    EXPECT_EQ(dev->Reset(&t.params), D3D_OK);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("depth-stencil surface 16x16"), std::string::npos);
    depth->Release();
}

TEST_F(GlDeviceRules, ObjectsOutliveTheirDevice) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    dev->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr);
    dev->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
    // Bound on purpose: the device must give up this reference when it goes, or the texture's last
    // Release below would not return 0.
    dev->SetTexture(0, texture);
    // The count reaches 0 although three resources are alive, so they hold no counted reference on
    // the device.
    EXPECT_EQ(dev->Release(), 0u);
    // The device is gone, so the fixture must not keep a pointer to it. dev is stale from here on
    // too.
    t.device = nullptr;
    // Orphaned: their memory goes with their last reference, no GL call is made.
    D3DLOCKED_RECT locked{};
    // The orphaned texture can still be locked and unlocked.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(GlDeviceRules, DrawsThatWouldReadOutsideTheBuffersAreRefused) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    dev->CreateVertexBuffer(4 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
    dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    WORD* idx = nullptr;
    ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
    // The second triangle, 2 1 7, reaches past the four vertices. The first is fine as it stands.
    const WORD values[6] = {0, 1, 2, 2, 1, 7};
    std::memcpy(idx, values, sizeof values);
    ib->Unlock();
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetStreamSource(0, vb, 0, 12);
    dev->SetIndices(ib);
    // The base is added to each index read. With base 2 the triangle 0 1 2 becomes 2 3 4, one past
    // the last vertex, and with base -1 it starts below 0. Starting at index 3, two triangles need
    // indices 3 to 8 of a buffer that ends at 5. Drawing no primitives is refused as well.
    struct Case {
        INT base;
        UINT start, prims;
        HRESULT want;
    } cases[] = {
        {0, 0, 1, D3D_OK},             // 0 1 2
        {0, 0, 2, D3DERR_INVALIDCALL}, // index 7 past 4 vertices
        {1, 0, 1, D3D_OK},             // 1 2 3
        {2, 0, 1, D3DERR_INVALIDCALL}, // 2 3 4
        {-1, 0, 1, D3DERR_INVALIDCALL},
        {0, 3, 2, D3DERR_INVALIDCALL}, // past the index buffer
        {0, 0, 0, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // The declared range, 0 with 4 vertices, is the same in every row, so it cannot be what
        // separates accepted from refused draws.
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, 0, 4, c.start, c.prims),
                  c.want)
            << c.base << " " << c.start << " " << c.prims;
    }
    // A draw from memory leaves no stream or indices set.
    float v[3 * 3] = {};
    const WORD tri[3] = {0, 1, 2};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, tri, D3DFMT_INDEX16, v, 12),
              D3D_OK);
    // These are the arguments of the first accepted row. They fail now because the draw before
    // cleared stream 0 and the indices.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    // Three vertices allow indices 0 to 2, so the 3 is refused. Draws from memory get the same
    // range check as draws from buffers.
    const WORD far[3] = {0, 1, 3};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, far, D3DFMT_INDEX16, v, 12),
              D3DERR_INVALIDCALL);
    vb->Release();
    ib->Release();
}

TEST_F(GlDeviceRules, UploadsPastTheRegisterFilesAreRefused) {
    // Room for eight registers of four floats, enough for the largest count passed below.
    float data[4 * 8] = {};
    // The vertex file has 256 registers: 250 + 6 just fits and 250 + 7 does not. The pixel file
    // has 32, so register 31 takes a count of 1 only.
    EXPECT_EQ(dev->SetVertexShaderConstantF(250, data, 6), D3D_OK);
    EXPECT_EQ(dev->SetVertexShaderConstantF(250, data, 7), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetPixelShaderConstantF(31, data, 1), D3D_OK);
    EXPECT_EQ(dev->SetPixelShaderConstantF(31, data, 2), D3DERR_INVALIDCALL);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a test of start plus count alone would let this
    // through.
    EXPECT_EQ(dev->SetPixelShaderConstantF(0xFFFFFFFFu, data, 2), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceRules, BadShadersAreRefusedWithOneLogLineEach) {
    std::vector<std::uint8_t> good = qztest::ShaderFixture("textured_quad.vso");
    std::vector<std::uint8_t> pixel = qztest::ShaderFixture("tinted.pso");
    std::vector<std::uint8_t> ps14 = qztest::ShaderFixture("texld14.pso");
    ASSERT_FALSE(good.empty());
    // Eight bytes are two tokens: the closing END and the one before it.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 8);
    std::vector<std::uint8_t> four(good.begin(), good.begin() + 4);
    // Keeps the good shader's length and its first token, the version, so the refusal has to come
    // from reading the instructions.
    std::vector<std::uint8_t> garbage(good.size(), 0x5A);
    std::memcpy(garbage.data(), good.data(), 4);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        bool vertex;
    } cases[] = {{"4 bytes", &four, true},
                 {"cut before END", &cut, true},
                 {"pixel stream as vertex", &pixel, true},
                 {"vertex stream as pixel", &good, false},
                 {"ps_1_4 texld", &ps14, false},
                 {"garbage after the version", &garbage, true}};
    for (const Case& c : cases) {
        // A fresh capture for each case, so the line count starts at zero every time.
        qztest::D3DLogCapture log;
        const DWORD* tokens = reinterpret_cast<const DWORD*>(c.bytes->data());
        UINT length = static_cast<UINT>(c.bytes->size());
        if (c.vertex) {
            // A marker that is never dereferenced. It shows that a refused creation does not write
            // the output pointer at all, not even to null.
            IDirect3DVertexShader9* untouched = reinterpret_cast<IDirect3DVertexShader9*>(0x1);
            EXPECT_EQ(dev->CreateVertexShader(tokens, length, &untouched), D3DERR_INVALIDCALL)
                << c.name;
            EXPECT_EQ(untouched, reinterpret_cast<IDirect3DVertexShader9*>(0x1));
        } else {
            IDirect3DPixelShader9* untouched = reinterpret_cast<IDirect3DPixelShader9*>(0x1);
            EXPECT_EQ(dev->CreatePixelShader(tokens, length, &untouched), D3DERR_INVALIDCALL)
                << c.name;
            EXPECT_EQ(untouched, reinterpret_cast<IDirect3DPixelShader9*>(0x1));
        }
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
    }
    qztest::D3DLogCapture log;
    IDirect3DPixelShader9* shader = nullptr;
    // Passing a length of 0 does not skip the checks: the same ps_1_4 stream is refused again,
    // with one log line.
    ASSERT_EQ(dev->CreatePixelShader(reinterpret_cast<const DWORD*>(ps14.data()), 0, &shader),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(log.lines.size(), 1u);
}

TEST_F(GlDeviceRules, PresentAndCooperativeLevelCanBeScripted) {
    // Each call takes the next scripted result. When the list is used up, the call answers
    // normally, hence the D3D_OK at the end of both sequences.
    qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
    qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

// An observer sees each presented back buffer, rows from the top, and only while it is set.
TEST_F(GlDeviceRules, APresentObserverReadsThePresentedBackBuffer) {
    // The second clear paints only the top ten rows, so a frame read upside down would show the
    // strip at the wrong end.
    const RECT top{0, 0, 64, 10};
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFFC08040, 1.0f, 0), D3D_OK);
    int presents = 0;
    std::vector<std::uint8_t> corner;
    std::vector<std::uint8_t> below;
    // Starts as true, so the check after the Present also fails if the observer never ran.
    bool outside = true;
    // The lambda writes to the test's locals by reference, so the observer has to be removed
    // before the test returns.
    qzd3d9::SetPresentObserver([&](const qzd3d9::IPresentedFrame& frame) {
        ++presents;
        EXPECT_EQ(frame.Width(), 64u);
        EXPECT_EQ(frame.Height(), 64u);
        // Two columns by rows 9 and 10: row 9 is the last of the strip and row 10 the first of the
        // background. The bytes come as red, green, blue without alpha, top row first, so two
        // strip pixels precede two background ones.
        EXPECT_TRUE(frame.ReadRgb(62, 9, 2, 2, corner));
        EXPECT_TRUE(frame.ReadRgb(0, 0, 64, 64, below));
        // Each read must be refused: columns 60 to 64 run one past the edge, a width of 0 is
        // empty, and column 64 lies outside altogether. A single one accepted leaves outside true.
        outside = frame.ReadRgb(60, 60, 5, 1, below) || frame.ReadRgb(0, 0, 0, 1, below) ||
                  frame.ReadRgb(64, 0, 1, 1, below);
    });
    EXPECT_TRUE(qzd3d9::HasPresentObserver());
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(corner, (std::vector<std::uint8_t>{0xC0, 0x80, 0x40, 0xC0, 0x80, 0x40, 0x10, 0x20,
                                                 0x30, 0x10, 0x20, 0x30}));
    EXPECT_FALSE(outside);
    // A Present the script fails reaches no observer.
    qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(presents, 1);
    qzd3d9::SetPresentObserver(nullptr);
    EXPECT_FALSE(qzd3d9::HasPresentObserver());
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(presents, 1);
}

TEST_F(GlDeviceRules, FullScreenScalesTheBackBufferAndPublishesTheTransform) {
    SDL_Window* sdl = qzplatform::SdlWindowOf(t.window.Hwnd());
    D3DPRESENT_PARAMETERS params = t.params;
    params.Windowed = FALSE;
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 16;
    ASSERT_EQ(dev->Reset(&params), D3D_OK);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int w = 0, h = 0;
    // Read after the switch to full screen, since the expected scale depends on the size the
    // window got from the desktop.
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Uniformly scaled to fit, centred with black bars.
    float scale = std::min(w / 32.0f, h / 16.0f);
    qzplatform::PresentTransform transform = qzplatform::GetPresentTransform(t.window.Hwnd());
    EXPECT_FLOAT_EQ(transform.scale, scale);
    EXPECT_FLOAT_EQ(transform.offsetX, (w - static_cast<int>(32 * scale + 0.5f)) / 2);
    EXPECT_FLOAT_EQ(transform.offsetY, (h - static_cast<int>(16 * scale + 0.5f)) / 2);
    float x = 0, y = 0;
    // A window point built from back buffer position (10, 4) must map back to it, which ties the
    // published transform to the function used for converting positions.
    qzplatform::WindowToBackBuffer(t.window.Hwnd(), transform.offsetX + 10 * scale,
                                   transform.offsetY + 4 * scale, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 4);
    ASSERT_EQ(dev->Reset(&t.params), D3D_OK);
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // The windowed transform is read after a new Present, where back buffer and window match and
    // the scale is 1.
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FLOAT_EQ(qzplatform::GetPresentTransform(t.window.Hwnd()).scale, 1.0f);
}

TEST(GlAdapter, AnswersFromTheMachine) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    // These answers hold for Mesa's software renderer under SDL's offscreen video driver. On
    // another setup the description, the driver name and the display width would differ.
    EXPECT_NE(std::string(id.Description).find("llvmpipe"), std::string::npos) << id.Description;
    EXPECT_EQ(std::string(id.Driver), "offscreen");
    EXPECT_EQ(id.WHQLLevel, 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    D3DCAPS9 caps{};
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    // No power-of-two limit is reported, in line with textures keeping their exact sizes while the
    // rounding switch is off.
    EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u);
    // Support depends on usage and format together. Compressed and 4-bit-per-channel textures are
    // turned down, and D24S8 is offered for depth while D32 is not.
    struct Format {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT want;
    } formats[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3DERR_NOTAVAILABLE},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, f.usage, f.type, f.format),
            f.want)
            << f.format;
    }
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, TRUE),
              D3DERR_NOTAVAILABLE);
    // Zero shows that none of the queries above left a reference behind.
    EXPECT_EQ(d3d->Release(), 0u);
    // An SDK version that is not accepted gives null instead of an object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

TEST(GlAdapter, DriverVersionIsTheLastDottedNumber) {
    // The strings begin with the GL version, so the first number is the wrong one: the last dotted
    // group wins, 22.3.6 rather than 4.5. The leading zero in "03" is read as plain 3.
    struct Case {
        const char* text;
        UINT a, b, c;
    } cases[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", 22, 3, 6},
                 {"4.6.0 NVIDIA 535.54.03", 535, 54, 3},
                 {"no numbers", 0, 0, 0}};
    for (const Case& c : cases) {
        // Left uninitialized, so the "no numbers" row also proves that all three parts are written
        // as 0 when nothing matches.
        UINT parts[3];
        qzd3d9::gl::GlDirect3D::ParseDriverVersion(c.text, parts);
        EXPECT_EQ(parts[0], c.a) << c.text;
        EXPECT_EQ(parts[1], c.b) << c.text;
        EXPECT_EQ(parts[2], c.c) << c.text;
    }
}

TEST(GlAdapter, ReferenceDeviceUsesTheLeastDemandingContext) {
    qztest::TestWindow window(32, 32);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Zeroed, so EnableAutoDepthStencil stays off and the device is made without a depth buffer.
    // The last Clear relies on that.
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 32;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = TRUE;
    params.hDeviceWindow = window.Hwnd();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window.Hwnd(), 0, &params, &device), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    // Creating the device is not enough: the cleared colour must also come back, so the context
    // has to render and read correctly.
    EXPECT_EQ(qztest::ReadBackBuffer(device).At(0, 0), 0xFF336699u);
    // No depth buffer asked, none to clear.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    device->Release();
    d3d->Release();
}

} // namespace
