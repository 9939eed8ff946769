#include "program/NovelMemberFactory.h"
#include "engine/core/QZSingleton.h"
#include "game/app/GamePorts.h"
#include "tests/game/novel/NovelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ProgramNovelMembers : public testing::Test {
protected:
    ProgramNovelMembers() { qztest::ReleaseNovelSingletons(); }
    ~ProgramNovelMembers() override { qztest::ReleaseNovelSingletons(); }

    qztest::ScopedGameFolder m_folder;
};

TEST_F(ProgramNovelMembers, TheMachineGetsTheGamePortsAndTheVoiceItsBuffer) {
    CDefoNovelMemberFactory factory;
    CNovelSystem system(factory);
    const CVCPUNovel& cpu = system.GetVCPU();
    EXPECT_NE(cpu.GetAppPort(), nullptr);
    EXPECT_EQ(cpu.GetBGMManagerPort(), &GetGameBGMManagerPort());
    EXPECT_EQ(cpu.GetLoopSEManagerPort(), &GetGameLoopSEManagerPort());
    ASSERT_NE(system.GetVoiceBufferPort(), nullptr);
    EXPECT_FALSE(system.GetVoiceBufferPort()->Load(""));
    EXPECT_FALSE(system.GetVoiceBuffer().IsLoaded());
    // The presentation members are not built.
    EXPECT_EQ(system.GetRendererManager(), nullptr);
    EXPECT_EQ(system.GetTextBuffers(), nullptr);
    EXPECT_EQ(system.GetChoices(), nullptr);
}

TEST_F(ProgramNovelMembers, TheSingletonTakesTheInstalledFactory) {
    CDefoNovelMemberFactory factory;
    CNovelSystem::SetMemberFactory(&factory);
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetVoiceBufferPort(), nullptr);
    CQZSingleton<CNovelSystem>::Release();
    CNovelSystem::SetMemberFactory(nullptr);
    CNovelSystem bare;
    EXPECT_EQ(bare.GetVoiceBufferPort(), nullptr);
    EXPECT_EQ(bare.GetVCPU().GetAppPort(), nullptr);
}

} // namespace
