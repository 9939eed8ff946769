/*
 * Puts known settings in place before each sound test and reads back from the scripted engine's
 * call log what the test sent to the voices. SetUp ends by clearing that log, so the readings
 * start with the test's own calls. TearDown releases the singletons, so no manager, voice or
 * setting is carried over into the next test.
 */
#include "tests/game/sound/SoundManagerSupport.h"

#include "engine/core/QZSingleton.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"

namespace qztest {

namespace fake = qzxaudio2::fake;

std::vector<UINT32> SubmittedLoopCounts() {
    std::vector<UINT32> counts;
    for (const fake::Call& call : fake::CallsOf("Submit")) {
        counts.push_back(call.loopCount);
    }
    return counts;
}

std::vector<float> VolumesOf(int id) {
    std::vector<float> volumes;
    for (const fake::Call& call : fake::CallsOf("SetVolume")) {
        if (call.voice == id) {
            volumes.push_back(call.volume);
        }
    }
    return volumes;
}

CConfigDataManager& Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

void SoundManagerTest::SetUp() {
    // When this fails, gtest skips the test body, so no test runs without an engine.
    ASSERT_TRUE(m_sound.Started());
    Config().InitConfigValue(CFG_VOLUME_BGM, kMusicSetting);
    Config().InitConfigValue(CFG_VOLUME_SE, 70);
    Config().InitConfigValue(CFG_VOLUME_VOICE, 60);
    Config().InitConfigValue(USER_CFG_INDEX, 90);
    // Entries are numbered in the order they are added: 0 is 100, 1 is 50 (kHalf) and 2 is 200.
    for (float entry : {100.0f, 50.0f, 200.0f}) {
        Config().AddMaxVolume(entry);
    }
    fake::ClearCalls();
}

void SoundManagerTest::TearDown() {
    // gtest calls TearDown before it destroys the fixture's members, so the managers give up their
    // voices while m_sound is still there.
    CQZSingleton<CBGMManager>::Release();
    CQZSingleton<CLoopSEManager>::Release();
    CQZSingleton<CSEManager>::Release();
    CQZSingleton<CConfigDataManager>::Release();
}

} // namespace qztest
