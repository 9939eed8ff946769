/*
 * Checks the order in which a scene stack calls its scenes and when its queued requests take
 * effect. The table cases each run a short script on a fresh stack and compare the shared trace
 * with the expected texts. Requests wait in a queue until Update drains it, and Update then runs
 * the scenes left on the stack. The single tests follow frames, ownership and requests made from
 * inside a scene's own calls. The trace is declared before the stack because scenes still write to
 * it while the stack is destroyed.
 */
#include "game/scene/SceneStateStack.h"
#include "tests/game/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qztest::FakeScene;
using qztest::SceneTrace;
using Texts = std::vector<std::string>;

// Returns the concrete type so that a test can set hooks such as popAt or after before the stack
// takes ownership.
std::unique_ptr<FakeScene> Make(SceneTrace& trace, const char* name) {
    return std::make_unique<FakeScene>(trace, name);
}

// Pushes the scenes and applies them, then forgets what that traced.
void Prepare(CSceneStateStack& stack, SceneTrace& trace, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        stack.Push(Make(trace, name));
    }
    // Push needs no Update, so the Enter and Suspend texts are already in the trace here and would
    // otherwise show up in the expected list.
    trace.Clear();
}

struct StackCase {
    // Becomes part of the test's name, so it has to be unique and use only letters, digits or
    // underscores.
    const char* name;
    std::function<void(CSceneStateStack&, SceneTrace&)> run;
    Texts expected;
    // The trace is taken once the stack is destroyed, not right after the run.
    bool throughDestruction = false;
};

class StackTrace : public testing::TestWithParam<StackCase> {};

TEST_P(StackTrace, Matches) {
    const StackCase& c = GetParam();
    SceneTrace trace;
    Texts afterRun;
    {
        CSceneStateStack stack;
        c.run(stack, trace);
        // Copied while the stack still lives; leaving the block destroys it and adds Exit and
        // destroyed entries.
        afterRun = trace.Texts();
    }
    EXPECT_EQ(c.throughDestruction ? trace.Texts() : afterRun, c.expected);
}

