#pragma once
// The scenes the scene flow starts, as the program makes them: the novel scene over the novel
// system with the program's render process and settings script. The movie scene is not built
// yet: each request is one log line and no scene, so the flow goes on as for an unknown kind.

#include "game/scene/ScenePorts.h"
#include "program/NovelScenePorts.h"

class CProgramSceneFactory : public ISceneFactoryPort {
public:
    // The novel scenes get the program's render process and settings script.
    CProgramSceneFactory() = default;
    // Or these ports, for tests.
    explicit CProgramSceneFactory(const NovelScenePorts& novelPorts) : m_novelPorts(novelPorts) {}
    // Over CQZSingleton<CNovelSystem>; null when it cannot be had.
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override;
    bool LoadScenario(const std::string& name) override;
    // The request's one log line.
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;

    const NovelScenePorts& GetNovelPorts() const { return m_novelPorts; }

private:
    CDefoNovelRenderProcessPort m_renderProcess;
    CDefoNovelSettingPort m_novelSetting;
    // The dialogs and save games are not built yet; those are not set.
    NovelScenePorts m_novelPorts{&m_renderProcess, &m_novelSetting};
};
