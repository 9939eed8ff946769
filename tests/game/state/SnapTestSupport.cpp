/*
 * Sets up a graphics device for tests that capture a drawn screen, and supplies the helpers they
 * draw and compare with. SetUp creates an 800 x 600 device and gives the shared snap image its
 * size and resources; TearDown releases them and resets the global state for the next test.
 * DrawPattern paints coloured quads with Fill through the snap's own projection, and SnapPixel
 * reads the captured pixels back as packed RGB for NearRgb. The other functions write snap records
 * and turn game paths into host paths.
 */
#include "tests/game/state/SnapTestSupport.h"

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SnapImage.h"
#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "program/Program.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TempDir.h"
#include "tools/save/PayloadBuilder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace qztest {

void SnapDeviceTest::SetUp() {
    g_CallbackManager.ClearAll();
    ASSERT_EQ(InitDirectXGraphics(), S_OK);
    ASSERT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                          D3DFMT_X8R8G8B8),
              S_OK);
    ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0), 1);
    dev = g_pD3DDevice;
    // The device's report is not what the tests read.
    CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    ::mkdir(GameHostPath("save").c_str(), 0755);
    // The size comes first because the render target is created to fit it.
    ASSERT_TRUE(Snap().SetSize(160, 120));
    Snap().CreateResources();
}

void SnapDeviceTest::TearDown() {
    ReleaseGameManagers();
    CQZSingleton<CQZAppDeviceInfo>::Release();
    ReleaseDirectXGraphics();
    ClearDeviceCallbacks();
    g_AdapterInfo.Clear();
    g_CallbackManager.ClearAll();
    g_DXPPManager = CQZDXPPManager();
    // Undoes a switch set by a test, such as rounding textures up, which would change the target
    // sizes of the tests after it.
    qzd3d9::ResetSwitches();
}

CSnapImage& SnapDeviceTest::Snap() {
    return *CQZSingleton<CSnapImage>::GetInstance();
}

void SnapDeviceTest::Fill(float left, float top, float right, float bottom, std::uint32_t rgb) {
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    const D3DCOLOR c = 0xFF000000u | rgb;
    const float z = 100.0f;
    const Vertex quad[4] = {
        {left, top, z, c}, {right, top, z, c}, {left, bottom, z, c}, {right, bottom, z, c}};
    // The format has to match Vertex: three floats of position, then the colour.
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Two triangles that share the diagonal from top right to bottom left.
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                sizeof(Vertex));
}

void SnapDeviceTest::DrawPattern() {
    Snap().BeginRender();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With world and view as identity, the corners given to Fill pass through the projection set
    // by BeginRender alone.
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The quads all have the same depth, so with the depth test off the later one wins. The white
    // quad relies on this to cover a corner of the blue one.
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    Fill(0, 0, 400, 600, 0xFF0000);
    Fill(400, 0, 800, 300, 0x00FF00);
    Fill(400, 300, 800, 600, 0x0000FF);
    Fill(600, 450, 800, 600, 0xFFFFFF);
    dev->EndScene();
}

// Rows follow each other without padding, first byte red. At a width of 160, pixel (40, 60) starts
// at byte (60 * 160 + 40) * 3 = 28920. The position is not checked, so it must lie inside the
// snap.
std::uint32_t SnapDeviceTest::SnapPixel(int x, int y) const {
    int width = 0;
    int height = 0;
    CQZSingleton<CSnapImage>::GetInstance()->GetSize(width, height);
    const unsigned char* p =
        CQZSingleton<CSnapImage>::GetInstance()->GetPixels() + (std::size_t(y) * width + x) * 3;
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

void SnapDeviceTest::PutImage(const std::string& fixture, const std::string& name) const {
    const std::string bytes = ImageFixture(fixture);
    // A failed assertion returns from this function only; the calling test runs on.
    ASSERT_FALSE(bytes.empty()) << fixture;
    std::string relative = name;
    for (char& c : relative) {
        c = c == '\\' ? '/' : c;
    }
    m_folder.Put(relative, Bytes(bytes.begin(), bytes.end()));
}

// Red holds the column and green the row, so pixels differ by position as long as neither side
// exceeds 256. The flag 0 and the empty name mark the screen as the source.
Bytes SnapRecord(int w, int h, std::uint8_t blue) {
    qztools::PayloadBuilder record;
    record.I32(w).I32(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            record.Byte(std::uint8_t(x)).Byte(std::uint8_t(y)).Byte(blue);
        }
    }
    return record.Byte(0).Str("").Get();
}

std::string GameHostPath(const std::string& name) {
    std::string host = GetApplicationFolder() + "/" + name;
    for (char& c : host) {
        c = c == '\\' ? '/' : c;
    }
    return host;
}

// Compares the three low bytes separately and ignores the top one. The limit is inclusive: with a
// tolerance of 2, 0xFF0000 matches 0xFD0000 but not 0xFC0000.
bool NearRgb(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace qztest
