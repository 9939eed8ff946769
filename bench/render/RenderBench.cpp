// 1,024 sprites a frame in four tables of 256, each with its own parameter block, two textures
// alternating and random depths, glFinish at the end of each frame: through the rendering
// manager, and with the same device calls in the same order issued directly through the
// graphics layer in the same run. Then a novel frame (the room, three figures and a polygon at
// half alpha) through the renderers and the rendering manager, and the same five draws issued
// by hand. The last lines give the ratios (the manager should take at most 1.1 times the
// direct path, the renderers 1.2 times theirs) and the sprite paths' operator new calls per
// frame (the manager no more than the direct path).

#include "engine/file/AppFolder.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/ASMShader.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "platform/d3d9/D3DX.h"
#include "platform/win32/Window.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"

#include "bench/support/Interleaved.h"
#include "bench/support/NewCounter.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures what the engine's rendering layers cost over plain device calls, in two pairs of
// benchmarks that draw the same content. A scene's Open builds the device and content, RunFrames
// draws one untimed frame and then the timed ones, and Close takes it all down, so each benchmark
// starts from a new device. The manager and renderer versions submit objects to numbered tables,
// then sort and draw table by table; the direct versions repeat the matrices, states and draw
// order by hand. A change to one side of a pair has to be made to the other, or the ratio no
// longer compares like with like.
constexpr int kTables = 4;
constexpr int kPerTable = 256;
constexpr int kObjects = kTables * kPerTable;
constexpr UINT kWidth = 800;
constexpr UINT kHeight = 600;

// Answers every message with 0 and leaves nothing to the default procedure; the benchmarks here
// run no message loop.
LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HWND MakeWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "QZ Render Bench";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "QZ Render Bench", "bench", 0, 0, 0, kWidth, kHeight, nullptr,
                           nullptr, nullptr, nullptr);
}

// The input for one sprite. The position feeds the world matrix and the sort key; the other three
// vectors go unchanged into shader registers 5 to 7 through Fill.
struct Sprite {
    D3DXVECTOR3 position;
    D3DXVECTOR4 rect;
    D3DXVECTOR4 texels;
    D3DXVECTOR4 colour;
};

// The device on a window of its own, the novel scene's camera, the application's presets and
// the sample game's folder as the content folder.
bool OpenDevice(HWND* window) {
    *window = MakeWindow();
    // The window is already stored through the pointer here, so a caller whose device could not be
    // made can still destroy it with CloseDevice.
    if (FAILED(InitDirectXGraphics()) ||
        FAILED(CreateDirectXGraphicsDevice(*window, kWidth, kHeight, kWidth, kHeight,
                                           D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8))) {
        return false;
    }
    AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
    RegisterMeshCallbacks();
    SetApplicationFolder(std::string(QZ_DEMO_DIR) + "/");
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 eye(0, 0, -300);
    D3DXVECTOR3 at(0, 0, 0);
    D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Bottom is 600 and top is 0, so y grows downwards and one world unit is one pixel. With the
    // eye at z -300, near 1 and far 601, a point at world z gets the depth (z + 299) / 600: z 0
    // gives about 0.498 and z 30 about 0.548. A larger z is farther away, which the back-to-front
    // sorting relies on.
    D3DXMatrixOrthoOffCenterLH(&projection, 0, float(kWidth), float(kHeight), 0, 1, 601);
    g_pD3DDevice->SetTransform(D3DTS_VIEW, &view);
    g_pD3DDevice->SetTransform(D3DTS_PROJECTION, &projection);
    CBaseAppRenderProcess::RegisterStatePresets();
    return true;
}

// Undoes OpenDevice, also after an Open that stopped half way. The manager and the recorded states
// are dropped while the device still exists, and the window goes after the device made on it.
// Releasing the singleton also means the next benchmark adds its tables to a new manager, with
// numbers from 0 again.
void CloseDevice(HWND window) {
    CQZSingleton<RenderSystem::CRenderingManager>::Release();
    RenderSystem::g_RenderStateManager.ClearAll();
    // The release list takes the textures, the shaders and the meshes.
    ReleaseDirectXGraphics();
    DestroyWindow(window);
    SetApplicationFolder("");
}

