// The rendering manager and render objects on the recording fake: tables, the depth sort, the
// frame, the world matrices, an object's calls and the texture-binding cache.

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/RenderModel.h"
#include "engine/render/Shader.h"
#include "tests/engine/render/RenderFixture.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using RenderSystem::CBaseRenderObject;
using RenderSystem::RenderObjectHandle;
using Lines = std::vector<std::string>;

// Drives the rendering manager and its render objects and reads the result from the fake device's
// recorded calls. Object handles go into a table, SortTable resolves them and fills the shared
// queue by depth key, and DrawDescending or DrawAscending renders the queue from one end and
// empties it. BeginFrame empties the tables and updates the render process. Marked() gives an
// object a cull mode that Drawn() reads back from the calls, which shows the draw order. The
// recording classes log when they are called or deleted, to check the frame and the order of
// Finalize.
class RenderingManagerTest : public RenderTest {
protected:
    // Textures go before the base fixture releases the manager and, at the end, tears down the
    // device layer.
    void TearDown() override {
        g_TextureManager.ReleaseAll();
        RenderTest::TearDown();
    }
    Handle<_tagQZTexture> Texture() {
        Handle<_tagQZTexture> texture;
        EXPECT_EQ(CreateTexture(&texture, D3DFMT_A8R8G8B8, 8, 8, 0), 1);
        return texture;
    }
    // An object at depth z that marks itself in the calls by its cull mode.
    RenderObjectHandle Marked(float z, DWORD marker) {
        RenderObjectHandle handle;
        CBaseRenderObject* object = RenderSystem::CreateRenderObject(&handle);
        object->SetPosition(0, 0, z);
        // Render sends the cull mode each time, even when it has not changed, so one line stands
        // for one drawn object.
        object->SetCullMode(marker);
        return handle;
    }
    // The markers of the objects drawn since the last take, in order.
    static std::vector<DWORD> Drawn() {
        std::vector<DWORD> out;
        for (const std::string& c : Calls({"SetRenderState(22,"})) {
            // The prefix is 18 characters long, so the number starts at 18; stoul stops at the
            // closing bracket.
            out.push_back(static_cast<DWORD>(std::stoul(c.substr(18))));
        }
        return out;
    }
};

// Runs each list of keys in both directions; ascending must be the exact reverse of descending,
// ties included. Keys 0.5, 0.2 and 0.9 descend as markers 3, 1, 2. Equal keys come out last
// submitted first when descending, so ascending keeps the submission order. NaN must sort below
// the finite key: it compares false with everything, so a plain less-than would give the sort no
// consistent order.
TEST_F(RenderingManagerTest, TablesSortByDepthBothWays) {
    struct Case {
        const char* name;
        std::vector<float> keys;
        std::vector<DWORD> descending; // markers are 1, 2, 3 in submission order
    } cases[] = {
        {"0.5, 0.2, 0.9", {0.5f, 0.2f, 0.9f}, {3, 1, 2}},
        {"equal keys", {0.4f, 0.4f}, {2, 1}},
        {"NaN and infinities",
         {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()},
         {3, 1, 2}},
    };
    manager->AddTable(8);
    for (const Case& c : cases) {
        for (bool descending : {true, false}) {
            manager->BeginFrame();
            std::vector<RenderObjectHandle> handles;
            DWORD marker = 1;
            for (float key : c.keys) {
                handles.push_back(Marked(key, marker++));
                EXPECT_EQ(manager->AddObject(0, handles.back()), 1);
            }
            Calls();
            manager->SortTable(0);
            descending ? manager->DrawDescending() : manager->DrawAscending();
            std::vector<DWORD> want = c.descending;
            if (!descending) {
                want.assign(c.descending.rbegin(), c.descending.rend());
            }
            EXPECT_EQ(Drawn(), want) << c.name << (descending ? " descending" : " ascending");
            EXPECT_EQ(manager->GetQueue().GetCount(), 0u);
            // BeginFrame clears the tables but leaves the objects alive, so the round removes its
            // own.
            for (RenderObjectHandle& h : handles) {
                RenderSystem::g_RenderObjectManager.Remove(&h);
            }
        }
    }
}

