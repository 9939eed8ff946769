#pragma once
// The scenes the scene flow starts, as the program makes them: the novel scene over the novel
// system with the program's ports for it. The movie scene is not built yet: each request is
// one log line and no scene, so the flow goes on as for an unknown kind.

#include "game/scene/ScenePorts.h"

class CProgramSceneFactory : public ISceneFactoryPort {
public:
    // The novel scenes get these ports; the program sets none, their components are not built.
    explicit CProgramSceneFactory(const NovelScenePorts& novelPorts = {})
        : m_novelPorts(novelPorts) {}
    // Over CQZSingleton<CNovelSystem>; null when it cannot be had.
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override;
    bool LoadScenario(const std::string& name) override;
    // The request's one log line.
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;

private:
    NovelScenePorts m_novelPorts;
};