// The device, the sample game's sprite mesh and vertex shader, two textures and the sprites,
// shared by both paths.
struct Scene {
    HWND window = nullptr;
    QZMeshHandle mesh;
    Handle<_tagQZVertexShader> shader;
    Handle<_tagQZTexture> textures[2];
    std::vector<Sprite> sprites;

    // Stops at the first failure and leaves what was made so far; OpenOrSkip then calls Close to
    // clear it away.
    bool Open() {
        if (!OpenDevice(&window)) {
            return false;
        }
        std::ifstream in(std::string(QZ_DEMO_DIR) + "/PartRender.vso", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (LoadMesh(&mesh, "PartRender.mesh") == 0 ||
            CreateVertexShaderFromMemory(&shader, bytes.data(), UINT(bytes.size())) == 0) {
            return false;
        }
        // Two separate textures, so that neighbouring sprites differ in texture and the binding
        // changes often once they are sorted by depth.
        for (auto& texture : textures) {
            if (CreateTexture(&texture, D3DFMT_A8R8G8B8, 64, 64, 0) == 0) {
                return false;
            }
        }
        // The fixed seed gives both sprite benchmarks the same positions and depths, and so the
        // same draw order and texture changes.
        std::mt19937 random(17);
        // x stays below 760 and y below 560, so a rectangle 32 units wide and high starting there
        // ends inside the 800x600 target.
        std::uniform_real_distribution<float> x(0, 760), y(0, 560), z(1, 500);
        for (int i = 0; i < kObjects; ++i) {
            // Positions are whole pixels less a half, for example 123.7 becomes 122.5. Direct3D 9
            // puts pixel centres at whole coordinates, so the half step lines texels up with
            // pixels. The depth keeps its fraction, as it only has to order the sprites.
            sprites.push_back({D3DXVECTOR3(std::floor(x(random)) - 0.5f,
                                           std::floor(y(random)) - 0.5f, z(random)),
                               D3DXVECTOR4(0, 0, 32, 32), D3DXVECTOR4(0, 0, 0.5f, 0.5f),
                               D3DXVECTOR4(1, 1, 1, 0.5f)});
        }
        // Set once for the whole benchmark. The direct frame sets the blend factors for each
        // sprite but not the blend switch itself, so it depends on this.
        g_pD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        g_pD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        return true;
    }

    void Close() { CloseDevice(window); }
};

// Fills the constants that stay the same from frame to frame. The block covers registers 0 to 7; 0
// to 3 are left for the transposed world-view-projection matrix, which depends on the camera and
// is written at draw time. Both sprite benchmarks use this, so their shader input matches.
void Fill(CVSParamInfo& block, const Sprite& s) {
    block.count = 8;
    block.worldViewProjectionRegister = 0;
    block.registers[4] = D3DXVECTOR4(1, 0, 0, 0);
    block.registers[5] = s.rect;
    block.registers[6] = s.texels;
    block.registers[7] = s.colour;
}

// A scene's Open, or the benchmark skipped with what was closed again.
template <class Frames>
bool OpenOrSkip(Frames& scene, benchmark::State& state) {
    if (scene.Open()) {
        return true;
    }
    // Close runs here because the caller returns at once on false and does not reach its own
    // Close.
    scene.Close();
    state.SkipWithError("no GL device or no sample content");
    return false;
}

// The timed frames after a first one, which links the layer's programs: their items and
// their operator new calls per frame.
template <class Frame>
void RunFrames(benchmark::State& state, Frame frame, int itemsPerFrame) {
    // Run before the counter is read and before the timed loop, so one-time work in the first
    // frame counts neither as time nor as allocations.
    frame();
    const std::uint64_t before = qzbench::NewCount();
    for (auto _ : state) {
        frame();
    }
    const std::uint64_t news = qzbench::NewCount() - before;
    // The name is the key RenderReporter looks up. The test avoids a division by zero when no
    // iteration ran.
    state.counters["news_per_frame"] =
        state.iterations() > 0 ? double(news) / double(state.iterations()) : 0.0;
    state.SetItemsProcessed(state.iterations() * itemsPerFrame);
}

// Builds one render object for each sprite before the timing and then submits the same handles
// every frame, so the frame measures queueing, sorting and drawing, not the creation of objects.
void BM_RenderingManagerSprites(benchmark::State& state) {
    Scene scene;
    if (!OpenOrSkip(scene, state)) {
        return;
    }
    auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    // Four tables, numbered from 0 as AddObject and SortTable use them below.
    for (int t = 0; t < kTables; ++t) {
        manager->AddTable(kPerTable);
    }
    std::vector<RenderSystem::RenderObjectHandle> handles;
    for (int i = 0; i < kObjects; ++i) {
        RenderSystem::RenderObjectHandle handle;
        RenderSystem::CBaseRenderObject* object = RenderSystem::CreateRenderObject(&handle);
        object->SetCullMode(D3DCULL_NONE);
        object->PushPreset(1);
        object->SetBlendPreset(0);
        object->SetPosition(scene.sprites[i].position.x, scene.sprites[i].position.y,
                            scene.sprites[i].position.z);
        RenderSystem::CSpriteTextureInfoNode* stage = object->GetStage(0);
        stage->SetEnabled(1);
        // Even sprites take the first texture and odd ones the second, the same rule the direct
        // version applies.
        stage->SetTexture(scene.textures[i & 1]);
        stage->PushStagePreset(0);
        stage->PushSamplerPreset(0);
        // The new model, like the shader below, is handed to the object; this function keeps no
        // pointer of its own to the model.
        object->SetModel(new RenderSystem::CRenderMesh(scene.mesh));
        VSParamHandle params;
        // The parameter block is made for this sprite alone, since every sprite has its own matrix
        // and position.
        Fill(*CreateVSParamInfo(&params), scene.sprites[i]);
        auto* shader = new RenderSystem::CASMShader();
        shader->SetVertexShader(scene.shader);
        shader->SetVSParams(params);
        object->SetShader(shader);
        handles.push_back(handle);
    }
    auto frame = [&] {
        manager->BeginFrame();
        for (int i = 0; i < kObjects; ++i) {
            // The integer division sends sprites 0 to 255 to table 0, 256 to 511 to table 1 and so
            // on, up to 1023 in table 3.
            manager->AddObject(static_cast<std::uint32_t>(i / kPerTable), handles[i]);
        }
        // DrawDescending is given no table number, so it has to follow the SortTable call for the
        // table it should draw.
        for (std::uint32_t t = 0; t < kTables; ++t) {
            manager->SortTable(t);
            manager->DrawDescending();
        }
        // Inside the frame, so that the time covers the finished drawing and not just the queueing
        // of GL commands.
        glFinish();
    };
    RunFrames(state, frame, kObjects);
    scene.Close();
}

// What the manager does for the same sprites, written out: the same matrices and the same
// device calls in the same order, the texture bound only when it changes.
void BM_DirectLayerSprites(benchmark::State& state) {
    Scene scene;
    if (!OpenOrSkip(scene, state)) {
        return;
    }
    IDirect3DDevice9* device = g_pD3DDevice;
    // The handles are resolved to plain pointers once, before the timing, so the direct frame pays
    // for no lookups in the resource managers.
    CQZMesh* mesh = g_MeshManager.Get(scene.mesh);
    IDirect3DVertexShader9* shader = g_VertexShaderManager.Get(scene.shader)->GetShader();
    IDirect3DBaseTexture9* textures[2] = {g_TextureManager.Get(scene.textures[0])->GetTexture(),
                                          g_TextureManager.Get(scene.textures[1])->GetTexture()};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Both getters add a reference to the buffer they return; the Release calls at the end give
    // these back.
    mesh->GetMesh()->GetVertexBuffer(&vb);
    mesh->GetMesh()->GetIndexBuffer(&ib);
    const DWORD faces = mesh->GetMesh()->GetNumFaces();
    const DWORD vertices = mesh->GetMesh()->GetNumVertices();
    // One block for each sprite, filled once. A draw rewrites only registers 0 to 3, the matrix.
    std::vector<CVSParamInfo> blocks(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        Fill(blocks[i], scene.sprites[i]);
    }
    // A sort entry: the depth key and the sprite's index in the scene, small enough to be cheap to
    // move while sorting.
    struct Entry {
        float key;
        int index;
    };
    // Allocated once and overwritten for each table, so the frame does not allocate for its sort
    // list.
    std::vector<Entry> order(kPerTable);
    // Lives outside the frame, so it remembers the texture from one frame to the next, as the
    // device does. This holds as long as nothing else changes stage 0 while the frames run.
    IDirect3DBaseTexture9* bound = nullptr;
    auto frame = [&] {
        for (int t = 0; t < kTables; ++t) {
            D3DXMATRIX view;
            D3DXMATRIX projection;
            // Read back for each table and not once a frame, since the manager's work is repeated
            // here table by table.
            device->GetTransform(D3DTS_VIEW, &view);
            device->GetTransform(D3DTS_PROJECTION, &projection);
            D3DXMATRIX vp = view * projection;
            for (int k = 0; k < kPerTable; ++k) {
                int i = t * kPerTable + k;
                D3DXVECTOR4 out;
                // The result is not divided by w. The projection is orthographic, so w is 1 and z
                // is already the depth.
                D3DXVec3Transform(&out, &scene.sprites[i].position, &vp);
                order[k] = {out.z, i};
            }
            // Largest key first; of equal keys the later submitted, as the depth queue does.
            std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
                // With the index as the second key no two entries compare equal, so std::sort,
                // which is not stable, still gives one fixed order.
                return a.key != b.key ? a.key > b.key : a.index > b.index;
            });
            for (const Entry& e : order) {
                const Sprite& s = scene.sprites[e.index];
                D3DXMATRIX rotation;
                D3DXMATRIX scaling;
                D3DXMATRIX translation;
                // Identity rotation and unit scale change nothing in the result; they are computed
                // so that this path does the same matrix work as the manager.
                D3DXMatrixIdentity(&rotation);
                D3DXMatrixScaling(&scaling, 1, 1, 1);
                D3DXMatrixTranslation(&translation, s.position.x, s.position.y, s.position.z);
                D3DXMATRIX world = rotation * scaling * translation;
                // These states have the same values for every sprite and are still set each time,
                // because skipping them would make this path do less than the one it is compared
                // with.
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                device->SetRenderState(D3DRS_ZENABLE, FALSE);
                device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
                device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                device->SetVertexShader(shader);
                // Direct3D matrices act on row vectors, so the world matrix stands on the left and
                // is applied first.
                D3DXMATRIX product = world * vp;
                D3DXMATRIX transposed;
                // The transpose puts one column of the matrix in each register, so the shader can
                // get each output component from a single dot product.
                D3DXMatrixTranspose(&transposed, &product);
                CVSParamInfo& block = blocks[e.index];
                // The 16 floats fill registers 0 to 3 and leave the constants from Fill in 4 to 7;
                // the next call then uploads all eight together.
                std::memcpy(&block.registers[0].x, &transposed.m[0][0], sizeof transposed.m);
                device->SetVertexShaderConstantF(0, &block.registers[0].x, 8);
                device->SetPixelShader(nullptr);
                IDirect3DBaseTexture9* texture = textures[e.index & 1];
                // Sprites that follow each other with the same texture share one SetTexture call;
                // the stage and sampler states are set either way.
                if (texture != bound) {
                    device->SetTexture(0, texture);
                    bound = texture;
                }
                device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
                device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                device->SetFVF(D3DFVF_XYZ);
                device->SetIndices(ib);
                // The stride of 12 bytes is three floats, matching the position-only vertex format
                // set above.
                device->SetStreamSource(0, vb, 0, 12);
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, faces);
            }
        }
        glFinish();
    };
    RunFrames(state, frame, kObjects);
    // The device lets go of the texture and both buffers before the local references are released
    // and the scene is closed.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    scene.Close();
}

