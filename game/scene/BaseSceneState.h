#pragma once
// What every scene is to the scene stack: the five lifecycle calls, the stack it was pushed
// onto and whether it still runs.

#include <cstdint>

class CSceneStateStack;

class IBaseSceneState {
public:
    IBaseSceneState() = default;
    IBaseSceneState(const IBaseSceneState&) = delete;
    IBaseSceneState& operator=(const IBaseSceneState&) = delete;
    virtual ~IBaseSceneState() = default;

    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void Exit() = 0;
    // Another scene is pushed over this one; this one is still updated every frame and decides
    // itself what it skips while it lies below.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    // Set by the stack when the scene is queued for it.
    CSceneStateStack* GetOwnerStack() const { return m_pOwnerStack; }
    void SetOwnerStack(CSceneStateStack* stack) { m_pOwnerStack = stack; }
    int32_t GetAlive() const { return m_alive; }
    void SetAlive(int32_t alive) { m_alive = alive; }

protected:
    // Marks the scene ended and asks its stack to take it off at the next stack update.
    void EndScene();

private:
    CSceneStateStack* m_pOwnerStack = nullptr;
    int32_t m_alive = 1;
};
