#include "game/scene/SceneStateStack.h"

#include <utility>

void IBaseSceneState::EndScene() {
    m_alive = 0;
    if (m_pOwnerStack != nullptr) {
        m_pOwnerStack->RequestPop(1, false);
    }
}

CSceneStateStack::~CSceneStateStack() {
    Clear();
}

void CSceneStateStack::DropCommands() {
    // Moved out first: a scene's destructor may queue again, which must not touch the queue
    // being emptied.
    std::deque<Command> dropped;
    dropped.swap(m_commands);
}

void CSceneStateStack::Clear() {
    while (!m_states.empty()) {
        m_states.back()->Exit();
        std::unique_ptr<IBaseSceneState> top = std::move(m_states.back());
        m_states.pop_back();
    }
    DropCommands();
}

void CSceneStateStack::RequestPush(std::unique_ptr<IBaseSceneState> state, bool flush) {
    if (flush) {
        DropCommands();
    }
    if (state == nullptr) {
        return;
    }
    state->SetOwnerStack(this);
    m_commands.push_back(Command{kPush, std::move(state), 0});
}

void CSceneStateStack::RequestPop(int32_t count, bool flush) {
    if (flush) {
        DropCommands();
    }
    m_commands.push_back(Command{kPop, nullptr, count});
}

void CSceneStateStack::Update() {
    // Requests made by Enter, Exit, Suspend or Resume while the queue drains join it and are
    // applied in this same update; those made by the scenes' updates below wait for the next.
    while (!m_commands.empty()) {
        Command command = std::move(m_commands.front());
        m_commands.pop_front();
        if (command.kind == kPush) {
            Push(std::move(command.state));
        } else if (command.kind == kPop) {
            for (int32_t i = 0; i < command.count && !m_states.empty(); ++i) {
                Pop();
            }
        }
    }
    // The scenes present now; the index is checked again in case an update emptied the stack.
    const size_t count = m_states.size();
    for (size_t i = 0; i < count && i < m_states.size(); ++i) {
        m_states[i]->Update();
    }
}

void CSceneStateStack::Push(std::unique_ptr<IBaseSceneState> state) {
    if (state == nullptr) {
        return;
    }
    if (!m_states.empty()) {
        m_states.back()->Suspend();
    }
    state->SetOwnerStack(this);
    state->Enter();
    m_states.push_back(std::move(state));
}

void CSceneStateStack::Pop() {
    if (m_states.empty()) {
        return;
    }
    m_states.back()->Exit();
    {
        std::unique_ptr<IBaseSceneState> top = std::move(m_states.back());
        m_states.pop_back();
    }
    if (!m_states.empty()) {
        m_states.back()->Resume();
    }
}
