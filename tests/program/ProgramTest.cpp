/*
 * Checks what a CProgram installs globally while it lives and that its destructor takes it back,
 * and what the program's scene factory does with a movie. Inner scopes end the program early so
 * that the state after it can be tested. The log is checked as text in a scoped game folder.
 */
#include "program/Program.h"

#include "engine/core/QZSingleton.h"
#include "game/app/SystemInfoPort.h"
#include "platform/gdi/Backend.h"
#include "tests/game/novel/NovelTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Program, InstallsItsPortsForItsLifeAndTakesThemBack) {
    qztest::ReleaseNovelSingletons();
    {
        CProgram program;
        EXPECT_NE(GetSystemInfoPort(), nullptr);
        EXPECT_NE(program.Wiring().sceneFactory, nullptr);
        // The novel system is built with the program's members.
        CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
        ASSERT_NE(system, nullptr);
        EXPECT_NE(system->GetVoiceBufferPort(), nullptr);
        // Released here, while the program whose members it was built with is still alive.
        CQZSingleton<CNovelSystem>::Release();
    }
    EXPECT_EQ(GetSystemInfoPort(), nullptr);
    {
        CNovelSystem bare;
        EXPECT_EQ(bare.GetVoiceBufferPort(), nullptr);
    }
    qztest::ReleaseNovelSingletons();
}

TEST(Program, SendsTheFontLayersLinesToTheLog) {
    qztest::ScopedGameFolder folder;
    {
        CProgram program;
        qzgdi::Log("a font line %d", 1);
    }
    // SetLogSink returns the sink it replaces, so an empty one shows that the program had already
    // removed its own.
    qzgdi::LogSink caught = qzgdi::SetLogSink(nullptr);
    EXPECT_FALSE(caught);
    EXPECT_EQ(folder.Text(), "a font line 1\n");
}

TEST(ProgramScenes, AMovieIsOneLogLineAndNoScene) {
    qztest::ScopedGameFolder folder;
    CProgramSceneFactory scenes;
    EXPECT_EQ(scenes.MakeMovieScene("movie\\op.mpg"), nullptr);
    EXPECT_EQ(folder.Text(), "No movie scene in this build: [movie\\op.mpg] not played\n");
}

} // namespace
