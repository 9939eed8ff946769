/*
 * Draws each frame by binding one render target after another and letting the rendering manager
 * draw its sorted layer tables into it. Initialize has to run first: it makes the cameras, tables,
 * state presets and projection that Render relies on, and for the novel scene also the off-screen
 * target and the quad that copies it. Render then resets the device state, applies a camera and
 * goes through the layers, with a stack bracketing the changes of target. A snapshot request
 * counts only between Update and that frame's Render.
 */
#include "presentation/renderer/RenderProcess.h"

#include "engine/core/QZLogManager.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderingManager.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/ScreenMetrics.h"
#include "game/novel/NovelSystem.h"
#include "presentation/source/RenderSourceManager.h"

#include <cstring>

namespace {

constexpr D3DCOLOR kOpaqueBlack = 0xFF000000;
constexpr D3DCOLOR kTransparentBlack = 0x00000000;
constexpr uint32_t kScreenCamera = 0;
constexpr uint32_t kRenderBufferCamera = 1;
constexpr uint32_t kPointSampler = 0;
constexpr uint32_t kLinearSampler = 1;

// What the last base state applied.
ProjectionHandle g_currentProjection;

RenderSystem::CRenderingManager* Rendering() {
    return CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
}

void Clear(DWORD flags, D3DCOLOR colour) {
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->Clear(0, nullptr, flags, colour, 1.0f, 0);
    }
}

// The orthographic projection of the 800 x 600 screen, y down, registered; its handle, or a
// null one when it cannot be made.
ProjectionHandle MakeScreenProjection() {
    // Bottom is the window height and top is 0, which turns y downwards. The depth range 1 to 601
    // is measured from the camera at z = -300, so world z from -299 to 301 is visible; z = 0 lies
    // 300 away, at depth 299 / 600, about 0.5.
    auto* projection = new CQZOrthoProjection();
    projection->SetOrthoOffCenterLH(0.0f, g_ScreenMetrics.windowWidthF,
                                    g_ScreenMetrics.windowHeightF, 0.0f, 1.0f, 601.0f);
    ProjectionHandle handle;
    // A projection that could not be registered has no handle to remove it by, so it is deleted
    // here.
    if (!g_ProjectionManager.Add(projection, &handle)) {
        delete projection;
        return ProjectionHandle();
    }
    return handle;
}

// The screen's camera: at z = -300 looking along +z, y up.
void PlaceCamera(uint32_t index) {
    CQZCamera* camera = RenderSystem::g_EnvironmentManager.GetCamera(index);
    if (camera == nullptr) {
        return;
    }
    D3DXVECTOR3 direction(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    camera->eye = D3DXVECTOR3(0.0f, 0.0f, -300.0f);
    D3DXVec3Normalize(&camera->direction, &direction);
    D3DXVec3Normalize(&camera->up, &up);
    const D3DXVECTOR3 at = camera->eye + camera->direction;
    D3DXMatrixLookAtLH(&camera->view, &camera->eye, &at, &camera->up);
    D3DXMatrixInverse(&camera->inverseView, nullptr, &camera->view);
    camera->outOfDate = 0;
}

} // namespace

void ApplyBaseDeviceState(ProjectionHandle projection) {
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack);
    CBaseAppRenderProcess::ApplyBaseStateLists();
    CQZDefoProjection* applied = g_ProjectionManager.Get(projection);
    // The handle is kept rather than the pointer, so GetCurrentProjection looks the projection up
    // anew at each call. When the lookup fails, the current projection becomes a null handle and
    // none is applied, but the state lists and the material still are.
    g_currentProjection = applied != nullptr ? projection : ProjectionHandle();
    if (applied != nullptr) {
        applied->Apply();
    }
    CBaseAppRenderProcess::ApplyBaseMaterial();
}

CQZDefoProjection* GetCurrentProjection() {
    return g_ProjectionManager.Get(g_currentProjection);
}

// The novel scene's process.

