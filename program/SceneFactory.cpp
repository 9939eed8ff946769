#include "program/SceneFactory.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

bool CProgramSceneFactory::LoadScenario(const std::string& name) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("No novel scene in this build: [%s] not started\n", name.c_str());
    }
    return false;
}

std::unique_ptr<IBaseSceneState> CProgramSceneFactory::MakeMovieScene(const std::string& name) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("No movie scene in this build: [%s] not played\n", name.c_str());
    }
    return nullptr;
}
