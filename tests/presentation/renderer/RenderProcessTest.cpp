// The novel and movie scenes' render processes on the recording fake, traced: the base state,
// the passes of a frame in their order and targets, the movie object, the thumbnail, the
// screen quad and what each process leaves behind.

#include "presentation/renderer/RenderProcess.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/RenderModel.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/ScreenMetrics.h"
#include "game/novel/NovelSystem.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tools/save/NovelScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using RenderSystem::CBaseRenderObject;

// Its calls go into the fake's trace, between the device's.
class RecordingSnap : public ISnapCapturePort {
public:
    // Snap calls and device calls share one list, so their relative order can be checked: the
    // frame test sees Capture come after the back buffer has been restored.
    void BeginRender() override { qzd3d9::fake::GetScript().calls.push_back("Snap.BeginRender"); }
    void Capture() override { qzd3d9::fake::GetScript().calls.push_back("Snap.Capture"); }
};

// Fixture for the novel and movie processes on an 800x600 screen. A typical test installs a
// process, fills its layers with Show and AddRenderBuffer, runs Frame and compares the calls that
// come back. The system, common and novelSources pointers are borrowed from singletons that
// TearDown releases, so they must not outlive a test.
class RenderProcesses : public qztest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // The metrics are a global, so the old values are kept here and put back in TearDown. The
        // integer and float fields have to agree, as the expected projection and texture
        // coordinates are worked out from 800 by 600.
        saved = g_ScreenMetrics;
        g_ScreenMetrics.windowWidth = 800;
        g_ScreenMetrics.windowHeight = 600;
        g_ScreenMetrics.windowWidthF = 800.0f;
        g_ScreenMetrics.windowHeightF = 600.0f;
        // The factory goes in before GetInstance so that it is in place when the novel system
        // comes to need its members. TearDown removes it only after the system has been released.
        CNovelSystem::SetMemberFactory(&factory);
        system = CQZSingleton<CNovelSystem>::GetInstance();
        common = CQZSingleton<CAppCommonInfo>::GetInstance();
        // The tests need the concrete manager's buffer pool, which the returned interface has to
        // be cast down to reach. The assertion that follows ends SetUp before a null pointer could
        // be used.
        novelSources =
            dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources());
        ASSERT_NE(novelSources, nullptr);
        // Pictures for the layers: single texture 0.
        Singles().Alloc(1);
        // Show gives its renderers source 0, which is the slot filled here.
        ASSERT_TRUE(Singles().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
        // Two slots let AddRenderBuffer create buffers 0 and 1, while an index such as 7 names no
        // buffer; the test of the skipped pair depends on that.
        novelSources->GetRenderBufferPool().Alloc(2);
    }
    void TearDown() override {
        // The process goes first, while the singletons and the screen metrics it was set up with
        // still exist. The base fixture is torn down last, as it was set up first.
        manager->DeleteRenderProcess();
        // The movie process leaves its camera and light to the next process.
        RenderSystem::g_EnvironmentManager.DestroyAll();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CNovelSystem>::Release();
        CNovelSystem::SetMemberFactory(nullptr);
        g_ScreenMetrics = saved;
        RendererTest::TearDown();
    }
    // A new novel process, set up and handed to the rendering manager.
    CRenderProcessSceneNovel* Install() {
        // The old process is deleted before the new one is constructed, so two novel processes
        // never exist side by side and share the class's instance pointer. On the first call in a
        // test there is nothing to delete.
        manager->DeleteRenderProcess();
        auto* process = new CRenderProcessSceneNovel(&snap);
        process->Initialize();
        // From here the manager owns the process: DeleteRenderProcess destroys it, so the returned
        // pointer is good only until the next Install or delete.
        manager->SetRenderProcess(process);
        return process;
    }
    // A render buffer of the novel system's pool with its own layer, as the settings script
    // makes them.
    void AddRenderBuffer(uint32_t index, UINT width, UINT height) {
        RenderSource::CRenderBufferPool& pool = novelSources->GetRenderBufferPool();
        // A failed assertion leaves this helper but not the calling test, which then goes on
        // without the layer.
        ASSERT_TRUE(pool.Get(index)->Create(D3DFMT_A8R8G8B8, width, height, nullptr));
        // The pair is registered before its table is added, so the current count is the index that
        // table will get. With the novel process's five layers the first buffer gets layer 5 and
        // the next one 6; in the reverse order each pair would point one layer too far.
        system->AddRenderBufferLayer(manager->GetTableCount(), index);
        manager->AddTable(16);
    }
    // A picture renderer drawn in the layer.
    void Show(uint32_t id, uint32_t layer) {
        // The registry keeps the renderer and drops it in Clear. The layer should already exist: 0
        // to 4 on a fresh novel process, 5 and up after AddRenderBuffer. Position 400, 300 is the
        // middle of the 800x600 screen.
        CSingleTextureRenderer* renderer = renderers->CreateSingleTextureRenderer(id);
        renderer->SetSourceManager(sources.get());
        renderer->SetSource(0);
        renderer->SetRegistTable(layer);
        renderer->SetPosition(400, 300, 0);
        renderer->SetRendering(true);
    }
    // One frame as the loop runs it: the process's Update, the scene's update (`update`), the
    // renderers, its Render; the calls of the Render that start with one of the prefixes.
    std::vector<std::string> Frame(const std::vector<std::string>& prefixes,
                                   const std::function<void()>& update = {}) {
        // A snap request outlives Render and is dropped when the next frame begins. One made
        // before this call would therefore be lost, which is why tests pass RequestSnap in as the
        // update.
        manager->BeginFrame();
        if (update) {
            update();
        }
        renderers->DrawAll();
        // Throws away what has been traced so far, such as calls made while updating and
        // submitting, so the result holds the calls of Render alone.
        Calls();
        manager->Render();
        return Calls(prefixes);
    }
    // The prefixes that show the shape of a frame: clears, target changes, draws, snap calls and
    // camera changes. Sampler and render states are left out, so traces filtered this way are
    // shorter than the one in the full composition test.
    static std::vector<std::string> Passes() {
        return {"Clear", "SetRenderTarget", "DrawIndexed", "Snap", "SetTransform(2)"};
    }
    static size_t Count(const std::vector<std::string>& calls, const std::string& call) {
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    // The screen quad's texture coordinates at its last vertex.
    static std::pair<float, float> QuadCorner(const CRenderProcessSceneNovel& process) {
        // A vertex is five floats, three for the position and two for the texture coordinates. The
        // quad has four vertices, so the last starts at float 3 * 5 = 15 and its u and v are
        // floats 18 and 19.
        CQZMesh* mesh = g_MeshManager.Get(process.GetQuadMesh());
        void* bytes = nullptr;
        if (mesh == nullptr || FAILED(mesh->GetMesh()->LockVertexBuffer(0, &bytes))) {
            // Both expected corners are positive, so this value makes the comparison fail instead
            // of reading a buffer that could not be locked.
            return {-1.0f, -1.0f};
        }
        const float* vertex = static_cast<const float*>(bytes) + 3 * 5;
        const std::pair<float, float> uv{vertex[3], vertex[4]};
        mesh->GetMesh()->UnlockVertexBuffer();
        return uv;
    }

    ScreenMetrics saved;
    qztools::ScreenMembers factory;
    CNovelSystem* system = nullptr;
    CAppCommonInfo* common = nullptr;
    RenderSource::CRenderSourceManager* novelSources = nullptr;
    RecordingSnap snap;
};