CRenderProcessSceneNovel::CRenderProcessSceneNovel(ISnapCapturePort* snap) : m_pSnap(snap) {}

CRenderProcessSceneNovel::~CRenderProcessSceneNovel() {
    Finalize();
    m_screenQuad.ReleaseModelAndShader();
    m_stack.Clear();
}

void CRenderProcessSceneNovel::Finalize() {
    RenderSystem::g_EnvironmentManager.DestroyLights();
    RenderSystem::g_EnvironmentManager.DestroyCameras();
    g_ProjectionManager.Remove(&m_projection);
    g_TextureManager.Remove(&m_screenTarget);
    // The quad's model was built on this mesh, so the quad lets go of it before the mesh is
    // removed.
    m_screenQuad.SetModel(nullptr);
    g_MeshManager.Remove(&m_quadMesh);
}

void CRenderProcessSceneNovel::Initialize() {
    // Starting from Finalize lets Initialize run again without leaving the previous target, mesh
    // or projection behind.
    Finalize();
    RenderSystem::g_EnvironmentManager.CreateLights(1);
    RenderSystem::g_EnvironmentManager.CreateCameras(2);
    RenderSystem::CRenderingManager* rendering = Rendering();
    if (rendering != nullptr) {
        // Old tables go first so that the new ones are numbered from 0, matching the layer numbers
        // DrawLayer passes to SortTable.
        rendering->DeleteAllTables();
        for (uint32_t layer = 0; layer < kNovelLayers; ++layer) {
            rendering->AddTable(kNovelLayerCapacity);
        }
    }
    RegisterStatePresets();
    m_projection = MakeScreenProjection();
    PlaceCamera(kScreenCamera);
    PlaceCamera(kRenderBufferCamera);
    m_loggedNoTarget = false;
    // The quad is tried only once the target exists, and a failure of either removes the target.
    // Render can therefore test the target alone: when it is there, the quad is ready too.
    if (!MakeScreenTarget() || !MakeQuad()) {
        g_TextureManager.Remove(&m_screenTarget);
    }
}

bool CRenderProcessSceneNovel::MakeScreenTarget() {
    D3DDISPLAYMODE mode{};
    if (g_pD3DDevice == nullptr || FAILED(g_pD3DDevice->GetDisplayMode(0, &mode))) {
        return false;
    }
    return CreateTexture(&m_screenTarget, mode.Format, g_ScreenMetrics.windowWidth,
                         g_ScreenMetrics.windowHeight, 1) == 1;
}

