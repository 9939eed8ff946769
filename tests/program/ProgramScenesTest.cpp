// The scenes as the program makes them, on the frame driver: the novel scene over the novel
// system the program's members build, and the sample game as the build made it.

#include "engine/core/QZSingleton.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "game/app/SystemInfoPort.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneManager.h"
#include "game/scene/SceneNovel.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "program/Program.h"
#include "tests/game/scene/NovelSceneSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Copy(const qztest::FrameDriver& driver, const std::string& from, const std::string& to) {
    const std::string bytes = qztest::ReadFile(from);
    ASSERT_FALSE(bytes.empty()) << from;
    driver.Folder().Put(to, qztest::Bytes(bytes.begin(), bytes.end()));
}

class ProgramNovelScene : public testing::Test {
protected:
    ProgramNovelScene() { qztest::ReleaseNovelSingletons(); }
    ~ProgramNovelScene() override {
        m_driver.Stop();
        CQZSingleton<CNovelSystem>::Release();
        // The novel scene's render process made the layers and presets.
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_RenderStateManager.ClearAll();
    }

    qztest::Trace m_trace;
    CProgram m_program;
    qztest::FrameDriver m_driver{m_trace};
};

TEST_F(ProgramNovelScene, ANovelSceneRunsItsStoryOnTheNovelSystem) {
    m_driver.AddCode("bin\\story.bin", "    push imm:1\n    pop param:0\n    yield Y_CLICK\n",
                     VmMachine::Novel);
    ISceneFactoryPort& scenes = *m_program.Wiring().sceneFactory;
    m_driver.Start(scenes, qztest::FrameDriver::OneStory("bin\\\\story.bin"));
    m_driver.Frames(2);
    ASSERT_NE(m_driver.Scene(), nullptr);
    EXPECT_EQ(m_driver.Scene()->GetState(), kNovelClickWait);
    CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetScenarioName(), "bin\\story.bin");
    EXPECT_EQ(m_driver.Folder().Count("No novel scene"), 0);
    EXPECT_FALSE(scenes.LoadScenario("bin\\missing.bin"));
}

// The title chimes in its first frame and ends a second later; the story's theme starts in the
// frame the story is entered.
TEST_F(ProgramNovelScene, TheSampleGameChimesAtItsTitleThenPlaysItsTheme) {
    const std::string demo = QZ_DEMO_DIR;
    Copy(m_driver, demo + "/AS/InitSystem.as", "AS/InitSystem.as");
    Copy(m_driver, demo + "/se/chime.wav", "se/chime.wav");
    Copy(m_driver, demo + "/bgm/theme.ogg", "bgm/theme.ogg");
    for (const char* name : {"Scene", "title", "story01"}) {
        const std::string bytes = qztest::ReadFile(demo + "/bin/" + name + ".bin");
        m_driver.AddCodeBytes(std::string("bin\\") + name + ".bin",
                              qztest::Bytes(bytes.begin(), bytes.end()));
    }
    ASSERT_NE(GetSystemInfoPort(), nullptr);
    GetSystemInfoPort()->Run("AS\\InitSystem.as");
    m_driver.Begin(*m_program.Wiring().sceneFactory);

    m_driver.Frame();
    EXPECT_EQ(qzxaudio2::fake::CallsOf("Start").size(), 1u) << "the chime";
    // The title's wait ends at 61 and its end at 62; it is popped at 64 and the flow names the
    // story at 66.
    m_driver.Frames(64);
    EXPECT_EQ(qzxaudio2::fake::CallsOf("Start").size(), 1u);
    m_driver.Frame();
    EXPECT_EQ(qzxaudio2::fake::CallsOf("Start").size(), 2u) << "the theme";
    CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetScenarioName(), "bin\\story01.bin");
    EXPECT_EQ(m_driver.Folder().Count("ERR"), 0) << m_driver.Folder().Text();
}

} // namespace