// State 5 of sampler 0 is Direct3D's magnification filter, with 1 for point and 2 for linear. The
// thumbnail is the one pass in these traces that expects linear.
const char* const kPoint = "SetSamplerState(0,5,1)";
const char* const kLinear = "SetSamplerState(0,5,2)";
// Two triangles over four vertices. Pictures, the movie object and the copy of the screen target
// all trace as this same string, so a test tells them apart by their place in the sequence or by
// their number.
const char* const kQuad = "DrawIndexedPrimitive(4,0,0,4,0,2)";
// Flag 0x3 clears colour and depth, 0x2 depth alone. Opaque black starts the frame and the screen
// target; render buffers start with alpha 0 so that what lies behind them can show through.
const char* const kOpaqueClear = "Clear(0,0x3,0xFF000000,1,0)";
const char* const kTransparentClear = "Clear(0,0x3,0x00000000,1,0)";
const char* const kDepthClear = "Clear(0,0x2,0xFF000000,1,0)";
const char* const kBackBuffer = "SetRenderTarget(0,800x600)";
// The screen target is requested at 800x600, but the fake rounds texture sizes up to powers of
// two, giving 1024x1024. In the same way a 300x200 render buffer appears as 512x256.
const char* const kScreenTarget = "SetRenderTarget(0,1024x1024)";
// Transform 2 is the view matrix, so each occurrence marks a camera being applied. The projection
// is transform 3 and does not match this prefix.
const char* const kView = "SetTransform(2)";

