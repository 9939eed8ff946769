#pragma once
// The scenes the scene flow starts, as the program makes them: the novel scene over the novel
// system with the program's ports for it. The movie scene is not built yet: each request is
// one log line and no scene, so the flow goes on as for an unknown kind.

#include "game/scene/SaveGamePort.h"
#include "game/scene/ScenePorts.h"

class CProgramSceneFactory : public ISceneFactoryPort {
public:
    // Over CQZSingleton<CNovelSystem>; null when it cannot be had.
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override;
    bool LoadScenario(const std::string& name) override;
    // The request's one log line.
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;

private:
    CDefoSaveGamePort m_saveGame;
    // Only the save games are built behind them yet.
    NovelScenePorts m_novelPorts{nullptr, nullptr, nullptr, &m_saveGame};
};
