// The screen adjuster on the recording fake: scale, offsets and quad for each full-screen size,
// what each frame's begin and end ask of the device, and the unscaled fallback.

#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "tests/engine/render/RenderFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using Lines = std::vector<std::string>;

// Checks how the adjuster fits an 800x600 picture onto a full-screen back buffer of another size.
// Initialize works out scale, offsets and quad and makes the virtual-screen texture; BeginFrame
// redirects drawing into that texture, and EndFrame restores the back buffer and draws the texture
// over it as one quad. Windowed, at 800x600, or without its texture or quad, the adjuster just
// clears the target. The formats and the quad mesh must exist before Initialize. QuadVertex
// mirrors the mesh's vertex layout, so that the locked buffer can be read directly.
struct QuadVertex {
    float x, y, z, u, v;
};

class ResolutionAdjusterTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The adjuster's texture needs the render-target format chosen here; without it Initialize
        // falls back to unscaled drawing.
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
    }
    void TearDown() override {
        CQZSingleton<CQZAppDeviceInfo>::Release();
        RenderTest::TearDown();
    }
    // The device again, with that full-screen size; the formats chosen unless told.
    void Restart(UINT fullWidth, UINT fullHeight, bool formats = true) {
        // Calls the GraphicsTest steps by name, skipping RenderTest's, so the manager and the
        // presets live on across the restart. The formats go first, since they were chosen for the
        // old device.
        CQZSingleton<CQZAppDeviceInfo>::Release();
        GraphicsTest::TearDown();
        GraphicsTest::SetUp();
        StartDevice(fullWidth, fullHeight);
        if (formats) {
            ASSERT_EQ(
                CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                1);
        }
    }
    // An adjuster set up as start-up does it, for the full-screen size.
    void Start(QZResolutionAdjuster& adjuster, UINT width, UINT height) {
        ASSERT_EQ(CreateQuadMesh(adjuster.GetMeshHandle()), 1);
        adjuster.Initialize(width, height);
    }
    static std::vector<QuadVertex> Quad(QZResolutionAdjuster& adjuster,
                                        std::vector<std::uint16_t>* indices = nullptr) {
        ID3DXMesh* mesh = g_MeshManager.Get(*adjuster.GetMeshHandle())->GetMesh();
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        // Copied while the buffer is locked, as the pointer is not valid after Unlock. The quad
        // has four vertices and six 16-bit indices.
        std::vector<QuadVertex> out(static_cast<QuadVertex*>(data),
                                    static_cast<QuadVertex*>(data) + 4);
        mesh->UnlockVertexBuffer();
        if (indices != nullptr) {
            mesh->LockIndexBuffer(0, &data);
            indices->assign(static_cast<std::uint16_t*>(data),
                            static_cast<std::uint16_t*>(data) + 6);
            mesh->UnlockIndexBuffer();
        }
        return out;
    }
    // Full screen at the device's full-screen size.
    void GoFullScreen() {
        ASSERT_EQ(ChangeDisplayMode(-1, -1, 0), D3D_OK);
        ASSERT_EQ(g_Windowed, 0);
    }
    static ULONG BackBufferRefs() {
        IDirect3DSurface9* back = nullptr;
        g_pD3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        back->AddRef();
        // The last Release returns the references others hold: the one from GetBackBuffer is given
        // back, and the AddRef and Release between cancel out.
        back->Release();
        return back->Release();
    }
    // The value the calls last gave a render state, or -1.
    static long LastRenderState(const Lines& calls, int state) {
        // The comma keeps state 2 from matching 22 or 27. The last match wins, as on the device,
        // and -1 tells a state never set from one set to 0.
        const std::string prefix = "SetRenderState(" + std::to_string(state) + ",";
        long value = -1;
        for (const std::string& c : calls) {
            if (c.rfind(prefix, 0) == 0) {
                value = std::stol(c.substr(prefix.size()));
            }
        }
        return value;
    }
    static bool Has(const Lines& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(ResolutionAdjusterTest, ScaleOffsetsAndQuadFollowTheFullScreenSize) {
    // The offset is half of what the scaled picture leaves free: at 1280x720 the picture is
    // 960x720 and (1280 - 960) / 2 is 160. At 640x600 the 800 wide picture is wider than the
    // screen, so the offset is negative, (640 - 800) / 2 = -80. That row and 800x1200 have a scale
    // of 1.0 and still need scaling, because the size differs from 800x600.
    struct Case {
        UINT width, height;
        float scale, offsetX, offsetY;
        bool needsScaling;
    } cases[] = {
        {800, 600, 1.0f, 0, 0, false},    {1024, 768, 1.28f, 0, 0, true},
        {1280, 720, 1.2f, 160, 0, true},  {640, 600, 1.0f, -80, 0, true},
        {640, 480, 0.8f, 0, 0, true},     {1920, 1080, 1.8f, 240, 0, true},
        {800, 1200, 1.0f, 0, 300, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        QZResolutionAdjuster adjuster;
        Start(adjuster, c.width, c.height);
        EXPECT_FLOAT_EQ(adjuster.GetScale(), c.scale) << name;
        EXPECT_FLOAT_EQ(adjuster.GetOffsetX(), c.offsetX) << name;
        EXPECT_FLOAT_EQ(adjuster.GetOffsetY(), c.offsetY) << name;
        EXPECT_EQ(adjuster.NeedsScaling(), c.needsScaling) << name;
        // Centred on the origin, sw x sh, shifted half a pixel left and up on the screen (the
        // projection's y points up).
        const float sw = 800 * c.scale;
        const float sh = 600 * c.scale;
        std::vector<std::uint16_t> indices;
        const std::vector<QuadVertex> quad = Quad(adjuster, &indices);
        // At 1280x720 x runs from -480.5 to 479.5 and y from 360.5 down to -359.5. The shift lines
        // texels up with Direct3D 9 pixel centres, so that an unscaled picture is not blurred.
        const QuadVertex want[4] = {{-sw / 2 - 0.5f, sh / 2 + 0.5f, 0, 0, 0},
                                    {sw / 2 - 0.5f, sh / 2 + 0.5f, 0, 1, 0},
                                    {-sw / 2 - 0.5f, -sh / 2 + 0.5f, 0, 0, 1},
                                    {sw / 2 - 0.5f, -sh / 2 + 0.5f, 0, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad[i].x, want[i].x) << name << " vertex " << i;
            EXPECT_FLOAT_EQ(quad[i].y, want[i].y) << name << " vertex " << i;
            EXPECT_EQ(quad[i].z, 0.0f) << name << " vertex " << i;
            EXPECT_EQ(quad[i].u, want[i].u) << name << " vertex " << i;
            EXPECT_EQ(quad[i].v, want[i].v) << name << " vertex " << i;
        }
        EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3})) << name;
    }
    EXPECT_EQ(LogText().find("Screen adjuster"), std::string::npos) << LogText();
}

