#pragma once
// The scene flow: runs the scene-flow machine until it names a scene, pushes that scene, waits
// until the stack is empty again and lets the machine name the next one.

#include "engine/core/QZFSM.h"
#include "engine/core/QZSingleton.h"
#include "game/scene/SceneStateStack.h"
#include "game/scene/VCPUSceneManager.h"

#include <cstdint>
#include <memory>

class ISceneFactoryPort;

// Scene kinds of a scene record.
enum SceneKind : int32_t { kSceneNovel = 0, kSceneMovie = 1 };

// The scene-flow code file.
constexpr char kSceneCodeName[] = "bin\\Scene.bin";

class CSceneManager : public QZLib::singleton<CSceneManager> {
public:
    CSceneManager();
    // The stack goes first: every scene left is exited and deleted while the machine lives.
    ~CSceneManager() override = default;

    // Loads the scene-flow code and jumps to its start; a missing file leaves the machine
    // without code, so it stops at once every frame.
    virtual void Start();
    // Once per frame: a requested reset, the state machine, then the stack.
    virtual void Update();
    // Reads the scene record the code set and starts its scene.
    virtual void NextScene();
    virtual void PushScene(std::unique_ptr<IBaseSceneState> scene);
    // Back to the title: honoured at the start of the next update.
    virtual void RequestReset() { m_resetRequest = 1; }

    void SetSceneFactory(ISceneFactoryPort* factory) { m_pFactory = factory; }

    CVCPUSceneManager& GetVCPU() { return m_vcpu; }
    CSceneStateStack& GetStack() { return m_stack; }
    int GetState() const { return m_fsm.m_current; }
    int GetPendingTransition() const { return m_fsm.m_pending; }
    int32_t GetResetRequest() const { return m_resetRequest; }

private:
    void EnterFlow() { m_fsm.m_current = 0; }
    void EnterWaitForScenes() { m_fsm.m_current = 1; }
    void RunFlow();
    void WaitForScenes();

    CQZFSM<CSceneManager, 2, 2> m_fsm;
    CVCPUSceneManager m_vcpu;
    CSceneStateStack m_stack;
    int32_t m_resetRequest = 0;
    ISceneFactoryPort* m_pFactory = nullptr;
};
