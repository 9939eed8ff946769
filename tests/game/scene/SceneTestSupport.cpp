/*
 * Records what happens to fake scenes and a fake scene factory as texts in one trace. Each scene
 * call goes through a helper that adds the entry and then runs the test's hook, so a hook can make
 * requests from inside a call. The trace must outlive the scenes and the factory, which hold
 * references to it.
 */
#include "tests/game/scene/SceneTestSupport.h"

#include "game/scene/SceneManager.h"
#include "game/scene/SceneStateStack.h"

namespace qztest {

std::vector<std::string> SceneTrace::Texts() const {
    std::vector<std::string> texts;
    for (const Entry& entry : m_entries) {
        texts.push_back(entry.text);
    }
    return texts;
}

std::vector<std::string> SceneTrace::InFrame(int wanted) const {
    std::vector<std::string> texts;
    for (const Entry& entry : m_entries) {
        if (entry.frame == wanted) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

int SceneTrace::FrameOf(const std::string& text) const {
    for (const Entry& entry : m_entries) {
        if (entry.text == text) {
            return entry.frame;
        }
    }
    // Entries made while the frame is still 0 look the same as a missing text, so tests should
    // number frames from 1.
    return 0;
}

void FakeScene::Trace(const std::string& what) {
    m_trace.Add(m_name + " " + what);
    if (after) {
        after(*this, what);
    }
}

void FakeScene::Enter() {
    Trace("Enter");
}

void FakeScene::Update() {
    // Raised first, so the first update counts as 1 and the default 0 of popAt, pushAt and resetAt
    // does not match it.
    ++updates;
    Trace("Update");
    if (updates == popAt) {
        EndScene();
    }
    if (updates == pushAt && child && GetOwnerStack() != nullptr) {
        GetOwnerStack()->RequestPush(child(), false);
    }
    if (updates == resetAt && manager != nullptr) {
        manager->RequestReset();
    }
}

void FakeScene::Exit() {
    Trace("Exit");
}

void FakeScene::Suspend() {
    Trace("Suspend");
}

void FakeScene::Resume() {
    Trace("Resume");
}

std::unique_ptr<IBaseSceneState> FakeSceneFactory::MakeNovelScene() {
    m_trace.Add("factory novel");
    auto scene = std::make_unique<FakeScene>(m_trace, "novel" + std::to_string(++novels));
    if (setup) {
        setup(*scene);
    }
    return scene;
}

bool FakeSceneFactory::LoadScenario(const std::string& name) {
    m_trace.Add("factory load " + name);
    loaded.push_back(name);
    return loadResult;
}

std::unique_ptr<IBaseSceneState> FakeSceneFactory::MakeMovieScene(const std::string& name) {
    m_trace.Add("factory movie " + name);
    movies.push_back(name);
    // The name is already stored, so the size is 1 for the first movie.
    auto scene = std::make_unique<FakeScene>(m_trace, "movie" + std::to_string(movies.size()));
    if (setup) {
        setup(*scene);
    }
    return scene;
}

} // namespace qztest