TEST_F(RenderProcesses, EveryRenderStartsFromTheBaseStateInItsOrder) {
    // The list grows to 47 calls: one clear, 12 render states, 4 stages of 6 states, 4 samplers of
    // 2, the projection and the material. Order counts, because it is compared call by call with
    // the start of the frame.
    std::vector<std::string> base = {kOpaqueClear};
    for (const char* state : {"29,0", "141,1", "143,1", "26,1", "23,4", "27,1", "15,1", "24,0",
                              "25,5", "9,2", "137,0", "139,16777215"}) {
        base.push_back(std::string("SetRenderState(") + state + ")");
    }
    for (int stage = 0; stage < 4; ++stage) {
        for (const char* state : {"2,2", "3,1", "5,2", "6,1", "1,4", "4,4"}) {
            base.push_back("SetTextureStageState(" + std::to_string(stage) + "," + state + ")");
        }
    }
    for (int sampler = 0; sampler < 4; ++sampler) {
        for (const char* state : {"1,3", "2,3"}) {
            base.push_back("SetSamplerState(" + std::to_string(sampler) + "," + state + ")");
        }
    }
    base.push_back("SetTransform(3)");
    base.push_back("SetMaterial");

    CRenderProcessSceneNovel* novel = Install();
    std::vector<std::string> calls = Frame({});
    // Checked first because the next line slices base.size() calls off the front, which would run
    // past the end of a shorter trace.
    ASSERT_GE(calls.size(), base.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(base.size())), base);
    EXPECT_EQ(GetCurrentProjection(), g_ProjectionManager.Get(novel->GetProjection()));
    EXPECT_NE(GetCurrentProjection(), nullptr);
    D3DMATRIX projection{};
    g_pD3DDevice->GetTransform(D3DTS_PROJECTION, &projection);
    // x = 0 goes to -1, x = 800 to +1; y = 0 to +1, y = 600 to -1.
    EXPECT_FLOAT_EQ(projection._11, 2.0f / 800.0f);
    EXPECT_FLOAT_EQ(projection._22, -2.0f / 600.0f);
    D3DMATERIAL9 material{};
    g_pD3DDevice->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 0.5f);
    EXPECT_EQ(material.Ambient.a, 1.0f);
    EXPECT_EQ(material.Specular.r, 0.0f);

    // The same list must also open a frame of the movie process, so a change to the base state has
    // to hold for both.
    manager->DeleteRenderProcess();
    auto* movie = new CRenderProcessSceneMovie();
    movie->Initialize();
    manager->SetRenderProcess(movie);
    calls = Frame({});
    ASSERT_GE(calls.size(), base.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(base.size())), base);
    EXPECT_EQ(GetCurrentProjection(), g_ProjectionManager.Get(movie->GetProjection()));
}

