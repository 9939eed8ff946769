// Renderers drawn for real on the GL backend (llvmpipe under SDL's offscreen driver) with the
// sample game's meshes and shaders, under the render processes' base state and the novel
// scene's camera, and read back: pictures texel for texel, the alpha fade, the polygon, a
// pattern, a render buffer and billboards.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "game/app/ScreenMetrics.h"
#include "game/novel/NovelSystem.h"
#include "platform/d3d9/Backend.h"
#include "presentation/renderer/BBRenderer.h"
#include "presentation/renderer/RenderProcess.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"
#include "tools/save/NovelScreenFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using qztest::Hex;

// One expected pixel of a frame. The colour has no alpha, since Expect masks the alpha off what it
// reads back, and the text names the place in a failure message.
struct Probe {
    unsigned x, y;
    std::uint32_t rgb;
    const char* what;
};

// c scaled by a / 255, channel by channel, rounded.
std::uint32_t Scaled(std::uint32_t rgb, double a) {
    // The factor is a fraction from 0 to 1: 0x806040 at 0.5 gives 0x403020. A factor above 1 could
    // push a channel past 255 and into the bits of the next one.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double channel = double((rgb >> shift) & 0xFF) * a;
        out |= std::uint32_t(channel + 0.5) << shift;
    }
    return out;
}

// a x p + (1 - a) x q, channel by channel.
std::uint32_t Mix(std::uint32_t p, std::uint32_t q, double a) {
    // This is the usual source-over blend with p on top. Mixing 0x80C040 over 0x0000FF at 0.5
    // gives 0x4060A0; the blue there is 64 x 0.5 + 255 x 0.5 = 159.5, which rounds to 160. The two
    // weights add up to 1, so a channel stays within 255.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double channel =
            double((p >> shift) & 0xFF) * a + double((q >> shift) & 0xFF) * (1.0 - a);
        out |= std::uint32_t(channel + 0.5) << shift;
    }
    return out;
}

