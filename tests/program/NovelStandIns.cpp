#include "tests/program/NovelStandIns.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/render/RenderingManager.h"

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
    sources->GetSinglePool().Alloc(4);
    sources->GetPartsPool().Alloc(4);
    sources->GetRenderBufferPool().Alloc(1);
    const CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    const D3DFORMAT format =
        info != nullptr ? info->m_alphaRenderTarget.m_format : D3DFMT_A8R8G8B8;
    sources->GetRenderBufferPool().Get(0)->Create(format, 800, 600, nullptr);
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    system.AddRenderBufferLayer(rendering->GetTableCount(), 0);
    rendering->AddTable(16);

    renderers->CreateSingleTextureRenderer(0)->SetSourceManager(sources);
    renderers->CreateSingleTextureRenderer(1)->SetSourceManager(sources);
    renderers->CreateRenderBufferRenderer(2)->SetSourceManager(sources);
    renderers->CreateAlphaFadeRenderer(3)->SetSourceManager(sources);
    renderers->CreateTexturePartRenderer(4)->SetSourceManager(sources);
    renderers->CreateAtmosphericPolygonRenderer(5);
}

void StandInNovelSetting::Run(std::string_view script) {
    runs.emplace_back(script);
    if (CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance()) {
        SetUpSampleScreen(*system);
    }
}

} // namespace qztest
