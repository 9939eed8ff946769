// The ports the program hands its virtual CPUs reach the real components.

#include "game/app/GamePorts.h"
#include "engine/core/QZSingleton.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/vm/BaseAppVCPU.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fake = qzxaudio2::fake;

// The managers go with the test, however it ends: a registered effect manager would take its
// place in every later save.
struct ReleaseManagers {
    ~ReleaseManagers() {
        CQZSingleton<CSEManager>::Release();
        CQZSingleton<CConfigDataManager>::Release();
    }
};

TEST(GamePorts, TheEffectInstructionsPlayOnTheEffectChannels) {
    qztest::ScopedWorkingDir dir(qztest::SoundFixtureDir());
    ReleaseManagers managers;
    qztest::ScopedFakeSound sound;
    ASSERT_TRUE(sound.Started());
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    config->InitConfigValue(CFG_VOLUME_SE, 70);
    config->AddMaxVolume(100.0f);
    CSEManager* effects = CQZSingleton<CSEManager>::GetInstance();
    effects->Alloc(8);
    fake::ClearCalls();

    CBaseAppVCPU cpu;
    InstallGamePorts(cpu);
    cpu.SetCode(qztest::Code(qztest::Assemble(R"(
        se_play 2, "ramp500.wav", 1, 0
        se_load 5, "ramp2000.wav"
        se_playbuf 5, 1, 0
        yield 3
    )")));
    cpu.Jump(0);
    EXPECT_EQ(cpu.Run(), 3);
    EXPECT_EQ(effects->GetChannel(2)->GetFileName(), "ramp500.wav");
    EXPECT_EQ(effects->GetChannel(5)->GetPending(), 1);
    // The end of the frame plays both, at the effect setting.
    effects->Update();
    ASSERT_EQ(fake::CallsOf("Submit").size(), 2u);
    EXPECT_EQ(fake::CallsOf("SetVolume").back().volume, 0.7f);

    cpu.SetCode(qztest::Code(qztest::Assemble("se_stopall\nyield 1\n")));
    cpu.Jump(0);
    EXPECT_EQ(cpu.Run(), 1);
    EXPECT_FALSE(fake::IsStarted(fake::LastSourceVoice()));
}

} // namespace
