#pragma once
// The scene factory as the program has it while the novel and movie scenes are not built: it
// makes no scene and logs one line per request, so the flow goes on as for an unknown kind.

#include "game/scene/ScenePorts.h"

class CDefoSceneFactoryPort : public ISceneFactoryPort {
public:
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override { return nullptr; }
    // The request's one log line.
    bool LoadScenario(const std::string& name) override;
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;
};
