// The scene flow frame by frame: an assembled "bin\Scene.bin" on the scene-flow machine, fake
// scenes from a fake factory. The fixtures mark where the flow runs with push imm:K,
// pop param:0, which the game-parameter port traces as "mark K" in the frame it ran.

#include "game/scene/SceneManager.h"
#include "tests/game/scene/SceneTestSupport.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using qztest::FakeScene;
using qztest::SceneTrace;
using Texts = std::vector<std::string>;

class SceneFlow : public testing::Test {
protected:
    void Load(std::string_view source) {
        m_files.Add(kSceneCodeName, qztest::Assemble(source, VmMachine::Scene));
        m_manager.SetSceneFactory(&m_factory);
        m_manager.GetVCPU().SetGameParameterPort(&m_marks);
        m_manager.Start();
    }
    void Frame() {
        ++m_trace.frame;
        m_manager.Update();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }

    qztest::ScopedCodeFiles m_files;
    SceneTrace m_trace;
    qztest::FakeSceneFactory m_factory{m_trace};
    qztest::MarkingParameters m_marks{m_trace};
    // Destroyed first: the scenes it still holds trace into m_trace.
    CSceneManager m_manager;
};

// Marks 1, names the record's scene, marks 2 once it runs on, then idles.
std::string OneScene(const std::string& kind, const std::string& name) {
    return R"(
    scene rec
    push imm:1
    pop param:0
    yield 1
    push imm:2
    pop param:0
end:
    yield 0
    jmp end
rec:
    .word )" +
           kind +
           R"(, name
name:
    .string ")" +
           name + "\"\n";
}

TEST_F(SceneFlow, ConstructedInNoStateWithTheFirstTransitionPending) {
    EXPECT_EQ(m_manager.GetState(), -1);
    EXPECT_EQ(m_manager.GetPendingTransition(), 0);
    EXPECT_EQ(m_manager.GetResetRequest(), 0);
    EXPECT_EQ(m_manager.GetVCPU().GetSceneRecordAddress(), 0u);
    EXPECT_EQ(m_manager.GetVCPU().GetRestartAddress(), 0u);
    EXPECT_EQ(CSceneManager::GetInstancePtr(), &m_manager);
    EXPECT_EQ(CVCPUSceneManager::GetInstancePtr(), &m_manager.GetVCPU());
}

TEST_F(SceneFlow, ANovelSceneRunsUntilItEndsAndTheFlowGoesOnThreeFramesAfterThePop) {
    m_factory.setup = [](FakeScene& scene) { scene.popAt = 3; };
    Load(OneScene("SCENE_NOVEL", "bin\\\\story.bin"));
    EXPECT_TRUE(m_trace.Texts().empty());

    // F = 1: the record's scene is made, queued, loaded, entered and updated.
    Frame();
    EXPECT_EQ(m_trace.InFrame(1), (Texts{"mark 1", "factory novel", "factory load bin\\story.bin",
                                         "novel1 Enter", "novel1 Update"}));
    EXPECT_EQ(m_manager.GetState(), 0);
    EXPECT_EQ(m_manager.GetPendingTransition(), 1);
    // F + 1: state 1 with the scene present.
    Frame();
    EXPECT_EQ(m_trace.InFrame(2), (Texts{"novel1 Update"}));
    EXPECT_EQ(m_manager.GetState(), 1);
    // P = 3: the scene asks to be popped.
    Frame();
    EXPECT_EQ(m_trace.InFrame(3), (Texts{"novel1 Update"}));
    // P + 1: state 1 still sees it; the stack update exits and deletes it.
    Frame();
    EXPECT_EQ(m_trace.InFrame(4), (Texts{"novel1 Exit", "novel1 destroyed"}));
    EXPECT_EQ(m_manager.GetPendingTransition(), -1);
    // P + 2: state 1 finds the stack empty and asks for state 0.
    Frame();
    EXPECT_TRUE(m_trace.InFrame(5).empty());
    EXPECT_EQ(m_manager.GetPendingTransition(), 0);
    // P + 3: the flow runs on after its yield. The algorithm gives this frame, one later than
    // "the frame after the pop"; we keep the algorithm.
    Frame();
    EXPECT_EQ(m_trace.InFrame(6), (Texts{"mark 2"}));
    EXPECT_EQ(m_manager.GetState(), 0);

    EXPECT_EQ(m_factory.loaded, (Texts{"bin\\story.bin"}));
    EXPECT_EQ(m_factory.novels, 1);
}

