#pragma once
// Scenes that record what the stack does to them, frame by frame, and a scene factory and
// game-parameter port that record what the scene flow asks of them.

#include "game/scene/BaseSceneState.h"
#include "game/scene/ScenePorts.h"
#include "game/vm/CorePorts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSceneManager;

namespace qztest {

// One ordered trace, stamped with the frame the test says it is.
class SceneTrace {
public:
    struct Entry {
        int frame;
        std::string text;
    };

    void Add(const std::string& text) { m_entries.push_back({frame, text}); }
    // Every entry's text, in order.
    std::vector<std::string> Texts() const;
    // The texts of one frame.
    std::vector<std::string> InFrame(int frame) const;
    // The frame of the first entry with the text, or 0.
    int FrameOf(const std::string& text) const;
    void Clear() { m_entries.clear(); }

    int frame = 0;

private:
    std::vector<Entry> m_entries;
};

// Traces "<name> Enter", "<name> Update", "<name> Suspend", "<name> Resume", "<name> Exit" and
// "<name> destroyed". Counts its updates; at the numbered update it does what it was told.
class FakeScene : public IBaseSceneState {
public:
    FakeScene(SceneTrace& trace, std::string name) : m_trace(trace), m_name(std::move(name)) {}
    ~FakeScene() override { m_trace.Add(m_name + " destroyed"); }

    void Enter() override;
    void Update() override;
    void Exit() override;
    void Suspend() override;
    void Resume() override;

    // Ends itself (alive 0, RequestPop(1)) in that update.
    int popAt = 0;
    // Pushes what child makes in that update.
    int pushAt = 0;
    std::function<std::unique_ptr<IBaseSceneState>()> child;
    // Asks the manager for a reset in that update.
    int resetAt = 0;
    CSceneManager* manager = nullptr;
    // Runs after every traced call, with the call's name.
    std::function<void(FakeScene&, const std::string&)> after;

    int updates = 0;

private:
    void Trace(const std::string& what);

    SceneTrace& m_trace;
    std::string m_name;
};

// Makes FakeScenes named "novel1", "novel2" ... and "movie1" ...; traces every call as
// "factory novel", "factory load <name>", "factory movie <name>".
class FakeSceneFactory : public ISceneFactoryPort {
public:
    explicit FakeSceneFactory(SceneTrace& trace) : m_trace(trace) {}

    std::unique_ptr<IBaseSceneState> MakeNovelScene() override;
    bool LoadScenario(const std::string& name) override;
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override;

    // Set up each scene as it is made.
    std::function<void(FakeScene&)> setup;
    bool loadResult = false;
    std::vector<std::string> loaded;
    std::vector<std::string> movies;
    int novels = 0;

private:
    SceneTrace& m_trace;
};

// Game parameters that trace each write as "mark <value>": the fixtures mark their progress
// with push imm:K, pop param:N.
class MarkingParameters : public IGameParameterPort {
public:
    explicit MarkingParameters(SceneTrace& trace)
        : m_add([&trace](const std::string& text) { trace.Add(text); }) {}
    explicit MarkingParameters(std::vector<std::string>& trace)
        : m_add([&trace](const std::string& text) { trace.push_back(text); }) {}
    int32_t Get(uint32_t) override { return 0; }
    void Set(uint32_t, int32_t value) override { m_add("mark " + std::to_string(value)); }

private:
    std::function<void(const std::string&)> m_add;
};

} // namespace qztest