TEST_F(RenderingManagerTest, TheDepthKeyIsZThroughTheViewProjection) {
    qztest::SetScreenCamera(g_pD3DDevice);
    D3DXMATRIX view;
    D3DXMATRIX projection;
    g_pD3DDevice->GetTransform(D3DTS_VIEW, &view);
    g_pD3DDevice->GetTransform(D3DTS_PROJECTION, &projection);
    manager->AddTable(4);
    manager->BeginFrame();
    // Nearer the camera is a smaller key: back to front draws the far one first.
    manager->AddObject(0, Marked(-100, 1));
    manager->AddObject(0, Marked(200, 2));
    manager->AddObject(0, Marked(0, 3));
    manager->SortTable(0);
    // View comes first because Direct3D multiplies row vectors from the left.
    D3DXMATRIX vp = view * projection;
    EXPECT_EQ(RenderSystem::g_ViewProjection, vp);
    CBaseRenderObject far;
    far.SetPosition(0, 0, 200);
    // In this camera the key is (z + 300 - 1) / 600: about 0.83 for z 200, 0.50 for 0 and 0.33 for
    // -100, hence the order 2, 3, 1 below.
    EXPECT_FLOAT_EQ(far.GetDepthKey(), (200 + 300 - 1) / 600.0f);
    Calls();
    manager->DrawDescending();
    EXPECT_EQ(Drawn(), (std::vector<DWORD>{2, 3, 1}));
}

// The queue takes the largest capacity asked for, not the sum or the latest: 200, 100 and 300 give
// 200, 200 and 300. Deleting the tables leaves it at 300, and table numbers start again at 0.
TEST_F(RenderingManagerTest, TheQueueTakesTheLargestTableAndAFullTableRefuses) {
    struct Step {
        std::uint32_t capacity;
        std::uint32_t queue;
    } steps[] = {{200, 200}, {100, 200}, {300, 300}};
    std::uint32_t tables = 0;
    for (const Step& s : steps) {
        manager->AddTable(s.capacity);
        EXPECT_EQ(manager->GetTableCount(), ++tables);
        EXPECT_EQ(manager->GetQueue().GetCapacity(), s.queue) << s.capacity;
    }
    manager->DeleteAllTables();
    EXPECT_EQ(manager->GetTableCount(), 0u);
    EXPECT_EQ(manager->GetQueue().GetCapacity(), 300u);

    manager->AddTable(2);
    RenderObjectHandle a = Marked(1, 1);
    EXPECT_EQ(manager->AddObject(0, a), 1);
    // The same handle again is accepted and takes a second slot, which fills the table.
    EXPECT_EQ(manager->AddObject(0, a), 1);
    EXPECT_EQ(manager->AddObject(0, a), 0);
    EXPECT_EQ(manager->GetTable(0)->GetCount(), 2u);
    // The next frame starts empty.
    manager->BeginFrame();
    EXPECT_EQ(manager->GetTable(0)->GetCount(), 0u);
    EXPECT_EQ(manager->AddObject(0, a), 1);
}

TEST_F(RenderingManagerTest, RemovedAndNullHandlesAreSkipped) {
    manager->AddTable(8);
    RenderObjectHandle kept = Marked(0.1f, 1);
    RenderObjectHandle removedBeforeSort = Marked(0.2f, 2);
    RenderObjectHandle removedAfterSort = Marked(0.3f, 3);
    // AddObject stores a handle without resolving it, so null and unknown handles are accepted
    // too; 0x00050007 names no live object.
    for (RenderObjectHandle h : {kept, RenderObjectHandle(), removedBeforeSort, removedAfterSort,
                                 RenderObjectHandle(0x00050007u)}) {
        EXPECT_EQ(manager->AddObject(0, h), 1);
    }
    // Handles are resolved at the sort and again at the draw. The sort drops the null, the unknown
    // and the removed one and queues two; the later removal leaves a queued handle that the draw
    // must skip.
    RenderSystem::g_RenderObjectManager.Remove(&removedBeforeSort);
    manager->SortTable(0);
    EXPECT_EQ(manager->GetQueue().GetCount(), 2u);
    RenderSystem::g_RenderObjectManager.Remove(&removedAfterSort);
    Calls();
    manager->DrawDescending();
    EXPECT_EQ(Drawn(), (std::vector<DWORD>{1}));
}

