// The novel instructions' sound ports reach the real managers and the voice buffer.

#include "game/sound/NovelSoundPorts.h"
#include "engine/core/QZSingleton.h"
#include "game/app/GamePorts.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/VoiceBuffer.h"
#include "tests/game/sound/SoundManagerSupport.h"

#include <vector>

namespace {

namespace fake = qzxaudio2::fake;

using qztest::Config;
using qztest::kHalf;
using qztest::SubmittedLoopCounts;
using NovelSoundPorts = qztest::SoundManagerTest;

// 65536 in 16.16, so a track played at kFull gets the player's setting over its max-volume entry
// and no further reduction.
constexpr int kFull = CDefoMusicInfo::kFullVolume;

// The calls go through the port while most checks read the CBGMManager singleton, so the test
// holds only if both hand out the same two tracks.
TEST_F(NovelSoundPorts, TheMusicPortPlaysFadesAndSwapsTheTracks) {
    IBGMManagerPort& port = GetGameBGMManagerPort();
    CBGMManager* music = CQZSingleton<CBGMManager>::GetInstance();
    // Loaded into the other track, played there, then made the current one.
    ASSERT_TRUE(port.GetOtherTrack()->LoadFile("ramp2500.wav"));
    // A load that fails leaves the track as it was, so the name checked next is still the first
    // file's.
    EXPECT_FALSE(port.GetOtherTrack()->LoadFile("missing.ogg"));
    EXPECT_EQ(music->GetOtherTrack()->GetFileName(), "ramp2500.wav");
    IMusicInfoPort* track = port.GetTrack(1);
    track->SetVolumeIndices(CFG_VOLUME_BGM, kHalf);
    track->Play(3, 250, 100, kFull);
    CBGMInfo* played = music->GetOtherTrack();
    EXPECT_TRUE(played->IsPlaying());
    EXPECT_EQ(played->GetLoops(), 3);
    EXPECT_EQ(played->GetStartMs(), 250);
    EXPECT_EQ(played->GetLoopStartMs(), 100);
    // Music setting 80 over max-volume entry 50 at full volume: 80 / 50 = 1.6. The factor is not
    // capped at 1.
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 1.6f);
    port.SwapTracks();
    EXPECT_EQ(music->GetCurrentTrack(), played);
    // Index 0 means the current track, not a fixed one: after the swap it is the track that index
    // 1 named above, so this fade runs on played.
    port.GetTrack(0)->StartFade(2, 0);
    // Two updates use up the two frames, and a fade that ends at volume 0 also stops the track.
    music->Update();
    music->Update();
    EXPECT_FALSE(played->IsPlaying());
    // A fade in, then a stop.
    port.GetTrack(0)->Play(0, 0, 0, 0);
    port.GetTrack(0)->StartFade(4, kFull);
    EXPECT_EQ(played->GetFramesLeft(), 4);
    EXPECT_EQ(played->GetTarget(), static_cast<float>(kFull));
    port.GetTrack(0)->Stop();
    EXPECT_FALSE(played->IsPlaying());
}

TEST_F(NovelSoundPorts, TheLoopPortReachesSixteenSlots) {
    ILoopSEManagerPort& port = GetGameLoopSEManagerPort();
    // The slots are 0 to 15; an index outside them gives null, so a caller has to check before
    // using the slot.
    EXPECT_EQ(port.GetSlot(-1), nullptr);
    EXPECT_EQ(port.GetSlot(16), nullptr);
    ASSERT_NE(port.GetSlot(15), nullptr);
    ASSERT_TRUE(port.GetSlot(4)->LoadFile("ramp500.wav"));
    port.GetSlot(4)->SetVolumeIndices(CFG_VOLUME_SE, 0);
    port.GetSlot(4)->PlayDefault(kFull);
    CLoopSEInfo* slot = CQZSingleton<CLoopSEManager>::GetInstance()->GetSlot(4);
    EXPECT_TRUE(slot->IsPlaying());
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{XAUDIO2_LOOP_INFINITE}));
    // Effect setting 70 over max-volume entry 0, which is 100.
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.7f);
    port.GetSlot(4)->StartFade(3, 0);
    EXPECT_EQ(slot->GetFramesLeft(), 3);
    port.GetSlot(4)->Stop();
    EXPECT_FALSE(slot->IsPlaying());
    EXPECT_FALSE(fake::IsStarted(fake::LastSourceVoice()));
}

TEST_F(NovelSoundPorts, TheVoicePortPlaysTheLineAndStopsAnyVoiceItHolds) {
    CVoiceBuffer buffer;
    CDefoVoiceBufferPort port(buffer);
    ASSERT_TRUE(port.Load("ramp2000.wav"));
    // 2000 ms in frames of 16 ms.
    EXPECT_EQ(port.GetLengthFrames(), 125);
    port.Play(40, 100);
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{0}));
    // 60 / 200 for the setting over entry 2, times 40 / 100 for the line: 0.12.
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()),
              Config().GetVolume(CFG_VOLUME_VOICE, 2, 40, 100));
    // Nothing loaded any more, but the voice still sounds until stopped.
    EXPECT_FALSE(port.Load(""));
    EXPECT_EQ(port.GetLengthFrames(), 0);
    EXPECT_TRUE(fake::IsStarted(fake::LastSourceVoice()));
    port.Stop();
    EXPECT_FALSE(fake::IsStarted(fake::LastSourceVoice()));
}

} // namespace