// A novel frame: the 800x600 room in layer 0, three figures of Yuki in layer 1 and the
// full-screen polygon at half alpha in layer 2, each layer over a fresh depth buffer under the
// render processes' base state.
constexpr std::uint32_t kNovelLayers = 3;
// One textured draw: source is the index in the single-texture pool, layer the table it is
// submitted to, and x, y and z its world position.
struct Figure {
    std::uint32_t source, layer;
    float x, y, z;
};
// The first entry is the room, so there are four entries, and the polygon makes five draws. The
// three figures share layer 1 with z 30, 20 and 10, which draws them from left to right, the
// farthest first.
constexpr Figure kFigures[] = {
    {0, 0, 400, 300, 0}, {1, 1, 200, 300, 30}, {1, 1, 400, 300, 20}, {1, 1, 600, 300, 10}};
// Red, green, blue and alpha of the polygon, used by both novel benchmarks so that they blend the
// same colour.
constexpr D3DXVECTOR4 kShade(0, 0, 0.25f, 0.5f);

// The device, the sample's meshes and shaders in the resource tables, the pictures in the
// render sources and the renderers of the frame, in the novel scene's first five layers.
struct NovelScene {
    HWND window = nullptr;
    std::unique_ptr<RenderSource::CRenderSourceManager> sources;
    std::unique_ptr<CRendererManager> renderers;