// Logs its calls, and on deletion how many tables and objects are still alive. It keeps a
// reference to the log, so the log must outlive the process.
class RecordingProcess : public RenderSystem::IRenderProcess {
public:
    explicit RecordingProcess(std::vector<std::string>& log) : m_log(log) {}
    ~RecordingProcess() override {
        m_log.push_back("delete with " +
                        std::to_string(CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance()
                                           ->GetTableCount()) +
                        " tables, " +
                        std::to_string(RenderSystem::g_RenderObjectManager.GetLiveCount()) +
                        " objects");
    }
    void Initialize() override { m_log.push_back("Initialize"); }
    void Update() override {
        auto* m = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
        m_log.push_back("Update with " + std::to_string(m->GetTable(0)->GetCount()) + " in table 0");
    }
    void Render() override { m_log.push_back("Render"); }

private:
    std::vector<std::string>& m_log;
};

// Records how many blocks of the next kind are alive when it goes.
class RecordingShader : public RenderSystem::IShader {
public:
    explicit RecordingShader(std::vector<std::string>& log) : m_log(log) {}
    // Runs when the render object that holds the shader goes, so its line dates the object's end:
    // the VS blocks must still be there.
    ~RecordingShader() override {
        m_log.push_back("object deleted with " + std::to_string(g_VSParamManager.GetLiveCount()) +
                        " VS blocks");
    }
    int Apply() override { return 1; }

private:
    std::vector<std::string>& m_log;
};

// Does the same for the next step: its line shows that the PS blocks outlive the VS blocks.
class RecordingVSBlock : public CVSParamInfo {
public:
    explicit RecordingVSBlock(std::vector<std::string>& log) : m_log(log) {}
    ~RecordingVSBlock() override {
        m_log.push_back("VS block deleted with " +
                        std::to_string(g_PSParamManager.GetLiveCount()) + " PS blocks");
    }

private:
    std::vector<std::string>& m_log;
};

// BeginFrame empties the tables before it calls Update, so Update sees 0 although an object was
// added before. Each Render call then reaches the process once. Initialize is not in the log, so
// SetRenderProcess does not call it.
TEST_F(RenderingManagerTest, TheFrameAndFinalize) {
    std::vector<std::string> log;
    manager->AddTable(4);
    manager->SetRenderProcess(new RecordingProcess(log));
    manager->AddObject(0, Marked(0, 1));
    manager->BeginFrame();
    manager->Render();
    manager->Render();
    EXPECT_EQ(log, (std::vector<std::string>{"Update with 0 in table 0", "Render", "Render"}));

    // A new process replaces the old one, which is deleted.
    log.clear();
    manager->SetRenderProcess(new RecordingProcess(log));
    EXPECT_EQ(log, (std::vector<std::string>{"delete with 1 tables, 1 objects"}));

    log.clear();
    RenderObjectHandle handle;
    // From here the object owns the shader and the manager owns the block; the test deletes
    // neither.
    RenderSystem::CreateRenderObject(&handle)->SetShader(new RecordingShader(log));
    VSParamHandle vs;
    ASSERT_TRUE(g_VSParamManager.Add(new RecordingVSBlock(log), &vs));
    PSParamHandle ps;
    ASSERT_NE(CreatePSParamInfo(&ps), nullptr);
    // Finalize deletes in a fixed order: process, objects, VS blocks, PS blocks. Each log line
    // counts what comes next in that order, so a swapped step would print 0.
    manager->Finalize();
    EXPECT_EQ(log, (std::vector<std::string>{"delete with 1 tables, 2 objects",
                                             "object deleted with 1 VS blocks",
                                             "VS block deleted with 1 PS blocks"}));
    EXPECT_EQ(manager->GetTableCount(), 0u);
    EXPECT_EQ(manager->GetRenderProcess(), nullptr);
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), 0u);
    EXPECT_EQ(g_PSParamManager.GetLiveCount(), 0u);
    // Without a process the frame does nothing; a second Finalize is harmless.
    manager->BeginFrame();
    manager->Render();
    manager->Finalize();
}