const StackCase kStackCases[] = {
    {"TwoPushesInOneFrame",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         stack.RequestPush(Make(trace, "A"), false);
         stack.RequestPush(Make(trace, "B"), false);
         stack.Update();
     },
     {"A Enter", "A Suspend", "B Enter", "A Update", "B Update"}},
    {"PopTwoOnOneScene",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A"});
         // A count above the depth stops at the empty stack: the first pop takes A, the second
         // finds nothing, and no scene is left to update.
         stack.RequestPop(2, false);
         stack.Update();
     },
     {"A Exit", "A destroyed"}},
    {"PopTwoOnTwoScenes",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A", "B"});
         // The pops run one after the other, so A is the top for a moment and gets Resume before
         // its own Exit.
         stack.RequestPop(2, false);
         stack.Update();
     },
     {"B Exit", "B destroyed", "A Resume", "A Exit", "A destroyed"}},
    {"PopZeroOrFewerDoesNothing",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A"});
         stack.RequestPop(0, false);
         stack.RequestPop(-1, false);
         stack.Update();
     },
     {"A Update"}},
    {"ClearExitsTopFirstWithoutResume",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A", "B", "C"});
         // Unlike a pop of three, this does not resume the scenes it uncovers.
         stack.Clear();
     },
     {"C Exit", "C destroyed", "B Exit", "B destroyed", "A Exit", "A destroyed"}},
    {"ClearDropsAQueuedPushUnentered",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A"});
         // B is only queued, so it is destroyed without Enter or Exit, after the scenes on the
         // stack. The later Update adds nothing.
         stack.RequestPush(Make(trace, "B"), false);
         stack.Clear();
         stack.Update();
     },
     {"A Exit", "A destroyed", "B destroyed"}},
    {"FlushDropsAQueuedPushUnentered",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         stack.RequestPush(Make(trace, "A"), false);
         // The true argument discards the commands queued earlier, so A is destroyed and only B is
         // pushed.
         stack.RequestPush(Make(trace, "B"), true);
         stack.Update();
     },
     {"A destroyed", "B Enter", "B Update"}},
    {"FlushOfAPopDropsTheQueuedPushAndPops",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A"});
         stack.RequestPush(Make(trace, "B"), false);
         // The flush drops the queued B but leaves A, which is already on the stack, for the pop
         // to take.
         stack.RequestPop(1, true);
         stack.Update();
     },
     {"B destroyed", "A Exit", "A destroyed"}},
    {"DestroyingTheStackExitsTopFirst",
     [](CSceneStateStack& stack, SceneTrace& trace) {
         Prepare(stack, trace, {"A", "B"});
         // No Update applies this push, so the queue still owns C when the stack is destroyed.
         stack.RequestPush(Make(trace, "C"), false);
     },
     {"B Exit", "B destroyed", "A Exit", "A destroyed", "C destroyed"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, StackTrace, testing::ValuesIn(kStackCases),
                         [](const testing::TestParamInfo<StackCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SceneStateStack, AQueuedSceneKnowsItsStackAndIsAliveFromConstruction) {
    SceneTrace trace;
    CSceneStateStack stack;
    auto scene = Make(trace, "A");
    FakeScene* a = scene.get();
    EXPECT_EQ(a->GetAlive(), 1);
    EXPECT_EQ(a->GetOwnerStack(), nullptr);
    stack.RequestPush(std::move(scene), false);
    // The owner is set by the request itself, but the scene joins the stack only when Update
    // drains the queue.
    EXPECT_EQ(a->GetOwnerStack(), &stack);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_TRUE(stack.HasCommands());
    stack.Update();
    EXPECT_EQ(stack.GetTop(), a);
    EXPECT_FALSE(stack.HasCommands());
}

TEST(SceneStateStack, AScenePopsItselfAtTheNextUpdate) {
    SceneTrace trace;
    CSceneStateStack stack;
    auto scene = Make(trace, "A");
    scene->popAt = 1;
    FakeScene* a = scene.get();
    stack.RequestPush(std::move(scene), false);
    trace.frame = 1;
    stack.Update();
    // The pointer is still valid: the update only queued the pop, so the scene stays on the stack,
    // no longer alive, until the next drain.
    EXPECT_EQ(a->GetAlive(), 0);
    EXPECT_EQ(stack.GetSceneCount(), 1u);
    trace.frame = 2;
    stack.Update();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(trace.InFrame(2), (Texts{"A Exit", "A destroyed"}));
}

// The queue drains "while commands are queued": a request made by Enter, Exit, Suspend or
// Resume during the drain is applied in the same update. Requests made by the scenes' updates
// wait for the next update, as every scene request does.
TEST(SceneStateStack, RequestsFromLifecycleCallsApplyInTheSameUpdate) {
    SceneTrace trace;
    CSceneStateStack stack;
    auto a = Make(trace, "A");
    a->after = [&trace](FakeScene& self, const std::string& what) {
        if (what == "Enter") {
            self.GetOwnerStack()->RequestPush(Make(trace, "B"), false);
        }
        // The count is raised before the hook runs, so 1 is the first update. Without this check A
        // would push another C in frame 2.
        if (what == "Update" && self.updates == 1) {
            self.GetOwnerStack()->RequestPush(Make(trace, "C"), false);
        }
    };
    stack.RequestPush(std::move(a), false);
    trace.frame = 1;
    stack.Update();
    EXPECT_EQ(trace.InFrame(1), (Texts{"A Enter", "A Suspend", "B Enter", "A Update", "B Update"}));
    trace.frame = 2;
    stack.Update();
    EXPECT_EQ(trace.InFrame(2),
              (Texts{"B Suspend", "C Enter", "A Update", "B Update", "C Update"}));
}

TEST(SceneStateStack, AnExitThatPopsAgainPopsTheSceneBelowInTheSameUpdate) {
    SceneTrace trace;
    CSceneStateStack stack;
    Prepare(stack, trace, {"A", "B"});
    // Only B gets the hook. The pop it queues is applied once the first one has finished, with B
    // destroyed and A resumed; A has no hook, so the chain ends there.
    static_cast<FakeScene*>(stack.GetTop())->after = [](FakeScene& self, const std::string& what) {
        if (what == "Exit") {
            self.GetOwnerStack()->RequestPop(1, false);
        }
    };
    stack.RequestPop(1, false);
    stack.Update();
    EXPECT_EQ(trace.Texts(), (Texts{"B Exit", "B destroyed", "A Resume", "A Exit", "A destroyed"}));
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(SceneStateStack, ScenesBelowTheTopAreUpdatedBottomFirst) {
    SceneTrace trace;
    CSceneStateStack stack;
    Prepare(stack, trace, {"A", "B", "C"});
    stack.Update();
    EXPECT_EQ(trace.Texts(), (Texts{"A Update", "B Update", "C Update"}));
}

} // namespace