    bool Open() {
        if (!OpenDevice(&window)) {
            return false;
        }
        RenderSystem::CResourceManager& tables = RenderSystem::g_ResourceManager;
        // Three places in each table, of which 0 and 2 are filled: 0 for the textured draws and 2
        // for the polygon. The direct version reads the same numbers.
        tables.m_meshes.Init(3);
        tables.m_vertexShaders.Init(3);
        if (LoadMesh(tables.m_meshes.Get(0), "PartRender.mesh") == 0 ||
            LoadMesh(tables.m_meshes.Get(2), "AtmosphericPolygon.mesh") == 0 ||
            LoadVertexShader(tables.m_vertexShaders.Get(0), "PartRender.vso") == 0 ||
            LoadVertexShader(tables.m_vertexShaders.Get(2), "AtmosphericPolygon.vso") == 0) {
            return false;
        }
        sources = std::make_unique<RenderSource::CRenderSourceManager>();
        sources->GetSinglePool().Alloc(2);
        // The order matters: place 0 holds the room and place 1 the figure, as the source numbers
        // in kFigures expect.
        if (!sources->GetSinglePool().Get(0)->Load("bg\\room.png", D3DFMT_A8R8G8B8, nullptr) ||
            !sources->GetSinglePool().Get(1)->Load("ch\\yuki.png", D3DFMT_A8R8G8B8, nullptr)) {
            return false;
        }
        auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        for (int i = 0; i < 5; ++i) {
            manager->AddTable(256);
        }
        renderers = std::make_unique<CRendererManager>();
        // The textured renderers get the ids 0 to 3; the polygon then takes the next one, 4.
        std::uint32_t id = 0;
        for (const Figure& f : kFigures) {
            CSingleTextureRenderer* r = renderers->CreateSingleTextureRenderer(id++);
            // The renderer gets a plain pointer, and the scene keeps ownership of the sources.
            r->SetSourceManager(sources.get());
            r->SetSource(f.source);
            r->SetRegistTable(f.layer);
            r->SetPosition(f.x, f.y, f.z);
            r->SetRendering(true);
        }
        CAtmosphericPolygonRenderer* polygon = renderers->CreateAtmosphericPolygonRenderer(id);
        polygon->SetRegistTable(2);
        polygon->SetColor(kShade.x, kShade.y, kShade.z, kShade.w);
        polygon->SetRendering(true);
        return true;
    }

