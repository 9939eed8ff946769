#pragma once
// The scenes the scene flow starts, as the program makes them. The novel and movie scenes are
// not built yet: each request is one log line and no scene, so the flow goes on as for an
// unknown kind.

#include "game/scene/ScenePorts.h"

class CProgramSceneFactory : public ISceneFactoryPort {
public:
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override { return nullptr; }
    // The request's one log line.
    bool LoadScenario(const std::string& name) override;
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;
};