TEST_F(RenderProcesses, AFrameComposesRenderBuffersTheScreenTheLayersOverItAndTheSnap) {
    CRenderProcessSceneNovel* process = Install();
    // The buffers get layers 5 and 6. Pictures 1 and 2 then draw into the buffers, picture 3 into
    // the screen target through layer 0, and picture 4 over the copy through layer 3.
    AddRenderBuffer(0, 300, 200);
    AddRenderBuffer(1, 64, 32);
    Show(1, 5);
    Show(2, 6);
    Show(3, 0);
    Show(4, 3);
    const std::vector<std::string> calls =
        Frame({"Clear", "SetRenderTarget", "DrawIndexed", "Snap", "SetSamplerState(0,5", kView},
              [&] { process->RequestSnap(); });
    // Layers 0 to 4 each begin with a depth clear even when empty, so later layers cover earlier
    // ones whatever their depth. That is why layers 1, 2 and 4 show up as a lone clear. The back
    // buffer returns once after both render buffers, not between them.
    const std::vector<std::string> expected = {
        kOpaqueClear,
        // The render buffers under camera 1, each cleared see-through.
        kView, "SetRenderTarget(0,512x256)", kTransparentClear, kPoint, kQuad,
        "SetRenderTarget(0,64x32)", kTransparentClear, kPoint, kQuad, kBackBuffer,
        // Layers 0 to 2 into the screen target under camera 0.
        kView, kScreenTarget, kOpaqueClear, kDepthClear, kPoint, kQuad, kDepthClear, kDepthClear,
        kBackBuffer,
        // The copy, point sampled, then layers 3 and 4.
        kPoint, kQuad, kDepthClear, kPoint, kQuad, kDepthClear,
        // The thumbnail: the screen target again, linear, captured after the pop.
        "Snap.BeginRender", kLinear, kQuad, kBackBuffer, "Snap.Capture"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(common->GetForceDraw(), 1);
}

TEST_F(RenderProcesses, WithoutRenderBufferPairsCameraOneIsNeverAppliedAndNothingPushed) {
    Install();
    Show(3, 0);
    const std::vector<std::string> calls = Frame(Passes());
    // The single view change is camera 0's. With no pairs, no target is set before the screen
    // target and nothing is cleared to transparent.
    EXPECT_EQ(calls, (std::vector<std::string>{kOpaqueClear, kView, kScreenTarget, kOpaqueClear,
                                               kDepthClear, kQuad, kDepthClear, kDepthClear,
                                               kBackBuffer, kQuad, kDepthClear, kDepthClear}));
    // A pair whose index names no buffer is skipped, the pass still framed.
    system->AddRenderBufferLayer(manager->GetTableCount(), 7);
    manager->AddTable(16);
    // The first view change and back buffer belong to the render buffer pass, which runs because a
    // pair exists but sets no target for index 7. The second view change opens the screen pass.
    const std::vector<std::string> skipped = Frame({"SetRenderTarget", kView});
    EXPECT_EQ(skipped,
              (std::vector<std::string>{kView, kBackBuffer, kView, kScreenTarget, kBackBuffer}));
}

TEST_F(RenderProcesses, AMovieObjectDrawsAloneAndOneNamingNothingDrawsNothing) {
    CRenderProcessSceneNovel* process = Install();
    AddRenderBuffer(0, 300, 200);
    Show(1, 5);
    Show(3, 0);
    Show(4, 3);
    CSingleTextureRenderer* movie = renderers->CreateSingleTextureRenderer(9);
    movie->SetSourceManager(sources.get());
    movie->SetSource(0);
    // The movie renderer was never set to rendering or given a layer; it reaches the frame through
    // this handle alone. While the handle is set, render buffers, layers, the copy and the snap
    // are all left out.
    process->SetMovieObject(movie->GetRenderObjectHandle());
    EXPECT_EQ(Frame(Passes(), [&] { process->RequestSnap(); }),
              (std::vector<std::string>{kOpaqueClear, kView, kQuad}))
        << "the movie alone, no snap";
    // The handle is copied while the renderer still has its object, then the object is released.
    // What remains is not a null handle but one that names nothing, and the process must still
    // treat it as a movie object: the camera is applied, nothing is drawn, and the layers do not
    // come back.
    RenderSystem::RenderObjectHandle gone = movie->GetRenderObjectHandle();
    movie->ReleaseResources();
    process->SetMovieObject(gone);
    EXPECT_EQ(Frame(Passes()), (std::vector<std::string>{kOpaqueClear, kView}));
}

TEST_F(RenderProcesses, ASnapIsTakenInTheFrameThatAskedOnly) {
    CRenderProcessSceneNovel* process = Install();
    // Set to 0 so that the 1 expected below can only come from the frame that took the snap.
    common->SetForceDraw(0);
    const auto snaps = [](const std::vector<std::string>& calls) {
        return Count(calls, "Snap.BeginRender") + Count(calls, "Snap.Capture");
    };
    // One snap makes two calls, BeginRender and Capture, so 2 stands for exactly one thumbnail.
    EXPECT_EQ(snaps(Frame({"Snap"}, [&] { process->RequestSnap(); })), 2u);
    EXPECT_TRUE(process->IsSnapRequested());
    EXPECT_EQ(common->GetForceDraw(), 1);
    EXPECT_EQ(snaps(Frame({"Snap"})), 0u);
    EXPECT_FALSE(process->IsSnapRequested());
    // Without a port the request still forces the frame but captures nothing.
    manager->DeleteRenderProcess();
    auto* bare = new CRenderProcessSceneNovel();
    bare->Initialize();
    manager->SetRenderProcess(bare);
    common->SetForceDraw(0);
    const std::vector<std::string> calls = Frame(Passes(), [&] { bare->RequestSnap(); });
    EXPECT_EQ(snaps(calls), 0u);
    // No picture is shown, so the one quad is the screen target's copy. A thumbnail pass would
    // have added a second.
    EXPECT_EQ(Count(calls, kQuad), 1u) << "only the copy";
    EXPECT_EQ(common->GetForceDraw(), 1);
}

TEST_F(RenderProcesses, TheScreenTargetAndItsQuadFollowTheTexturesRealSize) {
    const struct {
        bool round;
        UINT width, height;
        float u, v;
    } cases[] = {
        {true, 1024, 1024, 0.78125f, 0.5859375f},
        {false, 800, 600, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // The switch has to be set before Install, because Initialize is where the target is
        // created. The request is for 800x600 in both cases and only the size of the resulting
        // texture differs.
        qzd3d9::Switches().roundTexturesToPow2 = c.round;
        Calls();
        CRenderProcessSceneNovel* process = Install();
        const std::vector<std::string> made = Calls({"CreateTexture"});
        EXPECT_EQ(Count(made, "CreateTexture(800x600,usage=1,format=22,pool=0)"), 1u)
            << testing::PrintToString(made);
        CQZDefoTexture* target = g_TextureManager.Get(process->GetScreenTarget());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetDesc().Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(target->GetDesc().Width, c.width);
        EXPECT_EQ(target->GetDesc().Height, c.height);
        // The quad must cover just the used part of the texture: 800 / 1024 = 0.78125 and 600 /
        // 1024 = 0.5859375. Both fractions are exact in binary, so plain equality works.
        const std::pair<float, float> uv = QuadCorner(*process);
        EXPECT_EQ(uv.first, c.u) << c.width;
        EXPECT_EQ(uv.second, c.v) << c.width;
        const CBaseRenderObject& quad = process->GetScreenQuad();
        EXPECT_EQ(quad.GetStage(0)->GetTexture(), process->GetScreenTarget());
        EXPECT_EQ(quad.GetShader(), nullptr) << "fixed function";
    }
}

TEST_F(RenderProcesses, TheProcessMakesItsLayersCamerasAndLight) {
    const struct {
        const char* name;
        std::function<RenderSystem::IRenderProcess*()> make;
        std::vector<uint32_t> capacities;
        uint32_t cameras;
    } cases[] = {
        {"novel", [] { return new CRenderProcessSceneNovel(); }, {256, 256, 256, 256, 256}, 2},
        {"movie", [] { return new CRenderProcessSceneMovie(); }, {32}, 1},
    };
    for (const auto& c : cases) {
        // Deleting the previous case's process first matters for the counts below: the movie
        // expects one camera although the novel process before it made two.
        manager->DeleteRenderProcess();
        RenderSystem::IRenderProcess* process = c.make();
        process->Initialize();
        manager->SetRenderProcess(process);
        ASSERT_EQ(manager->GetTableCount(), c.capacities.size()) << c.name;
        for (uint32_t i = 0; i < c.capacities.size(); ++i) {
            EXPECT_EQ(manager->GetTable(i)->GetCapacity(), c.capacities[i]) << c.name << " " << i;
        }
        EXPECT_EQ(RenderSystem::g_EnvironmentManager.GetCameraCount(), c.cameras) << c.name;
        EXPECT_EQ(RenderSystem::g_EnvironmentManager.GetLightCount(), 1u) << c.name;
        // Looks at the last camera made, which is camera 1 for the novel process and camera 0 for
        // the movie.
        const CQZCamera* camera = RenderSystem::g_EnvironmentManager.GetCamera(c.cameras - 1);
        EXPECT_EQ(camera->eye, D3DXVECTOR3(0, 0, -300)) << c.name;
        EXPECT_EQ(camera->direction, D3DXVECTOR3(0, 0, 1)) << c.name;
        // The view moves the eye to the origin.
        EXPECT_FLOAT_EQ(camera->view._43, 300.0f) << c.name;
    }
    // The movie's frame: its one layer over a fresh depth buffer, under camera 0.
    Show(3, 0);
    // This relies on the movie being the last case of the loop, since its process is the one still
    // installed. It has no screen target, so there is no target change and no copy.
    EXPECT_EQ(Frame(Passes()), (std::vector<std::string>{kOpaqueClear, kView, kDepthClear, kQuad}));
}

TEST_F(RenderProcesses, TwoEntriesDrawEachBufferOnce) {
    // The second entry repeats the first in full. Install drops the old process with its tables,
    // and ClearRenderBufferLayers drops the old pair; a pair left behind would draw the buffer
    // twice.
    for (int entry = 0; entry < 2; ++entry) {
        Install();
        // The novel system's Reset, then the settings script.
        system->ClearRenderBufferLayers();
        renderers->Clear();
        AddRenderBuffer(0, 300, 200);
        Show(1, 5);
    }
    // Five layers of the process and one for the buffer; tables kept from the first entry would
    // raise this.
    ASSERT_EQ(manager->GetTableCount(), 6u);
    const std::vector<std::string> calls = Frame(Passes());
    EXPECT_EQ(Count(calls, "SetRenderTarget(0,512x256)"), 1u);
    EXPECT_EQ(Count(calls, kTransparentClear), 1u);
}

TEST_F(RenderProcesses, FinalizeAndTheDestructorLeaveNothingLive) {
    // Baselines, not zeros, because the fixture has already loaded a picture. The process adds one
    // texture for the screen target, one mesh for its quad and one projection.
    const size_t textures = g_TextureManager.GetLiveCount();
    const size_t meshes = g_MeshManager.GetLiveCount();
    const size_t projections = g_ProjectionManager.GetLiveCount();
    CRenderProcessSceneNovel* process = Install();
    EXPECT_EQ(CRenderProcessSceneNovel::GetInstancePtr(), process);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures + 1);
    EXPECT_EQ(g_MeshManager.GetLiveCount(), meshes + 1);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), projections + 1);
    process->Finalize();
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures);
    EXPECT_EQ(g_MeshManager.GetLiveCount(), meshes);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), projections);
    EXPECT_EQ(RenderSystem::g_EnvironmentManager.GetCameraCount(), 0u);
    EXPECT_EQ(RenderSystem::g_EnvironmentManager.GetLightCount(), 0u);
    // Install deletes the process finalized above, so its destructor runs after an explicit
    // Finalize. The counts below would also show anything released twice or left over from that.
    Install();
    manager->DeleteRenderProcess();
    EXPECT_EQ(CRenderProcessSceneNovel::GetInstancePtr(), nullptr);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures);
    EXPECT_EQ(g_MeshManager.GetLiveCount(), meshes);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), projections);

    auto* movie = new CRenderProcessSceneMovie();
    movie->Initialize();
    manager->SetRenderProcess(movie);
    EXPECT_EQ(CRenderProcessSceneMovie::GetInstancePtr(), movie);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), projections + 1);
    manager->DeleteRenderProcess();
    EXPECT_EQ(CRenderProcessSceneMovie::GetInstancePtr(), nullptr);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), projections);
}

TEST_F(RenderProcesses, WithoutAScreenTargetTheLayersGoStraightOntoTheFrame) {
    // Set before Install, so that Initialize cannot read the display mode and leaves the target
    // handle null.
    script->displayModeResult = D3DERR_INVALIDCALL;
    CRenderProcessSceneNovel* process = Install();
    EXPECT_TRUE(process->GetScreenTarget().IsNull());
    Show(3, 0);
    Show(4, 3);
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<std::string> calls = Frame(Passes(), [&] { process->RequestSnap(); });
        // The five depth clears are layers 0 to 4, with quads after the first and fourth for
        // pictures 3 and 4. There is no copy, and the requested snap is skipped although a port is
        // present, as it has no target to draw from.
        EXPECT_EQ(calls,
                  (std::vector<std::string>{kOpaqueClear, kView, kDepthClear, kQuad, kDepthClear,
                                            kDepthClear, kDepthClear, kQuad, kDepthClear}))
            << "frame " << frame;
    }
    // Two frames were rendered, so a single line means the message is not repeated per frame.
    EXPECT_EQ(LogCount("no screen target"), 1u) << LogText();
}

} // namespace