bool CRenderProcessSceneNovel::MakeQuad() {
    CQZDefoTexture* target = g_TextureManager.Get(m_screenTarget);
    if (target == nullptr || CreateQuadMesh(&m_quadMesh) != 1) {
        return false;
    }
    ID3DXMesh* mesh = g_MeshManager.Get(m_quadMesh)->GetMesh();
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    const float w = g_ScreenMetrics.windowWidthF;
    const float h = g_ScreenMetrics.windowHeightF;
    // The texture can be larger than the window, so the quad samples only the part that is drawn
    // to: 800 pixels of a texture 1024 wide give u = 0.78125.
    const float u = w / static_cast<float>(target->GetDesc().Width);
    const float v = h / static_cast<float>(target->GetDesc().Height);
    // Corners run top left, top right, bottom left, bottom right. The half-pixel shift puts texel
    // centres on pixel centres, which keeps the point-sampled copy exact.
    const Vertex vertices[4] = {{-0.5f, -0.5f, 0.0f, 0.0f, 0.0f},
                                {w - 0.5f, -0.5f, 0.0f, u, 0.0f},
                                {-0.5f, h - 0.5f, 0.0f, 0.0f, v},
                                {w - 0.5f, h - 0.5f, 0.0f, u, v}};
    static constexpr WORD kIndices[6] = {0, 1, 2, 2, 1, 3};
    void* bytes = nullptr;
    if (mesh == nullptr || FAILED(mesh->LockVertexBuffer(0, &bytes))) {
        g_MeshManager.Remove(&m_quadMesh);
        return false;
    }
    // The raw copy requires the mesh to hold at least four vertices laid out like Vertex, 20 bytes
    // each; the index copy below likewise needs room for six 16-bit indices.
    std::memcpy(bytes, vertices, sizeof vertices);
    mesh->UnlockVertexBuffer();
    if (FAILED(mesh->LockIndexBuffer(0, &bytes))) {
        g_MeshManager.Remove(&m_quadMesh);
        return false;
    }
    std::memcpy(bytes, kIndices, sizeof kIndices);
    mesh->UnlockIndexBuffer();

    using namespace RenderSystem;
    m_screenQuad.InitStages();
    m_screenQuad.SetTransformMode(kTransformNormal);
    m_screenQuad.SetCullMode(D3DCULL_NONE);
    m_screenQuad.ClearPresets();
    m_screenQuad.PushPreset(1);
    m_screenQuad.SetBlendPreset(0);
    m_screenQuad.SetPosition(0.0f, 0.0f, 0.0f);
    m_screenQuad.SetScale(1.0f, 1.0f, 1.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_screenQuad.SetRotation(identity);
    CSpriteTextureInfoNode* stage = m_screenQuad.GetStage(0);
    stage->SetEnabled(1);
    stage->ClearStagePresets();
    stage->PushStagePreset(0);
    stage->ClearSamplerPresets();
    stage->PushSamplerPreset(kPointSampler);
    stage->SetTexture(m_screenTarget);
    m_screenQuad.SetModel(new CRenderMesh(m_quadMesh));
    m_screenQuad.SetShader(nullptr);
    return true;
}

void CRenderProcessSceneNovel::RequestSnap() {
    // Update clears this flag, so a request has to come after the frame's Update and before its
    // Render; one made earlier is lost.
    m_snap = 1;
    if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
        common->SetForceDraw(1);
    }
}

void CRenderProcessSceneNovel::DrawLayer(uint32_t layer) {
    // Only depth is cleared, so the colour is ignored. What earlier layers drew stays visible but
    // can no longer hide anything in this layer by its depth.
    Clear(D3DCLEAR_ZBUFFER, kOpaqueBlack);
    if (RenderSystem::CRenderingManager* rendering = Rendering()) {
        rendering->SortTable(layer);
        // Takes no layer number: it relies on the SortTable call just before it to have picked the
        // table.
        rendering->DrawDescending();
    }
}

void CRenderProcessSceneNovel::DrawRenderBuffers() {
    CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
    if (system == nullptr || system->GetRenderBufferLayerCount() == 0) {
        return;
    }
    auto* sources = dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources());
    RenderSystem::CRenderingManager* rendering = Rendering();
    RenderSystem::g_EnvironmentManager.ApplyCamera(kRenderBufferCamera);
    // One push and pop bracket the whole loop, since each pass simply replaces the target of the
    // one before.
    m_stack.Push();
    for (size_t i = 0; i < system->GetRenderBufferLayerCount(); ++i) {
        const std::optional<CNovelSystem::RenderBufferLayer> pair = system->GetRenderBufferLayer(i);
        RenderSource::CRenderBuffer* buffer =
            sources != nullptr && pair ? sources->GetRenderBufferPool().Get(pair->buffer) : nullptr;
        // Skipping here matters: if the buffer were not bound, the clear below would wipe the
        // previous buffer, or the frame itself.
        if (buffer == nullptr || FAILED(buffer->SetAsRenderTarget(0))) {
            continue;
        }
        // An alpha of 0 leaves the places no object covers transparent when the buffer is later
        // shown as a picture.
        Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kTransparentBlack);
        if (rendering != nullptr) {
            rendering->SortTable(pair->layer);
            rendering->DrawDescending();
        }
    }
    m_stack.Pop();
}