TEST_F(RenderingManagerTest, NumbersThatNameNothingAreRefusedAndLoggedOnce) {
    manager->AddTable(4);
    RenderObjectHandle object = Marked(0, 1);
    ClearLog();
    // Three rounds with the same numbers must log one line per number; 1 and 4294967295 are
    // different values and get one each.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager->AddObject(1, object), 0);
        EXPECT_EQ(manager->AddObject(0xFFFFFFFFu, object), 0);
        manager->SortTable(9);
        manager->DrawDescending();
    }
    CBaseRenderObject* o = RenderSystem::g_RenderObjectManager.Get(object);
    // 8, 1 and 2 are one past the last depth, texture-stage and sampler preset, the tightest case
    // for a range check.
    o->PushPreset(8);
    o->SetBlendPreset(99);
    o->GetStage(0)->SetEnabled(1);
    o->GetStage(0)->PushStagePreset(1);
    o->GetStage(0)->PushSamplerPreset(2);
    Calls();
    o->Render();
    o->Render();
    // Nothing of the unknown presets reaches the device.
    EXPECT_EQ(Calls({"SetRenderState", "SetTextureStageState", "SetSamplerState"}),
              (Lines{"SetRenderState(22,1)", "SetRenderState(22,1)"}));
    EXPECT_EQ(LogText(), "Render object added to an unknown table 1\n"
                         "Render object added to an unknown table 4294967295\n"
                         "Unknown render-object table sorted 9\n"
                         "Unknown depth preset 8\n"
                         "Unknown blend preset 99\n"
                         "Unknown texture-stage preset 1\n"
                         "Unknown sampler preset 2\n");
}

TEST_F(RenderingManagerTest, WorldMatrices) {
    D3DXMATRIX rotation;
    // The scale is uneven and the rotation turns about three axes, so a wrong multiplication order
    // gives a different matrix. The comparisons are exact, which needs the products formed in the
    // same order as here.
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, -0.2f, 0.7f);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, 2, 3, 0.5f);
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, 10, -20, 5);
    D3DXMATRIX billboard;
    D3DXMatrixRotationY(&billboard, 1.1f);
    RenderSystem::g_BillboardMatrix = billboard;

    CBaseRenderObject object;
    object.SetPosition(10, -20, 5);
    object.SetScale(2, 3, 0.5f);
    object.SetRotation(rotation);
    D3DXMATRIX world;
    // Without a shader, the world matrix goes to the fixed-function pipeline.
    object.Render();
    g_pD3DDevice->GetTransform(D3DTS_WORLD, &world);
    // With row vectors the leftmost factor acts first: the rotation, then the scale along the
    // world axes, then the move.
    EXPECT_EQ(world, rotation * scaling * translation);
    EXPECT_EQ(RenderSystem::g_CurrentWorld, world);

    object.SetTransformMode(RenderSystem::kTransformBillboard);
    object.Render();
    g_pD3DDevice->GetTransform(D3DTS_WORLD, &world);
    // In billboard mode the scale comes first, so it stretches the model along its own axes before
    // it is turned, by its rotation and then by the billboard matrix.
    EXPECT_EQ(world, scaling * rotation * billboard * translation);

    // Another mode keeps the previous object's matrix.
    CBaseRenderObject other;
    other.SetPosition(1, 2, 3);
    // Mode 2 sets no matrix, so the position 1, 2, 3 has no effect and the device keeps what the
    // object above sent.
    other.SetTransformMode(2);
    other.Render();
    g_pD3DDevice->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world, scaling * rotation * billboard * translation);
}