    // The renderers go first because they were given a plain pointer to the sources. The resource
    // tables are emptied while the device still exists. Resetting an empty unique_ptr does
    // nothing, so this also works after an Open that stopped early.
    void Close() {
        renderers.reset();
        sources.reset();
        RenderSystem::g_ResourceManager.ReleaseAll();
        CloseDevice(window);
    }
};

void BM_NovelFrameRenderers(benchmark::State& state) {
    NovelScene scene;
    if (!OpenOrSkip(scene, state)) {
        return;
    }
    auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    auto frame = [&] {
        manager->BeginFrame();
        // Comes after BeginFrame and before the first SortTable, because the renderers submit
        // their objects here, each to the table it was given in Open.
        scene.renderers->DrawAll();
        CBaseAppRenderProcess::ApplyBaseState();
        for (std::uint32_t layer = 0; layer < kNovelLayers; ++layer) {
            // Clears the depth buffer alone, so a later layer draws over the colours of the
            // earlier ones without being tested against their depths.
            g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            manager->SortTable(layer);
            manager->DrawDescending();
        }
        glFinish();
    };
    // Four entries in kFigures and the polygon: five items a frame.
    RunFrames(state, frame, int(std::size(kFigures)) + 1);
    scene.Close();
}

// The same five draws written out: the same textures, meshes, shaders, constants and states,
// each layer sorted back to front as the depth queue does.
void BM_NovelFrameDirect(benchmark::State& state) {
    NovelScene scene;
    if (!OpenOrSkip(scene, state)) {
        return;
    }
    IDirect3DDevice9* device = g_pD3DDevice;
    RenderSystem::CResourceManager& tables = RenderSystem::g_ResourceManager;
    // All that one draw needs, resolved to pointers before the timing. A null texture marks the
    // polygon, which has none.
    struct Draw {
        std::uint32_t layer;
        D3DXVECTOR3 position;
        IDirect3DBaseTexture9* texture;
        CQZMesh* mesh;
        IDirect3DVertexShader9* shader;
        CVSParamInfo block;
    };
    std::vector<Draw> draws;
    for (const Figure& f : kFigures) {
        const RenderSource::CSingleTexture& source = *scene.sources->GetSinglePool().Get(f.source);
        Draw d{f.layer,
               D3DXVECTOR3(std::floor(f.x) - 0.5f, std::floor(f.y) - 0.5f, f.z),
               g_TextureManager.Get(source.GetTexture())->GetTexture(),
               g_MeshManager.Get(*tables.m_meshes.Get(0)),
               g_VertexShaderManager.Get(*tables.m_vertexShaders.Get(0))->GetShader(),
               {}};
        d.block.count = 8;
        d.block.registers[4] = D3DXVECTOR4(1, 0, 0, 0);
        // Rectangle and texture rectangle come from the loaded source, so they follow the size of
        // the picture.
        d.block.registers[5] = source.GetRect();
        d.block.registers[6] = source.GetTextureRect();
        d.block.registers[7] = D3DXVECTOR4(1, 1, 1, 1);
        draws.push_back(d);
    }
    Draw shade{2,
               D3DXVECTOR3(-0.5f, -0.5f, 0),
               nullptr,
               g_MeshManager.Get(*tables.m_meshes.Get(2)),
               g_VertexShaderManager.Get(*tables.m_vertexShaders.Get(2))->GetShader(),
               {}};
    // Five registers: the matrix in 0 to 3 and the colour in 4. The textured draws use eight.
    shade.block.count = 5;
    shade.block.registers[4] = kShade;
    // The last addition to draws. The frame keeps pointers to its elements, and growing the vector
    // later could leave them dangling.
    draws.push_back(shade);
    IDirect3DBaseTexture9* bound = nullptr;
    std::vector<const Draw*> order;
    // Room for all five pointers up front, so that filling the list in the frame does not
    // allocate.
    order.reserve(draws.size());
    auto frame = [&] {
        CBaseAppRenderProcess::ApplyBaseState();
        D3DXMATRIX view;
        D3DXMATRIX projection;
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        const D3DXMATRIX vp = view * projection;
        for (std::uint32_t layer = 0; layer < kNovelLayers; ++layer) {
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            order.clear();
            for (const Draw& d : draws) {
                if (d.layer == layer) {
                    order.push_back(&d);
                }
            }
            // Farthest first; of equal depths the later submitted, as the depth queue does.
            std::stable_sort(order.begin(), order.end(), [&](const Draw* a, const Draw* b) {
                D3DXVECTOR4 ka;
                D3DXVECTOR4 kb;
                D3DXVec3Transform(&ka, &a->position, &vp);
                D3DXVec3Transform(&kb, &b->position, &vp);
                // The pointers lie in one vector, so a higher address means a later submission.
                return ka.z != kb.z ? ka.z > kb.z : a > b;
            });
            for (const Draw* d : order) {
                D3DXMATRIX rotation;
                D3DXMATRIX translation;
                D3DXMatrixRotationYawPitchRoll(&rotation, 0, 0, 0);
                D3DXMatrixTranslation(&translation, d->position.x, d->position.y, d->position.z);
                const D3DXMATRIX product = rotation * translation * vp;
                D3DXMATRIX transposed;
                D3DXMatrixTranspose(&transposed, &product);
                // The list holds pointers to const, but the elements of draws are not const
                // themselves, so writing the matrix into the block is allowed. Registers from 4 up
                // keep their values.
                CVSParamInfo& block = const_cast<CVSParamInfo&>(d->block);
                std::memcpy(&block.registers[0].x, &transposed.m[0][0], sizeof transposed.m);
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                device->SetRenderState(D3DRS_ZENABLE, FALSE);
                device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
                device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                device->SetVertexShader(d->shader);
                device->SetVertexShaderConstantF(0, &block.registers[0].x, UINT(block.count));
                device->SetPixelShader(nullptr);
                // In each frame the room binds its texture, the three figures share one call, and
                // the polygon binds null: three SetTexture calls. As the frame ends with null
                // bound, the room has to bind again in the next one.
                if (d->texture != bound) {
                    device->SetTexture(0, d->texture);
                    bound = d->texture;
                }
                if (d->texture != nullptr) {
                    // Walks the preset's list of states up to its end marker. The polygon skips
                    // this and the sampler states, as it samples no texture.
                    for (const QZStateListEntry* s = CBaseAppRenderProcess::kTextureStagePresets[0];
                         s->state != kStateListEnd; ++s) {
                        device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s->state),
                                                     s->value);
                    }
                    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                }
                // Bind comes first, as it sets up the buffers that DrawAll reads.
                d->mesh->Bind();
                d->mesh->DrawAll();
            }
        }
        glFinish();
    };
    RunFrames(state, frame, int(std::size(kFigures)) + 1);
    device->SetTexture(0, nullptr);
    scene.Close();
}

