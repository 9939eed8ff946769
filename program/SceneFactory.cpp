/*
 * Makes the scenes the scene flow asks for, with one shared novel system behind both the scenario
 * loading and the novel scene.
 */
#include "program/SceneFactory.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneNovel.h"

std::unique_ptr<IBaseSceneState> CProgramSceneFactory::MakeNovelScene() {
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    if (system == nullptr) {
        // Without a system there is nothing to dereference for the scene's reference, so the
        // caller has to be ready for null.
        return nullptr;
    }
    // No movie player yet: a movie the story asks for is passed over.
    return std::make_unique<CSceneNovel>(*system, m_novelPorts, nullptr);
}

bool CProgramSceneFactory::LoadScenario(const std::string& name) {
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    // A missing system and a scenario that fails to load give the same false.
    return system != nullptr && system->LoadScenario(name);
}

std::unique_ptr<IBaseSceneState> CProgramSceneFactory::MakeMovieScene(const std::string& name) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("No movie scene in this build: [%s] not played\n", name.c_str());
    }
    return nullptr;
}