TEST_F(RenderingManagerTest, AnObjectSetsItsStateInOrderThenDraws) {
    struct Vertex {
        float x, y, z;
        DWORD colour;
    };
    static const Vertex vertices[4] = {
        {0, 0, 0, 0xFFFF0000u}, {1, 0, 0, 0xFFFF0000u}, {0, 1, 0, 0xFFFF0000u}, {1, 1, 0, 0xFFFF0000u}};
    static const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    RenderObjectHandle handle;
    CBaseRenderObject* object = RenderSystem::CreateRenderObject(&handle);
    // Depth presets are applied in the order pushed: preset 1 sends 0, 0, 4 and preset 4 then
    // overwrites the same states with 1, 1, 2.
    object->PushPreset(1);
    object->PushPreset(4);
    object->SetBlendPreset(5);
    object->SetCullMode(D3DCULL_NONE);
    RenderSystem::CSpriteTextureInfoNode* stage = object->GetStage(2);
    stage->SetEnabled(1);
    stage->SetTexture(Texture());
    stage->PushStagePreset(0);
    stage->PushSamplerPreset(1);
    auto* model = new RenderSystem::CRenderMemoryMesh();
    model->SetData(vertices, D3DFVF_XYZ | D3DFVF_DIFFUSE, 4, indices, 2, D3DPT_TRIANGLELIST);
    object->SetModel(model);
    Calls();
    EXPECT_EQ(object->Render(), D3D_OK);
    // The order is depth presets, blend, cull mode, shaders, world matrix, texture, stage and
    // sampler states, then the draw. Null shaders put the device on the fixed pipeline, which is
    // what uses the world matrix and stage states.
    EXPECT_EQ(Calls(), (Lines{
                           "SetRenderState(14,0)",
                           "SetRenderState(7,0)",
                           "SetRenderState(23,4)",
                           "SetRenderState(14,1)",
                           "SetRenderState(7,1)",
                           "SetRenderState(23,2)",
                           "SetRenderState(19,5)",
                           "SetRenderState(20,2)",
                           "SetRenderState(206,1)",
                           "SetRenderState(207,2)",
                           "SetRenderState(208,2)",
                           "SetRenderState(22,1)",
                           "SetVertexShader(null)",
                           "SetPixelShader(null)",
                           "SetTransform(256)",
                           "SetTexture(2,texture)",
                           "SetTextureStageState(2,2,2)",
                           "SetTextureStageState(2,3,1)",
                           "SetTextureStageState(2,5,2)",
                           "SetTextureStageState(2,6,1)",
                           "SetTextureStageState(2,1,4)",
                           "SetTextureStageState(2,4,4)",
                           "SetSamplerState(2,6,2)",
                           "SetSamplerState(2,5,2)",
                           "SetFVF(0x42)",
                           "DrawIndexedPrimitiveUP(4,0,4,2,stride=16)",
                       }));
    // No model, nothing drawn.
    object->SetModel(nullptr);
    object->Render();
    EXPECT_TRUE(Calls({"Draw"}).empty());
}

TEST_F(RenderingManagerTest, TheTextureCacheBindsEachHandleOncePerStage) {
    const Handle<_tagQZTexture> texture = Texture();
    manager->AddTable(16);
    manager->BeginFrame();
    std::vector<RenderObjectHandle> handles;
    for (int i = 0; i < 5; ++i) {
        handles.push_back(Marked(float(i), 1));
        auto* stage = RenderSystem::g_RenderObjectManager.Get(handles.back())->GetStage(0);
        stage->SetEnabled(1);
        stage->SetTexture(texture);
        manager->AddObject(0, handles.back());
    }
    Calls();
    manager->SortTable(0);
    manager->DrawDescending();
    // Five objects share one texture, so the first drawn binds it and the others find it in the
    // cache.
    EXPECT_EQ(Calls({"SetTexture"}), (Lines{"SetTexture(0,texture)"}));
    EXPECT_EQ(manager->GetElementManager().GetBound(0), texture);

    // A disabled stage unbinds only what the cache holds.
    CBaseRenderObject* first = RenderSystem::g_RenderObjectManager.Get(handles[0]);
    // The first Render sends the null binding and clears the cache entry; the second finds nothing
    // bound and sends nothing.
    first->GetStage(0)->SetEnabled(0);
    first->Render();
    first->Render();
    EXPECT_EQ(Calls({"SetTexture"}), (Lines{"SetTexture(0,null)"}));
    EXPECT_TRUE(manager->GetElementManager().GetBound(0).IsNull());

    // The next object binds the texture again, and a reset of the device empties the cache.
    RenderSystem::g_RenderObjectManager.Get(handles[1])->Render();
    EXPECT_EQ(Calls({"SetTexture"}).size(), 1u);
    // A reset device has lost its bindings. With a stale cache entry the next Render would skip
    // SetTexture and draw without the texture. Marking the device as lost makes the next scene
    // begin reset it and run this callback.
    AddDeviceResetCallback(&RenderSystem::OnResetDeviceTextureCache);
    g_DeviceState = kDeviceLost;
    ASSERT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    EndDirectXGraphicsScene();
    EXPECT_TRUE(manager->GetElementManager().GetBound(0).IsNull());
    Calls();
    RenderSystem::g_RenderObjectManager.Get(handles[1])->Render();
    RenderSystem::g_RenderObjectManager.Get(handles[2])->Render();
    EXPECT_EQ(Calls({"SetTexture"}), (Lines{"SetTexture(0,texture)"}));
}

} // namespace