TEST_F(ResolutionAdjusterTest, ALargerTextureShrinksTheTextureCoordinates) {
    // Makes the fake round texture sizes up to powers of two, so the 800x600 request becomes
    // 1024x1024.
    qzd3d9::Switches().roundTexturesToPow2 = true;
    QZResolutionAdjuster adjuster;
    Start(adjuster, 1280, 720);
    const CQZDefoTexture* texture = g_TextureManager.Get(adjuster.GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().Width, 1024u);
    EXPECT_EQ(texture->GetDesc().Height, 1024u);
    EXPECT_FLOAT_EQ(adjuster.GetScale(), 1.2f);
    const std::vector<QuadVertex> quad = Quad(adjuster);
    // Just the used part of the texture is shown: 800 / 1024 = 0.78125 and 600 / 1024 = 0.5859375,
    // both exact in binary, hence EXPECT_EQ.
    EXPECT_EQ(quad[3].u, 0.78125f);
    EXPECT_EQ(quad[3].v, 0.5859375f);
    EXPECT_EQ(quad[1].u, 0.78125f);
    EXPECT_EQ(quad[2].v, 0.5859375f);
}

TEST_F(ResolutionAdjusterTest, TheVirtualScreenIsAnAlphaRenderTargetOfTheVirtualSize) {
    QZResolutionAdjuster adjuster;
    Calls();
    Start(adjuster, 1280, 720);
    // Usage 1 is a render target, format 21 is A8R8G8B8 and pool 0 is the default pool; the size
    // stays 800x600 on a 1280x720 screen.
    EXPECT_TRUE(Has(Calls({"CreateTexture"}), "CreateTexture(800x600,usage=1,format=21,pool=0)"));
    // The view looks at the quad from ten units before it; the world is the identity.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(&adjuster.GetWorld(), &identity, sizeof identity), 0);
    D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 seen;
    D3DXVec3TransformCoord(&seen, &origin, &adjuster.GetView());
    EXPECT_EQ(seen, D3DXVECTOR3(0, 0, 10));
    // Start-up again replaces the texture.
    const auto first = adjuster.GetTexture();
    // The old handle stops resolving and one texture stays alive, so a repeated Initialize does
    // not leak the first.
    adjuster.Initialize(1280, 720);
    EXPECT_EQ(g_TextureManager.Get(first), nullptr);
    EXPECT_NE(g_TextureManager.Get(adjuster.GetTexture()), nullptr);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u);
}

