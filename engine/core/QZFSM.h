#pragma once
// A state machine embedded in its owner: each update runs the pending transition's handler
// once, then the current state's handler.

template <class T, int Transitions, int States>
class CQZFSM {
public:
    using Handler = void (T::*)();

    static_assert(Transitions > 0 && States > 0);

    CQZFSM() = default;
    virtual ~CQZFSM() = default;

    void Update() {
        if (m_pending >= 0 && m_pending < Transitions) {
            Handler transition = m_transitions[m_pending];
            if (transition != nullptr) {
                (m_pOwner->*transition)();
            }
            m_pending = -1;
        }
        if (m_current >= 0 && m_current < States) {
            Handler state = m_states[m_current];
            if (state != nullptr) {
                (m_pOwner->*state)();
            }
        }
    }

    T* m_pOwner = nullptr;
    Handler m_transitions[Transitions] = {};
    Handler m_states[States] = {};
    int m_pending = -1;
    int m_current = -1;
};