// The fixture owns a real device and the engine's global managers for the length of one test.
// Tests set renderers up through Shown, draw them with Frame and compare chosen pixels with
// Expect.
class RendererPixels : public testing::Test {
protected:
    void SetUp() override {
        // The folder comes first because the log is opened by a bare name and LogText later reads
        // it from this same directory.
        SetApplicationFolder(m_dir.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        // The tests load their pictures by bare name from the application folder, so the fixture
        // files are copied there.
        for (const auto& entry : std::filesystem::directory_iterator(QZ_RENDERER_FIXTURE_DIR)) {
            std::filesystem::copy_file(entry.path(), m_dir / entry.path().filename().string());
        }
        g_CallbackManager.ClearAll();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        ASSERT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                              D3DFMT_X8R8G8B8),
                  S_OK);
        // The release callbacks are registered before the tables are loaded, so the resources are
        // covered from the moment they exist.
        RegisterTextureCallbacks();
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        AddDeviceReleaseCallback(&ReleaseAllPixelShaders);
        RegisterMeshCallbacks();
        // Loading needs the device made above. The application folder is switched while it runs
        // and is put back before it returns, so the fixtures are found again afterwards.
        ASSERT_TRUE(qztest::LoadBuiltInTables());
        manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        // Tables are numbered in the order they are added: these five are layers 0 to 4, and the
        // smaller one after the loop is layer 5, which the render buffer test draws from.
        for (int i = 0; i < 5; ++i) {
            manager->AddTable(256);
        }
        manager->AddTable(16);
        CBaseAppRenderProcess::RegisterStatePresets();
        sources = std::make_unique<RenderSource::CRenderSourceManager>();
        renderers = std::make_unique<CRendererManager>();
    }
    void TearDown() override {
        // Renderers hold a plain pointer to the source manager, so they go before it, and both go
        // before the device whose textures they use.
        renderers.reset();
        sources.reset();
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        // From here on global state is put back, as these objects outlive the test and the next
        // SetUp expects to start without leftovers.
        RenderSystem::g_RenderStateManager.ClearAll();
        RenderSystem::ResetSharedMatrices();
        qztest::ReleaseBuiltInTables();
        ReleaseDirectXGraphics();
        ClearDeviceCallbacks();
        g_AdapterInfo.Clear();
        g_CallbackManager.ClearAll();
        g_DXPPManager = CQZDXPPManager();
        qzd3d9::ResetSwitches();
        // The log is closed near the end, so that the steps above can still write to it, and
        // before the folder name is cleared.
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }

    // A renderer of the id from the registry, shown over the sources in the layer.
    template <class T>
    T* Shown(T* renderer, uint32_t layer, float x, float y, float z = 0.0f) {
        // The source manager has to be set before a source is chosen, because a renderer without
        // one ignores SetSource. Callers therefore call SetSource on the returned pointer, which
        // keeps the concrete type for the setters of that kind.
        renderer->SetSourceManager(sources.get());
        renderer->SetRegistTable(layer);
        renderer->SetPosition(x, y, z);
        renderer->SetRendering(true);
        return renderer;
    }
    // One frame: the base state, the camera, a black clear, then `submit` and the layers
    // drawn back to front, each over a fresh depth buffer; the back buffer read back.
    qztest::Pixels Frame(const std::function<void()>& submit, std::vector<uint32_t> layers) {
        IDirect3DDevice9* device = g_pD3DDevice;
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        CBaseAppRenderProcess::ApplyBaseState();
        qztest::SetScreenCamera(device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // BeginFrame empties the layers, so it must come before submit, which fills them.
        manager->BeginFrame();
        submit();
        // Layers are drawn in the order the caller lists them, so a later one covers an earlier
        // one. A layer that is left out is not drawn here, even if something was submitted to it.
        for (uint32_t layer : layers) {
            // Only depth is cleared between layers. With the old depth values kept, a near picture
            // in one layer could hide a picture in the layer that should lie over it.
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            // DrawDescending takes no table number; it follows the sort of the layer it is to
            // draw.
            manager->SortTable(layer);
            manager->DrawDescending();
        }
        device->EndScene();
        return qztest::ReadBackBuffer(device);
    }
    void Expect(const qztest::Pixels& frame, const std::vector<Probe>& probes, int tolerance = 2) {
        // A fatal failure leaves only this function, so the calling test goes on after a frame of
        // the wrong size.
        ASSERT_EQ(frame.width, 800u);
        for (const Probe& p : probes) {
            // The top byte of a back buffer pixel is dropped, as the wanted colours carry no
            // alpha.
            const std::uint32_t got = frame.At(p.x, p.y) & 0xFFFFFF;
            EXPECT_TRUE(qztest::Near(got, p.rgb, tolerance))
                << p.what << " at " << p.x << "," << p.y << ": " << Hex(got) << ", want "
                << Hex(p.rgb);
        }
        // The log is checked as well as the pixels, so a draw that was reported as skipped fails
        // the test even where no probe would show it.
        EXPECT_EQ(LogText().find("not drawn"), std::string::npos) << LogText();
    }
    std::string LogText() const { return qztest::ReadFile(m_dir / "log.txt"); }

    qztest::TempDir m_dir;
    // The window has the size of the back buffer made in SetUp, and the probes' coordinates are
    // pixels of that 800 by 600 area.
    qztest::TestWindow m_window{800, 600};
    RenderSystem::CRenderingManager* manager = nullptr;
    std::unique_ptr<RenderSource::CRenderSourceManager> sources;
    std::unique_ptr<CRendererManager> renderers;
};

