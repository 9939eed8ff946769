#pragma once
// Stand-ins, for the tests only, of the novel scene's settings script and render process,
// which are not built yet: they make the calls those will make for the sample game, through
// the real render sources, renderers and rendering manager.

#include "game/novel/NovelSystem.h"
#include "game/scene/ScenePorts.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"

namespace qztest {

// The real members of a novel system the program's factory built; null for others.
CRendererManager* RealRenderers(CNovelSystem& system);
RenderSource::CRenderSourceManager* RealRenderSources(CNovelSystem& system);

// The sample game's screen as its novel settings make it at every novel scene
// (qztools::MakeSampleScreen) on the system's members, render buffer 0 in the device's alpha
// render-target format and paired with a new layer of 16.
void SetUpSampleScreen(CNovelSystem& system);

// The settings script's stand-in: SetUpSampleScreen on the novel system's singleton.
class StandInNovelSetting : public INovelSettingPort {
public:
    void Run(std::string_view script) override;
    // The scripts it was asked to run.
    std::vector<std::string> runs;
};

} // namespace qztest