// The reporter finds the results by these function names with _median added, so renaming one means
// changing RenderReporter as well.
BENCHMARK(BM_RenderingManagerSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLayerSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NovelFrameRenderers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NovelFrameDirect)->Unit(benchmark::kMillisecond);

// The ratio of the two paths' medians over interleaved repetitions (llvmpipe's threads make
// single runs of either path vary more than the two differ), then each path's allocations
// per frame.
class RenderReporter : public qzbench::RatioReporter {
public:
    // The _median suffix is what Google Benchmark adds to the aggregate over repetitions. Without
    // repetitions no run has such a name.
    RenderReporter()
        : RatioReporter({{"BM_RenderingManagerSprites_median", "BM_DirectLayerSprites_median",
                          "manager / direct (medians)", 1.1},
                         {"BM_NovelFrameRenderers_median", "BM_NovelFrameDirect_median",
                          "novel frame, renderers / direct (medians)", 1.2}}) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // Runs arrive in batches, so the counters are gathered by name here and printed at the
        // end. A later run of the same name replaces the earlier value, and runs without the
        // counter are passed over.
        for (const Run& run : runs) {
            auto news = run.counters.find("news_per_frame");
            if (news != run.counters.end()) {
                m_news[run.benchmark_name()] = news->second.value;
            }
        }
        // Forwarded after the counters are taken, since the base class needs the same runs for its
        // ratios.
        RatioReporter::ReportRuns(runs);
    }
    void Finalize() override {
        RatioReporter::Finalize();
        // Looking up a name that was not reported inserts 0, so a benchmark left out by a filter
        // prints as 0.0.
        std::printf("operator new per frame: manager %.1f, direct %.1f (target: the manager no "
                    "more than the direct path)\n",
                    m_news["BM_RenderingManagerSprites_median"],
                    m_news["BM_DirectLayerSprites_median"]);
    }

private:
    std::map<std::string, double> m_news;
};

} // namespace

int main(int argc, char** argv) {
    RenderReporter reporter;
    return qzbench::RunBenchmarks(argc, argv, reporter);
}
