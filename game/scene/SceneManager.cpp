/*
 * Alternates between two states: one runs the scene-flow machine until it stops at a scene record,
 * the other waits for the scene stack to drain. NextScene turns the record into a queued scene and
 * moves the flow to waiting. The stack is updated after the state machine, so a scene queued by
 * the flow is there for the stack's update in the same frame.
 */
#include "game/scene/SceneManager.h"

#include "game/scene/ScenePorts.h"

#include <string>
#include <utility>

CSceneManager::CSceneManager() {
    m_fsm.m_pOwner = this;
    m_fsm.m_transitions[0] = &CSceneManager::EnterFlow;
    m_fsm.m_transitions[1] = &CSceneManager::EnterWaitForScenes;
    m_fsm.m_states[0] = &CSceneManager::RunFlow;
    m_fsm.m_states[1] = &CSceneManager::WaitForScenes;
    m_fsm.m_current = -1;
    m_fsm.m_pending = 0;
}

void CSceneManager::Start() {
    // The file layer logs a file it cannot read.
    if (VirtualCodePtr code = LoadVirtualCode(kSceneCodeName)) {
        m_vcpu.SetCode(std::move(code));
        m_vcpu.Jump(0);
    }
}

void CSceneManager::Update() {
    if (m_resetRequest != 0) {
        m_stack.Clear();
        m_vcpu.Restart();
        m_fsm.m_pending = 0;
    }
    m_resetRequest = 0;
    m_fsm.Update();
    m_stack.Update();
}

void CSceneManager::RunFlow() {
    if (m_vcpu.Run() == 1) {
        NextScene();
    }
}

void CSceneManager::WaitForScenes() {
    // A scene just pushed can still be a queued command on an empty stack; without the second test
    // the flow would name the next scene too early.
    if (m_stack.IsEmpty() && !m_stack.HasCommands()) {
        m_fsm.m_pending = 0;
    }
}

void CSceneManager::NextScene() {
    m_vcpu.CallSceneRecord();
    CVCPointer& pointer = m_vcpu.GetPointer();
    int32_t kind = pointer.ReadInt();
    std::string name = m_vcpu.TerminatedStringAt(uint32_t(pointer.ReadInt()));
    if (m_pFactory != nullptr) {
        if (kind == kSceneNovel) {
            PushScene(m_pFactory->MakeNovelScene());
            m_pFactory->LoadScenario(name);
        } else if (kind == kSceneMovie) {
            PushScene(m_pFactory->MakeMovieScene(name));
        }
    }
    m_vcpu.ReturnFromSceneRecord();
    // Set even when no scene was made: WaitForScenes then finds nothing on the stack and returns
    // to the flow.
    m_fsm.m_pending = 1;
}

void CSceneManager::PushScene(std::unique_ptr<IBaseSceneState> scene) {
    if (scene == nullptr) {
        return;
    }
    if (m_stack.IsEmpty() && !m_stack.HasCommands()) {
        scene->SetOwnerStack(&m_stack);
    }
    m_stack.RequestPush(std::move(scene), false);
}
