#include "tests/program/NovelStandIns.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/RenderingManager.h"
#include "tools/save/NovelScreenFixture.h"

namespace qztest {

CRendererManager* RealRenderers(CNovelSystem& system) {
    return dynamic_cast<CRendererManager*>(system.GetRendererManager());
}

RenderSource::CRenderSourceManager* RealRenderSources(CNovelSystem& system) {
    return dynamic_cast<RenderSource::CRenderSourceManager*>(system.GetRenderSources());
}

void SetUpSampleScreen(CNovelSystem& system) {
    CRendererManager* renderers = RealRenderers(system);
    RenderSource::CRenderSourceManager* sources = RealRenderSources(system);
    if (renderers == nullptr || sources == nullptr) {
        return;
    }
    const CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    qztools::MakeSampleScreen(*renderers, *sources,
                              info != nullptr ? info->m_alphaRenderTarget.m_format
                                              : D3DFMT_A8R8G8B8);
    // Render buffer 0 is drawn from the layer made after the render process's.
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    system.AddRenderBufferLayer(rendering->GetTableCount(), 0);
    rendering->AddTable(16);
}

void StandInNovelSetting::Run(std::string_view script) {
    runs.emplace_back(script);
    if (CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance()) {
        SetUpSampleScreen(*system);
    }
}

namespace {

constexpr std::uint32_t kScreenLayers = 5;
constexpr std::uint32_t kScreenLayerCapacity = 256;
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
// Camera 0 draws the screen, camera 1 the render buffers.
constexpr std::uint32_t kScreenCamera = 0;
constexpr std::uint32_t kBufferCamera = 1;

void SetUpCamera(CQZCamera& camera) {
    camera.eye = D3DXVECTOR3(0.0f, 0.0f, -300.0f);
    D3DXVECTOR3 look(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVec3Normalize(&camera.direction, &look);
    D3DXVec3Normalize(&camera.up, &up);
    const D3DXVECTOR3 at = camera.eye + camera.direction;
    D3DXMatrixLookAtLH(&camera.view, &camera.eye, &at, &camera.up);
    D3DXMatrixInverse(&camera.inverseView, nullptr, &camera.view);
    camera.outOfDate = 0;
}

} // namespace

StandInRenderProcess::~StandInRenderProcess() {
    RenderSystem::g_EnvironmentManager.DestroyLights();
    RenderSystem::g_EnvironmentManager.DestroyCameras();
    if (!m_projection.IsNull()) {
        g_ProjectionManager.Remove(&m_projection);
    }
}

void StandInRenderProcess::Initialize() {
    RenderSystem::CEnvironmentManager& environment = RenderSystem::g_EnvironmentManager;
    environment.CreateLights(1);
    environment.CreateCameras(2);
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    rendering->DeleteAllTables();
    for (std::uint32_t i = 0; i < kScreenLayers; ++i) {
        rendering->AddTable(kScreenLayerCapacity);
    }
    CBaseAppRenderProcess::RegisterStatePresets();
    auto* projection = new CQZOrthoProjection();
    projection->SetOrthoOffCenterLH(0.0f, kScreenWidth, kScreenHeight, 0.0f, 1.0f, 601.0f);
    if (!g_ProjectionManager.Add(projection, &m_projection)) {
        delete projection;
    }
    for (std::uint32_t i : {kScreenCamera, kBufferCamera}) {
        if (CQZCamera* camera = environment.GetCamera(i)) {
            SetUpCamera(*camera);
        }
    }
}

void StandInRenderProcess::Render() {
    ++drawn;
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device == nullptr) {
        return;
    }
    CBaseAppRenderProcess::ApplyBaseState();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (CQZDefoProjection* projection = g_ProjectionManager.Get(m_projection)) {
        projection->Apply();
    }
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    RenderSystem::CEnvironmentManager& environment = RenderSystem::g_EnvironmentManager;
    CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
    RenderSource::CRenderSourceManager* sources =
        system != nullptr ? RealRenderSources(*system) : nullptr;
    if (system != nullptr && sources != nullptr) {
        for (std::size_t i = 0; i < system->GetRenderBufferLayerCount(); ++i) {
            const std::optional<CNovelSystem::RenderBufferLayer> pair =
                system->GetRenderBufferLayer(i);
            RenderSource::CRenderBuffer* buffer =
                pair ? sources->GetRenderBufferPool().Get(pair->buffer) : nullptr;
            if (buffer == nullptr) {
                continue;
            }
            environment.ApplyCamera(kBufferCamera);
            m_stack.Push();
            if (SUCCEEDED(buffer->SetAsRenderTarget(0))) {
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
                rendering->SortTable(pair->layer);
                rendering->DrawDescending();
            }
            m_stack.Pop();
        }
    }
    environment.ApplyCamera(kScreenCamera);
    for (std::uint32_t layer = 0; layer < kScreenLayers; ++layer) {
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        rendering->SortTable(layer);
        rendering->DrawDescending();
    }
}

void StandInRenderProcessPort::Install() {
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    // The old process's cameras go before the new one makes its own.
    rendering->DeleteRenderProcess();
    auto* process = new StandInRenderProcess();
    process->Initialize();
    rendering->SetRenderProcess(process);
    m_process = process;
}

void StandInRenderProcessPort::Remove() {
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance()) {
        rendering->DeleteRenderProcess();
    }
    m_process = nullptr;
}

StandInRenderProcess* StandInRenderProcessPort::Process() const {
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
    return rendering != nullptr && rendering->GetRenderProcess() == m_process ? m_process : nullptr;
}

} // namespace qztest
