/*
 * Run keeps the script name it is given and, without reading the script, builds the sample screen
 * on the CNovelSystem singleton. SetUpSampleScreen reaches the concrete managers through the two
 * dynamic_cast helpers and changes nothing if either gives null. The picture setup goes to the
 * system's own members, while the layer's table goes to the rendering manager singleton.
 */
#include "tests/program/NovelStandIns.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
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
    // The count is read before AddTable, so it is the new table's index: with 4 tables present,
    // the buffer is paired with layer 4.
    system.AddRenderBufferLayer(rendering->GetTableCount(), 0);
    rendering->AddTable(16);
}

void StandInNovelSetting::Run(std::string_view script) {
    runs.emplace_back(script);
    if (CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance()) {
        SetUpSampleScreen(*system);
    }
}

} // namespace qztest