TEST_F(ResolutionAdjusterTest, WindowedAndUnscaledFramesOnlyClear) {
    struct Case {
        const char* name;
        UINT width, height;
        bool fullScreen;
    } cases[] = {
        {"windowed, full screen would scale", 1280, 720, false},
        {"full screen at 800x600", 800, 600, true},
    };
    for (const Case& c : cases) {
        Restart(c.width, c.height);
        if (c.fullScreen) {
            GoFullScreen();
        }
        // Created after Restart and destroyed at the end of the round, so its texture and quad are
        // gone before the next Restart tears the device down.
        QZResolutionAdjuster adjuster;
        Start(adjuster, c.width, c.height);
        Calls();
        adjuster.BeginFrame(g_Windowed);
        // Flags 0x3 clear colour and depth: opaque black, depth 1. No render target is set, so the
        // frame goes straight to the back buffer.
        EXPECT_EQ(Calls(), (Lines{"Clear(0,0x3,0xFF000000,1,0)"})) << c.name;
        adjuster.EndFrame();
        EXPECT_TRUE(Calls().empty()) << c.name;
    }
}

TEST_F(ResolutionAdjusterTest, AScaledFrameGoesIntoTheVirtualScreenAndOntoTheBackBufferOpaque) {
    Restart(1280, 720);
    GoFullScreen();
    QZResolutionAdjuster adjuster;
    Start(adjuster, 1280, 720);
    RenderSystem::CRenderElementManager& elements = manager->GetElementManager();
    // A texture the frame left on stage 1 is not drawn with the picture.
    Handle<_tagQZTexture> left;
    ASSERT_EQ(CreateTexture(&left, D3DFMT_A8R8G8B8, 8, 8, 0), 1);
    elements.SetTexture(1, left);
    // Taken before the frame to show at the end that the references BeginFrame and EndFrame take
    // on the back buffer are given back.
    const ULONG backRefs = BackBufferRefs();
    Calls();

    adjuster.BeginFrame(g_Windowed);
    EXPECT_EQ(Calls(), (Lines{"SetRenderTarget(0,800x600)", "Clear(0,0x3,0xFF000000,1,0)"}));
    EXPECT_EQ(adjuster.GetStack().GetSize(), 1u);

    adjuster.EndFrame();
    const Lines calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetRenderTarget(0,1280x720)");
    EXPECT_EQ(adjuster.GetStack().GetSize(), 0u);
    // The listed states, then blending and the alpha test off for this draw.
    EXPECT_EQ(LastRenderState(calls, D3DRS_ALPHABLENDENABLE), 0);
    EXPECT_EQ(LastRenderState(calls, D3DRS_ALPHATESTENABLE), 0);
    EXPECT_EQ(LastRenderState(calls, D3DRS_LIGHTING), 0);
    EXPECT_EQ(LastRenderState(calls, D3DRS_ZENABLE), 0);
    EXPECT_EQ(LastRenderState(calls, D3DRS_CULLMODE), D3DCULL_NONE);
    // Checked for presence, not order. Stage 0 takes the texture alone (operation 2 selects the
    // first argument), filters linearly and clamps at the edges, and stage 1 is unbound so that
    // the leftover texture has no part.
    for (const char* call :
         {"SetTextureStageState(0,2,2)", "SetTextureStageState(0,3,1)",
          "SetTextureStageState(0,5,2)", "SetTextureStageState(0,6,1)",
          "SetTextureStageState(0,1,2)", "SetTextureStageState(0,4,2)",
          "SetSamplerState(0,6,2)", "SetSamplerState(0,5,2)", "SetSamplerState(0,1,3)",
          "SetSamplerState(0,2,3)", "SetTransform(3)", "SetTransform(2)", "SetTransform(256)",
          "SetVertexShader(null)", "SetPixelShader(null)", "SetTexture(0,texture)",
          "SetTexture(1,null)", "SetFVF(0x102)", "DrawIndexedPrimitive(4,0,0,4,0,2)"}) {
        EXPECT_TRUE(Has(calls, call)) << call;
    }
    // Drawn, then unbound: a bound virtual screen would outlive a lost device's release.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "DrawIndexedPrimitive(4,0,0,4,0,2)");
    EXPECT_EQ(calls.back(), "SetTexture(0,null)");
    EXPECT_TRUE(elements.GetBound(0).IsNull());
    // One unit a back-buffer pixel, centred.
    D3DXVECTOR3 corner(640, 360, 1);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &corner, &adjuster.GetProjection());
    EXPECT_FLOAT_EQ(clip.x, 1.0f);
    EXPECT_FLOAT_EQ(clip.y, 1.0f);
    EXPECT_FLOAT_EQ(clip.z, 0.0f);
    EXPECT_EQ(BackBufferRefs(), backRefs);
    // A second end without a begin draws nothing.
    adjuster.EndFrame();
    EXPECT_TRUE(Calls().empty());
    // This fixture's TearDown does not release textures itself, so the test removes its own.
    g_TextureManager.Remove(&left);
}

