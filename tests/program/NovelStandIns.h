#pragma once
// Stand-ins, for the tests only, of the novel scene's settings script and render process,
// which are not built yet: they make the calls those will make for the sample game, through
// the real render sources, renderers and rendering manager.

#include "engine/render/QZDefoProjection.h"
#include "engine/render/QZRenderBufferStack.h"
#include "engine/render/RenderProcess.h"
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

// The novel scene's render process without its screen target: the layers, presets, projection
// and cameras of its set-up, then each frame under the base state the render-buffer layers
// into their buffers and layers 0 to 4 straight onto the frame's target. Its lights, cameras
// and projection go with it.
class StandInRenderProcess : public RenderSystem::IRenderProcess {
public:
    ~StandInRenderProcess() override;
    void Initialize() override;
    void Update() override {}
    void Render() override;

    // Frames drawn.
    int drawn = 0;

private:
    ProjectionHandle m_projection;
    CQZRenderBufferStack m_stack;
};

// The render process port's stand-in: Install sets a new StandInRenderProcess, Remove deletes
// the rendering manager's process. The sample plays no movie, so the movie object is ignored.
class StandInRenderProcessPort : public INovelRenderProcessPort {
public:
    void Install() override;
    void Remove() override;
    void SetMovieObject(RenderObjectHandle) override {}
    // The process installed last, while the rendering manager still has it; else null.
    StandInRenderProcess* Process() const;

private:
    StandInRenderProcess* m_process = nullptr;
};

} // namespace qztest