void CRenderProcessSceneNovel::DrawScreenQuad(uint32_t samplerPreset) {
    RenderSystem::CSpriteTextureInfoNode* stage = m_screenQuad.GetStage(0);
    stage->ClearSamplerPresets();
    stage->PushSamplerPreset(samplerPreset);
    m_screenQuad.Render();
}

void CRenderProcessSceneNovel::Render() {
    ApplyBaseDeviceState(m_projection);
    if (!m_movieObject.IsNull()) {
        RenderSystem::g_EnvironmentManager.ApplyCamera(kScreenCamera);
        if (RenderSystem::CBaseRenderObject* movie =
                RenderSystem::g_RenderObjectManager.Get(m_movieObject)) {
            movie->Render();
        }
        return;
    }
    // Render buffers are filled before the layers, whose pictures may show them in this same
    // frame. The call can leave the other camera applied, hence the ApplyCamera after it.
    DrawRenderBuffers();
    RenderSystem::g_EnvironmentManager.ApplyCamera(kScreenCamera);
    CQZDefoTexture* target = g_TextureManager.Get(m_screenTarget);
    if (target == nullptr) {
        // Without a screen target the story is drawn straight onto the frame: nothing to copy
        // and no thumbnail.
        if (!m_loggedNoTarget) {
            m_loggedNoTarget = true;
            if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
                log->Write("Novel screen: no screen target, its layers are drawn straight onto "
                           "the frame and no thumbnail is taken\n");
            }
        }
        for (uint32_t layer = 0; layer < kNovelLayers; ++layer) {
            DrawLayer(layer);
        }
        return;
    }
    m_stack.Push();
    target->SetAsRenderTarget(0);
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack);
    for (uint32_t layer = 0; layer < 3; ++layer) {
        DrawLayer(layer);
    }
    m_stack.Pop();
    // The frame is the target again after the pop, and the copy is one to one, so point sampling
    // keeps it sharp. Layers 3 and 4 are drawn afterwards and so never enter the screen target or
    // the thumbnail.
    DrawScreenQuad(kPointSampler);
    for (uint32_t layer = 3; layer < kNovelLayers; ++layer) {
        DrawLayer(layer);
    }
    // The quad is scaled this time, hence the linear sampler. Capture follows the pop, once the
    // thumbnail is no longer the bound target. The projection set by BeginRender may stay applied,
    // because nothing more is drawn here and the next Render applies its own.
    if (m_snap != 0 && m_pSnap != nullptr) {
        m_stack.Push();
        m_pSnap->BeginRender();
        DrawScreenQuad(kLinearSampler);
        m_stack.Pop();
        m_pSnap->Capture();
    }
}

// The movie scene's process.

CRenderProcessSceneMovie::~CRenderProcessSceneMovie() {
    g_ProjectionManager.Remove(&m_projection);
}

void CRenderProcessSceneMovie::Initialize() {
    RenderSystem::g_EnvironmentManager.CreateLights(1);
    RenderSystem::g_EnvironmentManager.CreateCameras(1);
    if (RenderSystem::CRenderingManager* rendering = Rendering()) {
        rendering->DeleteAllTables();
        rendering->AddTable(kMovieLayerCapacity);
    }
    RegisterStatePresets();
    // Removing the old projection first keeps a repeated Initialize from leaving it registered
    // with no handle to it.
    g_ProjectionManager.Remove(&m_projection);
    m_projection = MakeScreenProjection();
    PlaceCamera(kScreenCamera);
}

void CRenderProcessSceneMovie::Render() {
    ApplyBaseDeviceState(m_projection);
    RenderSystem::g_EnvironmentManager.ApplyCamera(kScreenCamera);
    Clear(D3DCLEAR_ZBUFFER, kOpaqueBlack);
    if (RenderSystem::CRenderingManager* rendering = Rendering()) {
        // The movie scene adds a single table, so 0 is the only valid layer here.
        rendering->SortTable(0);
        rendering->DrawDescending();
    }
}
