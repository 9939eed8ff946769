// Buttons drawn for real on the GL backend (llvmpipe under SDL's offscreen driver) through the
// rendering manager, with the sample game's mesh 0 and vertex shader 0, and read back.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/ResourceManager.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

// Colour without alpha: the clear adds the opaque top byte, and the comparison masks it off again.
// It differs from both button colours, so a pixel nobody drew can be told from a drawn one.
constexpr std::uint32_t kBackground = 0x404850;

class UIPixels : public qztest::UITest {
protected:
    void SetUp() override {
        // The callback manager is global and outlives a single test, so it is emptied before this
        // device is set up.
        g_CallbackManager.ClearAll();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        ASSERT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 800, 600,
                                              D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
                  S_OK);
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        CBaseAppRenderProcess::RegisterStatePresets();
        CQZSingleton<CQZAppDeviceInfo>::GetInstance()->m_alphaTexture.Init(D3DFMT_A8R8G8B8);
        for (const char* name : {"PartRender.mesh", "PartRender.vso"}) {
            WriteContent(name, qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
        }
        // The files are copied into the content folder first because the loaders take them by name
        // from there. Slot 0 of each table is the one a single sprite draws with.
        ASSERT_EQ(LoadMesh(RenderSystem::g_ResourceManager.m_meshes.Get(0), "PartRender.mesh"), 1);
        ASSERT_EQ(LoadVertexShader(RenderSystem::g_ResourceManager.m_vertexShaders.Get(0),
                                   "PartRender.vso"),
                  1);
        WriteContent("ui\\patterns.png", qztest::PatternsImage());
        WriteContent("ui\\patterns.parts", qztest::PatternsParts());
    }
    void TearDown() override { qztest::ReleaseUIDevice(m_windows); }
    // One frame: the windows' pass and draw, then table 3 drawn over the background.
    qztest::Pixels Frame() {
        // The pass brings the controls up to date with the pointer at (0, 0), off both buttons,
        // and Render then hands their render objects to the manager. Pixels appear later, when the
        // manager draws table 3 inside the scene.
        NewFrame();
        Pass(0, 0);
        m_windows.Render();
        IDirect3DDevice9* device = g_pD3DDevice;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kBackground,
                      1.0f, 0);
        qztest::SetScreenCamera(device);
        // Alpha testing with GREATER against 0 drops texels whose alpha is 0, so the background
        // under them stays exactly as cleared. The last entry ends the list.
        static const QZStateListEntry kBase[] = {{D3DRS_LIGHTING, FALSE},
                                                 {D3DRS_ALPHABLENDENABLE, TRUE},
                                                 {D3DRS_ALPHATESTENABLE, TRUE},
                                                 {D3DRS_ALPHAREF, 0},
                                                 {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                                                 {kStateListEnd, 0}};
        ApplyRenderStateList(kBase);
        m_rendering->SortTable(3);
        m_rendering->DrawDescending();
        device->EndScene();
        return qztest::ReadBackBuffer(device);
    }

    qztest::TestWindow m_window{800, 600};
};

// Pattern 3 (yellow left half, clear right half) at (100, 50) and pattern 0 (red) at
// (140.0, 50): texel for texel, the clear texels leaving the background.
TEST_F(UIPixels, AButtonDrawsItsPatternTexelForTexel) {
    ASSERT_NE(Open(0, "AS\\w.as",
                   "void Initialize() {\n"
                   "  LoadResource('ui\\\\patterns.png', 'ui\\\\patterns.parts');\n"
                   "  AddUIButton(1, 100, 50, 0, 0, 0, 16, 16, DirectPatNo(3), DirectPatNo(3), "
                   "DirectPatNo(3), DirectPatNo(3));\n"
                   "  AddUIButton(2, 140, 50, 0, 0, 0, 16, 16, DirectPatNo(0), DirectPatNo(0), "
                   "DirectPatNo(0), DirectPatNo(0));\n"
                   "}\n"),
              nullptr)
        << Log();
    // Each button has one pattern for all four of its states, so the pixels do not depend on the
    // state it is in.
    qztest::Pixels frame = Frame();
    ASSERT_EQ(frame.width, 800u);
    int wrong = 0;
    // The area leaves four pixels around the two 16 by 16 buttons: 100 - 4 = 96 to 156 + 4 = 160
    // across, 50 - 4 = 46 to 66 + 4 = 70 down. A picture shifted or stretched by one pixel would
    // spill into that border.
    for (UINT y = 46; y < 70; ++y) {
        for (UINT x = 96; x < 160; ++x) {
            std::uint32_t want = kBackground;
            // Only x 100 to 107 is yellow. The clear half, 108 to 115, falls through to the
            // background colour.
            if (y >= 50 && y < 66 && x >= 100 && x < 108) {
                want = 0xD0C020;
            } else if (y >= 50 && y < 66 && x >= 140 && x < 156) {
                want = 0xC03020;
            }
            const std::uint32_t got = frame.At(x, y) & 0xFFFFFF;
            // A difference of 1 is allowed for rounding in the blend. The count grows for each
            // wrong pixel, but just the first five are printed, so a wholly wrong frame does not
            // flood the output.
            if (!qztest::Near(got, want, 1) && ++wrong < 6) {
                ADD_FAILURE() << "(" << x << "," << y << ") " << qztest::Hex(got) << " want "
                              << qztest::Hex(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
