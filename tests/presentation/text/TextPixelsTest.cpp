// Text buffers drawn for real by string renderers on the GL backend (llvmpipe under SDL's
// offscreen driver), with the sample game's string mesh and shader and the game's Gothic face,
// under the render processes' base state and the novel scene's camera, and read back.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "platform/d3d9/Backend.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/renderer/StringRenderer.h"
#include "presentation/text/StringRendererManager.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qztest::Hex;

// あいうえお
const std::string kAiueo = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";
constexpr int kCell = 24;
constexpr int kLineHeight = 32;

class TextPixels : public testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(m_dir.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        g_CallbackManager.ClearAll();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        ASSERT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                              D3DFMT_X8R8G8B8),
                  S_OK);
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
        RegisterTextureCallbacks();
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        AddDeviceReleaseCallback(&ReleaseAllPixelShaders);
        RegisterMeshCallbacks();
        ASSERT_TRUE(qztest::LoadBuiltInTables());
        manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        for (int i = 0; i < 5; ++i) {
            manager->AddTable(256);
        }
        CBaseAppRenderProcess::RegisterStatePresets();
    }
    void TearDown() override {
        renderers.Clear();
        buffers.Clear();
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_RenderStateManager.ClearAll();
        RenderSystem::ResetSharedMatrices();
        qztest::ReleaseBuiltInTables();
        g_TextureManager.ReleaseAll();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        ReleaseDirectXGraphics();
        ClearDeviceCallbacks();
        g_AdapterInfo.Clear();
        g_CallbackManager.ClearAll();
        g_DXPPManager = CQZDXPPManager();
        qzd3d9::ResetSwitches();
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }

    // A buffer in the game's Gothic at 24 holding the text, as every caller lays text out.
    int Buffer(const std::string& text, int areaWidth, int alignment, uint32_t reveal) {
        const int index = buffers.AddBuffer(24, kTextFaceGothic, areaWidth, kLineHeight, kCell,
                                            kLineHeight, alignment, true);
        ITextBufferPort* buffer = buffers.GetBuffer(index);
        buffer->Begin();
        buffer->ClearTexture();
        buffer->SetText(text, 255, 255, 255);
        buffer->End();
        buffer->SetRevealCount(reveal);
        return index;
    }
    // A white string renderer of the buffer at (x, y) in layer 3, over the screen.
    void Show(uint32_t id, int buffer, float x, float y) {
        CStringRenderer* renderer = renderers.CreateStringRenderer(id);
        ASSERT_NE(renderer, nullptr);
        renderer->SetSource(static_cast<uint32_t>(buffer));
        renderer->SetRegistTable(3);
        renderer->SetPosition(x, y, 0.0f);
        renderer->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // One frame over black: the base state, the camera, the renderers' draws in layer 3.
    qztest::Pixels Frame() {
        IDirect3DDevice9* device = g_pD3DDevice;
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        CBaseAppRenderProcess::ApplyBaseState();
        qztest::SetScreenCamera(device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        manager->BeginFrame();
        renderers.DrawAll();
        manager->SortTable(3);
        manager->DrawDescending();
        device->EndScene();
        return qztest::ReadBackBuffer(device);
    }
    // Pixels of the cell whose channels are all at least 0xE0, and those not black.
    struct Cell {
        int white = 0;
        int lit = 0;
    };
    static Cell CellAt(const qztest::Pixels& frame, int x0, int y0) {
        Cell cell;
        for (int y = y0; y < y0 + kLineHeight; ++y) {
            for (int x = x0; x < x0 + kCell; ++x) {
                const std::uint32_t p = frame.At(x, y);
                const bool white =
                    ((p >> 16) & 0xFF) >= 0xE0 && ((p >> 8) & 0xFF) >= 0xE0 && (p & 0xFF) >= 0xE0;
                cell.white += white ? 1 : 0;
                cell.lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
            }
        }
        return cell;
    }
    std::string LogText() const { return qztest::ReadFile(m_dir / "log.txt"); }

    qztest::TempDir m_dir;
    qztest::TestWindow m_window{800, 600};
    RenderSystem::CRenderingManager* manager = nullptr;
    // The renderers go before the buffers they show.
    CStringRendererManager buffers;
    CRendererManager renderers;
};

TEST_F(TextPixels, ThreeRevealedCharactersLightTheirCellsOnly) {
    Show(0, Buffer(kAiueo, 720, kAlignLeft, 3), 100, 100);
    const qztest::Pixels frame = Frame();
    ASSERT_EQ(frame.width, 800u);
    for (int k = 0; k < 5; ++k) {
        const Cell cell = CellAt(frame, 100 + k * kCell, 100);
        if (k < 3) {
            EXPECT_GE(cell.white, 3) << "cell " << k;
        } else {
            EXPECT_EQ(cell.lit, 0) << "cell " << k;
        }
    }
    // Nothing left of the text, above it or below the line.
    EXPECT_EQ(CellAt(frame, 100 - kCell, 100).lit, 0);
    EXPECT_EQ(CellAt(frame, 100, 100 - kLineHeight).lit, 0);
    EXPECT_EQ(CellAt(frame, 100, 100 + kLineHeight).lit, 0);
    EXPECT_EQ(LogText().find("not drawn"), std::string::npos) << LogText();
}

// The same line in an area of 200, once left and once right aligned: the right one is the
// left one moved by 200 - 120 = 80 pixels, pixel for pixel.
TEST_F(TextPixels, RightAlignmentMovesTheGlyphsByTheAreaLessTheLineWidth) {
    Show(0, Buffer(kAiueo, 200, kAlignLeft, CStringRenderTexture::kRevealAll), 100, 100);
    Show(1, Buffer(kAiueo, 200, kAlignRight, CStringRenderTexture::kRevealAll), 100, 200);
    ASSERT_EQ(buffers.GetTextBuffer(1)->GetChars().back().lineWidth, 120.0f);
    const qztest::Pixels frame = Frame();
    ASSERT_EQ(frame.width, 800u);
    int lit = 0;
    for (int y = 0; y < kLineHeight; ++y) {
        for (int x = 80; x < 200 + 80; ++x) {
            const std::uint32_t left = frame.At(100 + x - 80, 100 + y) & 0xFFFFFF;
            const std::uint32_t right = frame.At(100 + x, 200 + y) & 0xFFFFFF;
            ASSERT_EQ(right, left) << x << "," << y << ": " << Hex(right) << ", left "
                                   << Hex(left);
            lit += left != 0 ? 1 : 0;
        }
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(frame.At(100 + x, 200 + y) & 0xFFFFFF, 0u) << x << "," << y;
        }
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_GE(CellAt(frame, 180 + k * kCell, 200).white, 3) << "cell " << k;
    }
    EXPECT_GT(lit, 100);
}

} // namespace
