/*
 * Drives a small state machine through its public members and checks, from a log of handler names,
 * what each Update ran. Update serves the pending transition first, then runs the handler of
 * whichever state is current afterwards. The tests write m_pending and m_current directly, so
 * values outside the tables reach Update too.
 */
#include "engine/core/QZFSM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two transitions entering states 0 and 1, a third with no handler, and a fourth that keeps
// the state. States record themselves and may request the next transition.
struct Owner {
    CQZFSM<Owner, 4, 3> fsm;
    std::vector<std::string> log;
    // One-shot: State0 copies a value of 0 or more into m_pending and sets this back to -1, so its
    // later runs do not repeat the request.
    int requestFromState0 = -1;

    Owner() {
        fsm.m_pOwner = this;
        fsm.m_transitions[0] = &Owner::Enter0;
        fsm.m_transitions[1] = &Owner::Enter1;
        fsm.m_transitions[2] = nullptr;
        fsm.m_transitions[3] = &Owner::Keep;
        fsm.m_states[0] = &Owner::State0;
        fsm.m_states[1] = &Owner::State1;
        fsm.m_states[2] = nullptr;
    }
    void Enter0() {
        log.push_back("T0");
        fsm.m_current = 0;
    }
    void Enter1() {
        log.push_back("T1");
        fsm.m_current = 1;
    }
    void Keep() { log.push_back("Tkeep"); }
    void State0() {
        log.push_back("S0");
        if (requestFromState0 >= 0) {
            fsm.m_pending = requestFromState0;
            requestFromState0 = -1;
        }
    }
    void State1() { log.push_back("S1"); }
};

using Log = std::vector<std::string>;

struct Case {
    const char* name;
    int pending;
    int current;
    Log expected;
    int pendingAfter;
};

TEST(FSM, OneUpdate) {
    // Valid transitions are 0 to 3 and valid states 0 to 2, so 4 and 3 are the first values past
    // each end. An invalid pending value is left as it was, while a valid one becomes -1 even when
    // its handler is null.
    const Case cases[] = {
        {"idle machine does nothing", -1, -1, {}, -1},
        {"transition then the state it entered", 0, -1, {"T0", "S0"}, -1},
        {"state only", -1, 1, {"S1"}, -1},
        {"out-of-range pending stays and runs nothing", 4, -1, {}, 4},
        {"negative pending below -1 stays", -7, 1, {"S1"}, -7},
        {"null transition still resets pending", 2, 1, {"S1"}, -1},
        {"transition that keeps the state runs the old state", 3, 1, {"Tkeep", "S1"}, -1},
        {"null state handler", -1, 2, {}, -1},
        {"out-of-range state", -1, 3, {}, -1},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.fsm.m_pending = c.pending;
        owner.fsm.m_current = c.current;
        owner.fsm.Update();
        EXPECT_EQ(owner.log, c.expected) << c.name;
        EXPECT_EQ(owner.fsm.m_pending, c.pendingAfter) << c.name;
    }
}

TEST(FSM, RequestFromAStateRunsAtTheNextUpdate) {
    Owner owner;
    owner.fsm.m_pending = 0;
    owner.requestFromState0 = 1;
    owner.fsm.Update();
    EXPECT_EQ(owner.log, (Log{"T0", "S0"}));
    // The request outlives the Update that raised it, so pending has to be reset before the state
    // handler runs, not after.
    EXPECT_EQ(owner.fsm.m_pending, 1);
    owner.fsm.Update();
    EXPECT_EQ(owner.log, (Log{"T0", "S0", "T1", "S1"}));
}

TEST(FSM, LastOfTwoRequestsWins) {
    Owner owner;
    owner.fsm.m_current = 0;
    owner.fsm.m_pending = 0;
    owner.fsm.m_pending = 1;
    owner.fsm.Update();
    EXPECT_EQ(owner.log, (Log{"T1", "S1"}));
}

} // namespace