// Both passes use the same probes. Positions are snapped down to whole pixels, so 100.7 has to
// give the same frame as 100.0.
TEST_F(RendererPixels, APictureIsTexelExactAtWholeAndFractionalPositionsAndFilteredWhenScaled) {
    sources->GetSinglePool().Alloc(1);
    ASSERT_TRUE(sources->GetSinglePool().Get(0)->Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
    using qztest::kCheckerA;
    using qztest::kCheckerB;
    const std::uint32_t black = 0;
    for (float fraction : {0.0f, 0.7f}) {
        // The registry is emptied because the second pass creates renderers with ids 0 and 1
        // again.
        renderers->Clear();
        CSingleTextureRenderer* exact =
            Shown(renderers->CreateSingleTextureRenderer(0), 0, 100 + fraction, 100 + fraction);
        exact->SetSource(0);
        CSingleTextureRenderer* scaled =
            Shown(renderers->CreateSingleTextureRenderer(1), 0, 200 + fraction, 100);
        scaled->SetSource(0);
        // Four times 4 texels is 16 pixels, so the picture centred on 200 runs from 192 to 207.
        // The scale is also what switches the sampling from point to linear.
        scaled->SetScale(4, 4, 1);
        const qztest::Pixels frame = Frame([&] { renderers->DrawAll(); }, {0});
        // The 4x4 checker centred on (100, 100) covers pixels 98 to 101 texel for texel.
        Expect(frame, {
                          {98, 98, kCheckerA, "texel (0, 0)"},
                          {99, 98, kCheckerB, "texel (1, 0)"},
                          {98, 99, kCheckerB, "texel (0, 1)"},
                          {100, 100, kCheckerA, "texel (2, 2)"},
                          {101, 101, kCheckerA, "texel (3, 3)"},
                          {101, 98, kCheckerB, "texel (3, 0)"},
                          {97, 98, black, "left of the picture"},
                          {102, 98, black, "right of the picture"},
                          {98, 97, black, "above the picture"},
                          {98, 102, black, "below the picture"},
                      });
        // Scaled by 4 over pixels 192 to 207, sampled linear: pixel (196, 96) reads texel
        // coordinate (1.125, 1.125), between texels A, B, B, A.
        const double near = 0.375 * 0.375 + 0.625 * 0.625;
        // Pixel 196 lies 4.5 pixels into the scaled picture, and 4.5 / 4 = 1.125 texels. Texel
        // centres are at 0.5 and 1.5, so the second texel weighs 0.625 and the first 0.375 on each
        // axis. The two A texels lie on the diagonal and together weigh 0.140625 + 0.390625 =
        // 0.53125, which makes the wanted colour 0x75386B. The tolerance is wider here because the
        // value comes from filtering.
        Expect(frame,
               {
                   {196, 96, Mix(kCheckerA, kCheckerB, near), "between four texels"},
                   {191, 96, black, "left of the scaled picture"},
                   {208, 96, black, "right of the scaled picture"},
               },
               4);
    }
}

// The frame is cleared to black, so the blended result is simply the coloured picture times the
// mask's alpha, which is what Scaled computes.
TEST_F(RendererPixels, TheAlphaFadeIsThePictureTimesItsColourWithTheMasksAlpha) {
    sources->GetSinglePool().Alloc(2);
    ASSERT_TRUE(sources->GetSinglePool().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    ASSERT_TRUE(sources->GetSinglePool().Get(1)->Load("mask.png", D3DFMT_A8R8G8B8, nullptr));
    CAlphaFadeRenderer* fade = Shown(renderers->CreateAlphaFadeRenderer(0), 0, 400, 300);
    fade->SetSource(0);
    fade->SetAlphaSource(1);
    // Halving green turns the picture's 0x80C040 into 0x806040, the colour the probes start from.
    fade->SetColor(1.0f, 0.5f, 1.0f, 1.0f);
    const qztest::Pixels frame = Frame([&] { renderers->DrawAll(); }, {0});
    // The picture covers pixels 250 to 549; the mask's alpha at its column c is
    // round(255 c / 299).
    std::vector<Probe> probes;
    // Adding 149, about half of 299, makes the integer division round to the nearest. Column 150
    // gives 38399 / 299 = 128, an alpha of about 0.502 and a wanted colour of 0x403020; column 299
    // gives 255, the colour undimmed.
    for (int column : {30, 150, 270, 299}) {
        const double alpha = double((255 * column + 149) / 299) / 255.0;
        probes.push_back({unsigned(250 + column), 300, Scaled(0x806040, alpha), "masked"});
    }
    // Column 0 has mask alpha 0, so the black clear is left as it was.
    probes.push_back({250, 300, 0, "where the mask is clear"});
    probes.push_back({560, 300, 0, "beside the picture"});
    Expect(frame, probes, 3);
}

TEST_F(RendererPixels, ThePolygonAtHalfAlphaDarkensWhatIsUnderIt) {
    sources->GetSinglePool().Alloc(1);
    ASSERT_TRUE(sources->GetSinglePool().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    Shown(renderers->CreateSingleTextureRenderer(0), 0, 400, 300)->SetSource(0);
    // The polygon sits in layer 2 and is drawn after the picture in layer 0. It is given no size,
    // and the probes near two opposite corners show that it covers the whole screen.
    CAtmosphericPolygonRenderer* polygon =
        Shown(renderers->CreateAtmosphericPolygonRenderer(1), 2, 0, 0);
    polygon->SetColor(0, 0, 1, 0.5f);
    const qztest::Pixels frame = Frame([&] { renderers->DrawAll(); }, {0, 1, 2});
    // Half of blue over black is 127.5, rounded to 0x000080; over the picture it is 0x4060A0.
    Expect(frame, {
                      {400, 300, Mix(qztest::kPictureColour, 0x0000FF, 0.5), "over the picture"},
                      {10, 10, Mix(0x000000, 0x0000FF, 0.5), "over the black"},
                      {799, 599, Mix(0x000000, 0x0000FF, 0.5), "in the far corner"},
                  });
}

TEST_F(RendererPixels, APartsRendererShowsItsPatternsPart) {
    sources->GetPartsPool().Alloc(1);
    ASSERT_TRUE(sources->GetPartsPool().Get(0)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
    CTexturePartRenderer* face = Shown(renderers->CreateTexturePartRenderer(0), 0, 100, 100);
    face->SetSource(0);
    // Pattern 1 is the second part of two.parts, cut from the right half of the image. Its 32 by
    // 32 texels fall on 32 by 32 pixels, so the probes at its corners must show the plain colour
    // without any mixing.
    face->SetPatNo(1);
    const qztest::Pixels frame = Frame([&] { renderers->DrawAll(); }, {0});
    // Part 1 is drawn over (-16, -16, 16, 16): pixels 84 to 115.
    Expect(frame, {
                      {100, 100, qztest::kHalfRight, "part 1's centre"},
                      {84, 84, qztest::kHalfRight, "part 1's first texel"},
                      {115, 115, qztest::kHalfRight, "part 1's last texel"},
                      {83, 100, 0, "left of the part"},
                      {116, 100, 0, "right of the part"},
                  });
}

TEST_F(RendererPixels, ARenderBufferShowsWhatWasDrawnIntoItAndIsClearElsewhere) {
    sources->GetSinglePool().Alloc(1);
    ASSERT_TRUE(sources->GetSinglePool().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    sources->GetRenderBufferPool().Alloc(1);
    RenderSource::CRenderBuffer& buffer = *sources->GetRenderBufferPool().Get(0);
    // The buffer has the size of the screen. Shown centred at (400, 300), it puts its own pixel
    // (x, y) on screen pixel (x, y), so one set of coordinates serves both.
    ASSERT_TRUE(buffer.Create(D3DFMT_A8R8G8B8, 800, 600, nullptr));
    // Into the buffer through layer 5: the picture at (200, 150).
    Shown(renderers->CreateSingleTextureRenderer(0), 5, 200, 150)->SetSource(0);
    // On the screen: a background, then the buffer over it.
    CAtmosphericPolygonRenderer* background =
        Shown(renderers->CreateAtmosphericPolygonRenderer(1), 0, 0, 0);
    // These channels come out as 51, 102 and 153, which is the 0x336699 expected wherever the
    // background shows.
    background->SetColor(0.2f, 0.4f, 0.6f, 1.0f);
    Shown(renderers->CreateRenderBufferRenderer(2), 1, 400, 300)->SetSource(0);
    IDirect3DDevice9* device = g_pD3DDevice;
    const qztest::Pixels frame = Frame(
        [&] {
            // DrawAll submits the three renderers to layers 5, 0 and 1 at once. Layer 5 is then
            // drawn by hand below, while Frame draws the other two after this function returns.
            renderers->DrawAll();
            IDirect3DSurface9* screen = nullptr;
            // GetRenderTarget adds a reference to the surface, which the Release below gives back
            // once the screen is the target again.
            ASSERT_EQ(device->GetRenderTarget(0, &screen), D3D_OK);
            ASSERT_EQ(buffer.SetAsRenderTarget(0), D3D_OK);
            // The buffer is cleared to alpha 0, so the places the picture does not reach let the
            // background through.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
            manager->SortTable(5);
            manager->DrawDescending();
            // The screen has to be the target again before Frame goes on, or layers 0 and 1 would
            // be drawn into the buffer they are meant to show.
            device->SetRenderTarget(0, screen);
            screen->Release();
        },
        {0, 1});
    // Centred on (200, 150), the 300x200 picture covers 50 to 349 across and 50 to 249 down. The
    // probe at x = 350 is the first column beyond it.
    Expect(frame, {
                      {200, 150, qztest::kPictureColour, "the picture in the buffer"},
                      {50, 50, qztest::kPictureColour, "its first texel"},
                      {349, 249, qztest::kPictureColour, "its last texel"},
                      {600, 400, 0x336699, "the background through the clear buffer"},
                      {350, 150, 0x336699, "right of the picture"},
                  });
}

// The novel scene's process composing a frame: a render buffer drawn through its layer and
// shown by its renderer over a picture, layer 2 in the screen target, layer 3 over the copy.
TEST_F(RendererPixels, TheNovelProcessComposesRenderBuffersLayersAndAnExactCopy) {
    // The metrics are global, so the old ones are kept and put back at the end of the test.
    const ScreenMetrics saved = g_ScreenMetrics;
    g_ScreenMetrics.windowWidth = 800;
    g_ScreenMetrics.windowHeight = 600;
    g_ScreenMetrics.windowWidthF = 800.0f;
    g_ScreenMetrics.windowHeightF = 600.0f;
    // The factory is a local whose address the novel system's class keeps. It is set before the
    // system is first asked for, and taken away again before the local goes.
    qztools::ScreenMembers members;
    CNovelSystem::SetMemberFactory(&members);
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    // The novel system hands its sources out through another type, and the test needs the concrete
    // manager to reach the pools.
    auto* novel = dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources());
    ASSERT_NE(novel, nullptr);
    // The process is handed to the rendering manager, and DeleteRenderProcess ends it further
    // down; nothing here deletes it directly.
    auto* process = new CRenderProcessSceneNovel();
    process->Initialize();
    manager->SetRenderProcess(process);
    novel->GetSinglePool().Alloc(3);
    ASSERT_TRUE(novel->GetSinglePool().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    ASSERT_TRUE(novel->GetSinglePool().Get(1)->Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
    ASSERT_TRUE(novel->GetSinglePool().Get(2)->Load("halves.png", D3DFMT_A8R8G8B8, nullptr));
    novel->GetRenderBufferPool().Alloc(1);
    ASSERT_TRUE(novel->GetRenderBufferPool().Get(0)->Create(D3DFMT_A8R8G8B8, 800, 600, nullptr));
    // As the settings script makes it: the buffer's own layer 5.
    system->AddRenderBufferLayer(manager->GetTableCount(), 0);
    // The table added here gets the number that GetTableCount gave just before, so the two
    // statements must keep this order.
    manager->AddTable(16);

    // A generic lambda, because the renderers are of two different classes. These renderers use
    // the novel system's sources, not the fixture's, and the manager is again set before the
    // source.
    const auto show = [&](auto* renderer, uint32_t source, uint32_t layer, float x, float y,
                          float z) {
        renderer->SetSourceManager(novel);
        renderer->SetSource(source);
        renderer->SetRegistTable(layer);
        renderer->SetPosition(x, y, z);
        renderer->SetRendering(true);
    };
    // The checker into the buffer, the whole buffer shown over the picture. The buffer is the
    // screen's size, as the sample's: the projection is the screen's in every target.
    show(renderers->CreateSingleTextureRenderer(0), 1, 5, 200, 100, 0);
    // The picture shares layer 0 with the buffer's renderer. Its z of 10 against 0 places it
    // behind, so it is drawn first and the buffer goes over it.
    show(renderers->CreateSingleTextureRenderer(1), 0, 0, 400, 300, 10);
    show(renderers->CreateRenderBufferRenderer(2), 0, 0, 400, 300, 0);
    show(renderers->CreateSingleTextureRenderer(3), 1, 2, 100, 100, 0);
    // The 64x32 image centred on (700, 500) covers 668 to 731 across, with the colour change at
    // 700, so the probes at 680 and 720 fall in different halves.
    show(renderers->CreateSingleTextureRenderer(4), 2, 3, 700, 500, 0);

    // Frame is not used here, because Render lets the installed process choose the targets, layers
    // and states itself.
    IDirect3DDevice9* device = g_pD3DDevice;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    manager->BeginFrame();
    renderers->DrawAll();
    manager->Render();
    device->EndScene();
    const qztest::Pixels frame = qztest::ReadBackBuffer(device);
    using qztest::kCheckerA;
    using qztest::kCheckerB;
    // The tolerance at the end is 0: the pictures are unscaled and opaque, and the copy between
    // targets must not change a single channel value.
    Expect(frame,
           {
               // Layer 2 through the screen target and the copy, texel for texel.
               {98, 98, kCheckerA, "layer 2, texel (0, 0)"},
               {99, 98, kCheckerB, "layer 2, texel (1, 0)"},
               {101, 101, kCheckerA, "layer 2, texel (3, 3)"},
               {97, 98, 0, "left of layer 2's picture"},
               {102, 101, 0, "right of layer 2's picture"},
               // The render buffer's checker, drawn into it through layer 5.
               {198, 98, kCheckerA, "the buffer's checker, texel (0, 0)"},
               {199, 98, kCheckerB, "the buffer's checker, texel (1, 0)"},
               {197, 98, 0, "the buffer see-through left of its checker"},
               // See-through where nothing was drawn into it: layer 0's picture.
               {300, 250, qztest::kPictureColour, "the picture through the buffer"},
               {530, 390, qztest::kPictureColour, "the picture through the buffer"},
               // Layer 3 over the copy.
               {680, 500, qztest::kHalfLeft, "layer 3, left half"},
               {720, 500, qztest::kHalfRight, "layer 3, right half"},
               {600, 100, 0, "nothing"},
           },
           0);

    // The renderers point at sources that belong to the novel system, so they go before it is
    // released. TearDown resets the same pointer again, which does nothing once it is empty.
    manager->DeleteRenderProcess();
    renderers.reset();
    CQZSingleton<CNovelSystem>::Release();
    CNovelSystem::SetMemberFactory(nullptr);
    RenderSystem::g_EnvironmentManager.DestroyAll();
    g_ScreenMetrics = saved;
}

// The batch is a local of its own, not made by the registry, so the test sets its sources and
// layer and releases it by itself.
TEST_F(RendererPixels, TwoBillboardsDrawInOneBatch) {
    sources->GetPartsPool().Alloc(1);
    ASSERT_TRUE(sources->GetPartsPool().Get(0)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
    BBRenderer batch;
    batch.Create();
    batch.SetSourceManager(sources.get());
    batch.SetResourceIndex(0);
    batch.SetRegistTable(0);
    // Part 0 (drawn at 5, 7 to 37, 39) at (100, 100); part 1, twice its size, at (400, 300).
    batch.billboards[2].rendering = 1;
    // Slots 2 and 9 are used with gaps around them, so the batch has to pick out the slots that
    // are switched on and not merely take the first two.
    batch.billboards[2].position = D3DXVECTOR3(100, 100, 0);
    batch.billboards[2].pattern = 0;
    batch.billboards[9].rendering = 1;
    batch.billboards[9].position = D3DXVECTOR3(400, 300, 0);
    batch.billboards[9].scale = D3DXVECTOR3(2, 2, 1);
    batch.billboards[9].pattern = 1;
    const qztest::Pixels frame = Frame([&] { batch.Draw(); }, {0});
    // Part 0 starts 5 right and 7 down of its position, so it covers 105 to 136 by 107 to 138 and
    // leaves (100, 100) black. Part 1 doubled reaches 32 pixels from its centre, from 368 and 268
    // on; x = 372 would lie outside the unscaled part, which starts at 384.
    Expect(frame, {
                      {121, 123, qztest::kHalfLeft, "the first billboard"},
                      {100, 100, 0, "outside the first, before its drawing rectangle"},
                      {400, 300, qztest::kHalfRight, "the second's centre"},
                      {372, 300, qztest::kHalfRight, "the second, scaled by 2"},
                      {400, 260, 0, "above the second"},
                  });
    // The batch is released while the sources and the device still exist, as TearDown takes both
    // away.
    batch.Release();
}

} // namespace