struct KindCase {
    const char* name;
    const char* kind;
    Texts firstFrame;
    // The frame of "mark 2" when the scene pops itself in its first update.
    int flowRunsOn;
};

class SceneKinds : public SceneFlow, public testing::WithParamInterface<KindCase> {};

TEST_P(SceneKinds, FirstFrameAndTheFrameTheFlowRunsOn) {
    m_factory.setup = [](FakeScene& scene) { scene.popAt = 1; };
    Load(OneScene(GetParam().kind, "movie\\\\op.mpg"));
    Frames(8);
    EXPECT_EQ(m_trace.InFrame(1), GetParam().firstFrame);
    EXPECT_EQ(m_trace.FrameOf("mark 2"), GetParam().flowRunsOn);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneKinds,
    testing::Values(
        // P = 1, so the flow runs on at P + 3.
        KindCase{"Novel",
                 "SCENE_NOVEL",
                 {"mark 1", "factory novel", "factory load movie\\op.mpg", "novel1 Enter",
                  "novel1 Update"},
                 4},
        KindCase{"Movie",
                 "SCENE_MOVIE",
                 {"mark 1", "factory movie movie\\op.mpg", "movie1 Enter", "movie1 Update"},
                 4},
        // No scene: F + 1 finds the stack empty, F + 2 runs the flow.
        KindCase{"Other", "7", {"mark 1"}, 3}, KindCase{"Negative", "-1", {"mark 1"}, 3}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(SceneFlow, WithoutAFactoryNoSceneStartsAndTheFlowGoesOn) {
    Load(OneScene("SCENE_NOVEL", "bin\\\\story.bin"));
    m_manager.SetSceneFactory(nullptr);
    Frames(3);
    EXPECT_EQ(m_trace.Texts(), (Texts{"mark 1", "mark 2"}));
    EXPECT_EQ(m_trace.FrameOf("mark 2"), 3);
}

TEST_F(SceneFlow, AnyOtherResultRunsOnNextFrameAfterTheWait) {
    Load(R"(
    push imm:1
    pop param:0
    yield 0
    push imm:2
    pop param:0
    yield 2
    push imm:3
    pop param:0
    wait 3
    yield 5
    push imm:4
    pop param:0
end:
    yield 0
    jmp end
)");
    Frames(7);
    EXPECT_EQ(m_trace.FrameOf("mark 1"), 1);
    EXPECT_EQ(m_trace.FrameOf("mark 2"), 2);
    EXPECT_EQ(m_trace.FrameOf("mark 3"), 3);
    // A wait of 3 after a stop: two runs return at once, the third runs on.
    EXPECT_EQ(m_trace.FrameOf("mark 4"), 6);
    EXPECT_EQ(m_manager.GetState(), 0);
    EXPECT_EQ(m_factory.novels, 0);
    EXPECT_TRUE(m_factory.movies.empty());
}

TEST_F(SceneFlow, ADialogAskedForInAnUpdateIsEnteredTheNextFrame) {
    m_factory.setup = [this](FakeScene& scene) {
        scene.pushAt = 2;
        scene.child = [this] { return std::make_unique<FakeScene>(m_trace, "dialog"); };
    };
    Load(OneScene("SCENE_NOVEL", "bin\\\\story.bin"));
    Frames(3);
    EXPECT_EQ(m_trace.InFrame(2), (Texts{"novel1 Update"}));
    EXPECT_EQ(m_trace.InFrame(3),
              (Texts{"novel1 Suspend", "dialog Enter", "novel1 Update", "dialog Update"}));
    EXPECT_EQ(m_manager.GetState(), 1);
}

TEST_F(SceneFlow, AResetClearsTheStackAndRestartsTheFlowInTheNextFrame) {
    m_factory.setup = [this](FakeScene& scene) {
        if (m_factory.novels != 1) {
            return;
        }
        scene.pushAt = 2;
        scene.child = [this] {
            auto dialog = std::make_unique<FakeScene>(m_trace, "dialog");
            dialog->resetAt = 1;
            dialog->manager = &m_manager;
            return dialog;
        };
    };
    Load(R"(
    restart title
    push imm:7
title:
    push imm:10
    pop param:0
    scene rec
    call flow
    push imm:20
    pop param:0
end:
    yield 0
    jmp end
flow:
    wait 50
    yield 1
    ret
rec:
    .word SCENE_NOVEL, name
name:
    .string "bin\\story.bin"
)");
    Frames(3);
    // X = 3: the dialog, entered this frame, asks for the reset in its first update.
    EXPECT_EQ(m_trace.InFrame(3),
              (Texts{"novel1 Suspend", "dialog Enter", "novel1 Update", "dialog Update"}));
    EXPECT_EQ(m_manager.GetResetRequest(), 1);
    const CVCPUSceneManager& vcpu = m_manager.GetVCPU();
    EXPECT_EQ(vcpu.GetWait(), 50u);
    const std::vector<uint32_t> calls = vcpu.GetPointer().GetCallStack();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(vcpu.GetStack().GetDepth(), 1u);

    // X + 1: the stack is cleared top first with no Resume, the wait is gone and the flow runs
    // at the restart address; the scene it names is entered and updated in the same frame.
    Frame();
    EXPECT_EQ(
        m_trace.InFrame(4),
        (Texts{"dialog Exit", "dialog destroyed", "novel1 Exit", "novel1 destroyed", "mark 10",
               "factory novel", "factory load bin\\story.bin", "novel2 Enter", "novel2 Update"}));
    EXPECT_EQ(m_manager.GetResetRequest(), 0);
    EXPECT_EQ(m_manager.GetPendingTransition(), 1);
    // The call stack, with the restart's own call on top, and the value stack are kept.
    EXPECT_EQ(vcpu.GetPointer().GetCallStack(), (std::vector<uint32_t>{calls[0], calls[0]}));
    EXPECT_EQ(vcpu.GetStack().GetDepth(), 1u);
    EXPECT_EQ(vcpu.GetStack().GetValues()[0], 7);
}

TEST_F(SceneFlow, AResetWithoutARestartAddressRunsTheFlowFromTheTop) {
    m_factory.setup = [this](FakeScene& scene) {
        scene.resetAt = 2;
        scene.manager = &m_manager;
    };
    Load(OneScene("SCENE_NOVEL", "bin\\\\story.bin"));
    Frames(3);
    EXPECT_EQ(m_trace.InFrame(3),
              (Texts{"novel1 Exit", "novel1 destroyed", "mark 1", "factory novel",
                     "factory load bin\\story.bin", "novel2 Enter", "novel2 Update"}));
}

TEST_F(SceneFlow, ALoadThatFailsStillHasItsScene) {
    m_factory.loadResult = false;
    Load(OneScene("SCENE_NOVEL", "bin\\\\missing.bin"));
    Frame();
    EXPECT_EQ(m_factory.loaded, (Texts{"bin\\missing.bin"}));
    EXPECT_EQ(m_manager.GetStack().GetSceneCount(), 1u);
}

struct NameCase {
    const char* name;
    const char* record;
};

class SceneRecordNames : public SceneFlow, public testing::WithParamInterface<NameCase> {};

// The name is read inside the code only: one without its NUL before the end of the file, or at
// an address outside it, is the empty name.
TEST_P(SceneRecordNames, AreTheEmptyName) {
    Load(std::string(R"(
    scene rec
    yield 1
end:
    yield 0
    jmp end
)") + GetParam().record);
    Frame();
    EXPECT_EQ(m_factory.loaded, (Texts{""}));
    EXPECT_EQ(m_manager.GetStack().GetSceneCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SceneRecordNames,
    testing::Values(
        // The file ends with the four bytes "bin\", no NUL.
        NameCase{"Unterminated",
                 "rec:\n .word SCENE_NOVEL, name\nname:\n .byte 98, 105, 110, 92\n"},
        NameCase{"PastTheEnd", "rec:\n .word SCENE_NOVEL, 0x10000\n"},
        NameCase{"LastAddress", "rec:\n .word SCENE_NOVEL, -1\n"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(SceneFlow, ANameEndingAtTheLastByteOfTheFileIsKept) {
    // "abc" and its NUL are the last four bytes of the file.
    Load(R"(
    scene rec
    yield 1
end:
    yield 0
    jmp end
rec:
    .word SCENE_NOVEL, name
name:
    .byte 97, 98, 99, 0
)");
    Frame();
    EXPECT_EQ(m_factory.loaded, (Texts{"abc"}));
}

TEST(SceneFlowStart, WithoutSceneBinStartUpGoesOnAndTheFlowStopsEveryFrame) {
    qztest::ScopedGameFolder folder;
    SceneTrace trace;
    qztest::FakeSceneFactory factory(trace);
    CSceneManager manager;
    manager.SetSceneFactory(&factory);
    manager.Start();
    // "ファイル[bin\Scene.bin]の読み込みに失敗"
    EXPECT_EQ(folder.Text(), "\x83\x74\x83\x40\x83\x43\x83\x8B[bin\\Scene.bin]"
                             "\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n");
    for (int frame = 1; frame <= 100; ++frame) {
        manager.Update();
        ASSERT_EQ(manager.GetState(), 0) << frame;
        ASSERT_EQ(manager.GetVCPU().GetResult(), 0) << frame;
    }
    EXPECT_EQ(folder.Count(""), 1);
    EXPECT_TRUE(trace.Texts().empty());
}

} // namespace

namespace {

// Hears the sound effects the flow asks for.
class RecordingEffects : public ISEManagerPort {
public:
    explicit RecordingEffects(SceneTrace& trace) : m_trace(trace) {}
    void Play(uint32_t channel, std::string_view file, uint32_t volumeIndex,
              uint32_t maxVolumeIndex) override {
        m_trace.Add("se play " + std::to_string(channel) + " " + std::string(file) + " " +
                    std::to_string(volumeIndex) + " " + std::to_string(maxVolumeIndex));
    }
    void Stop(uint32_t) override {}
    void StopAll() override {}
    void LoadBuffer(uint32_t, std::string_view) override {}
    void PlayBuffer(uint32_t, uint32_t, uint32_t) override {}

private:
    SceneTrace& m_trace;
};

// The sample game's scene flow as the build assembled it: the title scene, which chimes
// (sound effects are the novel scene's), then the first story; once the story has ended, the
// flow rests. The flow plays no sound of its own.
TEST_F(SceneFlow, TheSampleGameChimesThenStartsItsStory) {
    RecordingEffects effects(m_trace);
    m_manager.GetVCPU().SetSEManagerPort(&effects);
    m_factory.setup = [](FakeScene& scene) { scene.popAt = 2; };
    const std::string bytes = qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/bin/Scene.bin");
    ASSERT_FALSE(bytes.empty());
    m_files.Add(kSceneCodeName, qztest::Bytes(bytes.begin(), bytes.end()));
    m_manager.SetSceneFactory(&m_factory);
    m_manager.Start();
    Frame();
    EXPECT_EQ(m_trace.InFrame(1), (Texts{"factory novel", "factory load bin\\title.bin",
                                         "novel1 Enter", "novel1 Update"}));
    // The title asks for its pop in its second update; the flow names the story two frames
    // after the pop.
    Frames(4);
    EXPECT_EQ(m_trace.InFrame(3), (Texts{"novel1 Exit", "novel1 destroyed"}));
    EXPECT_EQ(m_trace.InFrame(5), (Texts{"factory novel", "factory load bin\\story01.bin",
                                         "novel2 Enter", "novel2 Update"}));
    Frames(60);
    EXPECT_EQ(m_factory.loaded, (Texts{"bin\\title.bin", "bin\\story01.bin"}));
    for (const std::string& text : m_trace.Texts()) {
        EXPECT_EQ(text.rfind("se play", 0), std::string::npos) << text;
    }
}

} // namespace
