#pragma once
// The scenes that run, bottom first, and the pushes and pops they asked for. Requests are
// queued and applied at the start of the next update, so a scene never sees the stack change
// under it while it updates.

#include "game/scene/BaseSceneState.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CSceneStateStack {
public:
    CSceneStateStack() = default;
    CSceneStateStack(const CSceneStateStack&) = delete;
    CSceneStateStack& operator=(const CSceneStateStack&) = delete;
    // Exits and deletes every scene left, top first.
    virtual ~CSceneStateStack();

    virtual void Reserved() {}
    // Exits and deletes every scene, top first, with no Suspend or Resume; queued pushes are
    // deleted without being entered.
    virtual void Clear();
    // flush drops every queued request first. The queue owns the scene until it is entered.
    virtual void RequestPush(std::unique_ptr<IBaseSceneState> state, bool flush);
    virtual void RequestPop(int32_t count, bool flush);
    // Applies the queued requests oldest first, then updates every scene bottom to top.
    virtual void Update();
    // Suspends the top, enters the new scene and makes it the top.
    virtual void Push(std::unique_ptr<IBaseSceneState> state);
    // Exits and deletes the top and resumes the one below; nothing on an empty stack.
    virtual void Pop();

    bool IsEmpty() const { return m_states.empty(); }
    bool HasCommands() const { return !m_commands.empty(); }
    size_t GetSceneCount() const { return m_states.size(); }
    // Bottom first; null past the top.
    IBaseSceneState* GetScene(size_t index) const {
        return index < m_states.size() ? m_states[index].get() : nullptr;
    }
    IBaseSceneState* GetTop() const { return m_states.empty() ? nullptr : m_states.back().get(); }

private:
    enum CommandKind : int32_t { kPush = 0, kPop = 1 };
    struct Command {
        int32_t kind = kPush;
        std::unique_ptr<IBaseSceneState> state;
        int32_t count = 0;
    };

    void DropCommands();

    std::vector<std::unique_ptr<IBaseSceneState>> m_states;
    std::deque<Command> m_commands;
};
