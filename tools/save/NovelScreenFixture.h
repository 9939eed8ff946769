#pragma once
// The sample game's novel screen as its settings make it at every novel scene, for fixtures,
// seeds and tests: pools of 4 single textures, 4 parts textures and 1 render buffer, render
// buffer 0 made 800x600 in the given format (which fails without a device), and renderers
// 0 and 1 single textures, 2 the render buffer's, 3 an alpha fade, 4 a parts texture and 5 the
// polygon, those with a source over the render sources; and the factory of a novel system
// with those members alone. Header only: its users link the presentation library.

#include "game/novel/NovelSystem.h"
#include "platform/d3d9/D3D9.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"

#include <memory>

namespace qztools {

// A novel system's real renderers and render sources, and no other member or port.
class ScreenMembers : public INovelMemberFactory {
public:
    std::unique_ptr<IRendererManagerPort> MakeRendererManager() override {
        return std::make_unique<CRendererManager>();
    }
    std::unique_ptr<IRenderSourcePort> MakeRenderSources() override {
        return std::make_unique<RenderSource::CRenderSourceManager>();
    }
};

inline void MakeSampleScreen(CRendererManager& renderers,
                             RenderSource::CRenderSourceManager& sources,
                             D3DFORMAT renderTargetFormat) {
    sources.GetSinglePool().Alloc(4);
    sources.GetPartsPool().Alloc(4);
    sources.GetRenderBufferPool().Alloc(1);
    sources.GetRenderBufferPool().Get(0)->Create(renderTargetFormat, 800, 600, nullptr);
    renderers.CreateSingleTextureRenderer(0)->SetSourceManager(&sources);
    renderers.CreateSingleTextureRenderer(1)->SetSourceManager(&sources);
    renderers.CreateRenderBufferRenderer(2)->SetSourceManager(&sources);
    renderers.CreateAlphaFadeRenderer(3)->SetSourceManager(&sources);
    renderers.CreateTexturePartRenderer(4)->SetSourceManager(&sources);
    renderers.CreateAtmosphericPolygonRenderer(5);
}

} // namespace qztools
