#pragma once
// What the scene manager needs from the scenes it starts: the novel scene with the novel
// system's scenario load, and the movie scene. An unset factory makes no scene.

#include "game/scene/BaseSceneState.h"

#include <memory>
#include <string>

class ISceneFactoryPort {
public:
    virtual ~ISceneFactoryPort() = default;
    // A new novel scene, not yet pushed; null when none can be made.
    virtual std::unique_ptr<IBaseSceneState> MakeNovelScene() = 0;
    // The novel system loads the story's code file; false when it could not, which the scene
    // manager ignores.
    virtual bool LoadScenario(const std::string& name) = 0;
    // A new movie scene set to play the file, not yet pushed; null when none can be made.
    virtual std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) = 0;
};