TEST_F(ResolutionAdjusterTest, WithoutItsTextureOrQuadNothingIsRedirected) {
    struct Case {
        const char* name;
        bool format, quad;
        const char* line;
    } cases[] = {
        {"no render-target format", false, true,
         "Screen adjuster: no virtual-screen texture; full screen is drawn unscaled\n"},
        {"no quad mesh", true, false,
         "Screen adjuster: no quad for the virtual screen; full screen is drawn unscaled\n"},
    };
    for (const Case& c : cases) {
        // The first case leaves the formats unchosen, the second skips the quad mesh; both must
        // end in the same unscaled state.
        Restart(1280, 720, c.format);
        GoFullScreen();
        QZResolutionAdjuster adjuster;
        if (c.quad) {
            ASSERT_EQ(CreateQuadMesh(adjuster.GetMeshHandle()), 1);
        }
        adjuster.Initialize(1280, 720);
        // The size alone would give a scale of 1.2 and an offset of 160; the fallback must report
        // 1 and 0 to match the unscaled picture.
        EXPECT_EQ(adjuster.GetScale(), 1.0f) << c.name;
        EXPECT_EQ(adjuster.GetOffsetX(), 0.0f) << c.name;
        EXPECT_EQ(adjuster.GetOffsetY(), 0.0f) << c.name;
        EXPECT_FALSE(adjuster.NeedsScaling()) << c.name;
        EXPECT_EQ(g_TextureManager.Get(adjuster.GetTexture()), nullptr) << c.name;
        EXPECT_EQ(Count(LogText(), "Screen adjuster"), 1) << LogText();
        EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
        Calls();
        adjuster.BeginFrame(g_Windowed);
        adjuster.EndFrame();
        // One Clear for the pair: EndFrame draws nothing, even in full screen.
        EXPECT_EQ(Calls(), (Lines{"Clear(0,0x3,0xFF000000,1,0)"})) << c.name;
    }
}

TEST_F(ResolutionAdjusterTest, ReleaseAndTheDestructorTakeTheTextureAndTheQuad) {
    {
        QZResolutionAdjuster adjuster;
        Start(adjuster, 1280, 720);
        EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u);
        EXPECT_EQ(g_MeshManager.GetLiveCount(), 1u);
        adjuster.Release();
        EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
        EXPECT_EQ(g_MeshManager.GetLiveCount(), 0u);
        // Set up again after Release, so that the destructor has a texture and a quad to take.
        Start(adjuster, 1280, 720);
    }
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    EXPECT_EQ(g_MeshManager.GetLiveCount(), 0u);
}

} // namespace
