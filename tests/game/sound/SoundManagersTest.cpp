// The music, loop-effect and effect managers and the voice buffer, on the scripted engine,
// with the player's settings in the config data.

#include "engine/core/QZSingleton.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/sound/SEManagerPort.h"
#include "game/sound/VoiceBuffer.h"
#include "tests/game/sound/SoundManagerSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fake = qzxaudio2::fake;

constexpr int kFull = CDefoMusicInfo::kFullVolume;

using qztest::Config;
using qztest::kHalf;
using qztest::SubmittedLoopCounts;
using qztest::VolumesOf;
using SoundManagers = qztest::SoundManagerTest;

// Plays the part of the game loop: one Update is one frame. The volume is read after each update,
// so element 0 is the result of the first step and not the volume the fade began with.
std::vector<float> FadeSteps(CDefoMusicInfo& info, int frames) {
    std::vector<float> steps;
    for (int i = 0; i < frames; ++i) {
        info.Update();
        steps.push_back(info.GetCurrent());
    }
    return steps;
}

// Each 16.16 volume as the voice gets it through the music setting and max-volume entry 1.
std::vector<float> MusicVolumes(std::initializer_list<std::uint32_t> volumes) {
    // The factors come from the config data instead of being written out, so they can be compared
    // as exact floats: 65536 gives 80 / 50 = 1.6 and 49152 three quarters of it, 1.2.
    std::vector<float> out;
    for (std::uint32_t v : volumes) {
        out.push_back(Config().GetVolume(CFG_VOLUME_BGM, kHalf, v, 0x10000));
    }
    return out;
}

TEST_F(SoundManagers, AFadeOutOverFourFramesEndsStopped) {
    CBGMInfo track;
    ASSERT_TRUE(track.LoadFile("ramp2500.wav"));
    // Loading the file is what creates the voice, so right after it the newest voice is this
    // track's.
    const int id = fake::LastSourceVoice();
    track.SetVolumeIndex(CFG_VOLUME_BGM);
    track.SetMaxVolumeIndex(kHalf);
    track.Play(0, 0, 0, kFull);
    track.StartFade(4, 0);
    // Each step weighs the volume so far by the frames left and the target by the frames done, so
    // the curve is not a straight line: 65536 × 3/4 = 49152, then × 2/4 = 24576, then × 1/4 =
    // 6144, then 0.
    EXPECT_EQ(FadeSteps(track, 4), (std::vector<float>{49152, 24576, 6144, 0}));
    // Play sends the first volume and each of the four updates one more, the closing 0 included.
    EXPECT_EQ(VolumesOf(id), MusicVolumes({65536, 49152, 24576, 6144, 0}));
    EXPECT_EQ(VolumesOf(id).front(), 1.6f);
    EXPECT_FALSE(track.IsPlaying());
    EXPECT_EQ(track.GetFramesLeft(), 0);
    EXPECT_EQ(track.GetStreamingVoice()->GetState(), QZXAudio2::StreamingSourceVoice::kStopped);
    // Stopped, it sets nothing more.
    track.Update();
    EXPECT_EQ(VolumesOf(id).size(), 5u);
}

TEST_F(SoundManagers, AFadeInOverTwoFramesKeepsPlaying) {
    CBGMInfo track;
    ASSERT_TRUE(track.LoadFile("quiet_loud.ogg"));
    const int id = fake::LastSourceVoice();
    track.SetVolumeIndex(CFG_VOLUME_BGM);
    track.SetMaxVolumeIndex(kHalf);
    // A track started at volume 0 counts as playing. Silence by itself does not stop it; a fade
    // that arrives at 0 does.
    track.Play(0, 0, 0, 0);
    track.FadeTo(2, kFull);
    // (1 × 0 + 1 × 65536) / 2 = 32768, then (0 × 32768 + 2 × 65536) / 2 = 65536. The third update
    // finds the fade over and leaves the volume alone.
    EXPECT_EQ(FadeSteps(track, 3), (std::vector<float>{32768, 65536, 65536}));
    // The last volume appears twice because a playing track sends its volume at every update, fade
    // or no fade.
    EXPECT_EQ(VolumesOf(id), MusicVolumes({0, 32768, 65536, 65536}));
    EXPECT_TRUE(track.IsPlaying());
}

TEST_F(SoundManagers, ASettingsChangeReachesTheVoiceAtTheNextUpdate) {
    CLoopSEInfo slot;
    ASSERT_TRUE(slot.LoadFile("ramp500.wav"));
    const int id = fake::LastSourceVoice();
    slot.SetVolumeIndex(USER_CFG_INDEX);
    slot.SetMaxVolumeIndex(0);
    slot.PlayDefault(0x8000);
    // Setting 90 over max-volume entry 100, times 0x8000 / 0x10000: 0.9 × 0.5 = 0.45.
    EXPECT_EQ(fake::VolumeOf(id), 0.45f);
    EXPECT_TRUE(slot.IsEnabled());
    Config().SetConfigValue(USER_CFG_INDEX, 20);
    // Changing the setting does not touch the voice; the old factor stays until the slot is
    // updated.
    EXPECT_EQ(fake::VolumeOf(id), 0.45f);
    slot.Update();
    EXPECT_EQ(fake::VolumeOf(id), Config().GetVolume(USER_CFG_INDEX, 0, 0x8000, 0x10000));
    // 20 / 100 × 0.5, with the slot's own volume still 0x8000.
    EXPECT_EQ(fake::VolumeOf(id), 0.1f);
    Config().SetConfigValue(USER_CFG_INDEX, 0);
    // IsEnabled reads the setting directly, so it turns false before the update that silences the
    // voice.
    EXPECT_FALSE(slot.IsEnabled());
    slot.Update();
    EXPECT_EQ(fake::VolumeOf(id), 0.0f);
    // A setting nobody made is not enabled, and silent.
    slot.SetVolumeIndex(99);
    EXPECT_FALSE(slot.IsEnabled());
    slot.Update();
    EXPECT_EQ(fake::VolumeOf(id), 0.0f);
}

TEST_F(SoundManagers, ANegativeVolumeIsSilenceNotAHugeFactor) {
    CBGMInfo track;
    ASSERT_TRUE(track.LoadFile("ramp2500.wav"));
    track.SetVolumeIndex(CFG_VOLUME_BGM);
    // Volumes are signed here but GetVolume works on unsigned ones. Taken as 32 unsigned bits, -1
    // would be 4294967295, about 65536 times full volume, so it has to become 0 on the way.
    track.Play(0, 0, 0, -1);
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.0f);
    EXPECT_TRUE(track.IsPlaying());
}

TEST_F(SoundManagers, PlayDuringAFadeCancelsIt) {
    CLoopSEInfo slot;
    ASSERT_TRUE(slot.LoadFile("ramp500.wav"));
    slot.PlayDefault(kFull);
    slot.StartFade(10, 0);
    slot.Update();
    EXPECT_EQ(slot.GetFramesLeft(), 9);
    // Play drops the nine frames that are left. If they stayed, the updates below would pull 30000
    // down towards 0 and the fade would end by stopping the slot.
    slot.Play(0, 0, 0, 30000);
    EXPECT_EQ(slot.GetFramesLeft(), 0);
    EXPECT_EQ(FadeSteps(slot, 2), (std::vector<float>{30000, 30000}));
    EXPECT_TRUE(slot.IsPlaying());
}

TEST_F(SoundManagers, FadesOfNoFramesOrFewerStartNothing) {
    for (int frames : {0, -3}) {
        CBGMInfo track;
        ASSERT_TRUE(track.LoadFile("ramp2500.wav"));
        track.Play(0, 0, 0, 40000);
        // With no frames to run, the target is stored but not approached: the volume stays at
        // 40000, and the track is not stopped although the target is 0.
        track.StartFade(frames, 0);
        EXPECT_EQ(track.GetFramesLeft(), 0) << frames;
        EXPECT_EQ(track.GetTarget(), 0.0f) << frames;
        EXPECT_EQ(FadeSteps(track, 3), (std::vector<float>{40000, 40000, 40000})) << frames;
        EXPECT_TRUE(track.IsPlaying()) << frames;
    }
}

TEST_F(SoundManagers, ALoopEffectPlayedByDefaultRepeatsUntilStopped) {
    CLoopSEManager loops;
    ASSERT_TRUE(loops.LoadFile(3, "ramp500.wav"));
    CLoopSEInfo* slot = loops.GetSlot(3);
    ASSERT_NE(slot, nullptr);
    slot->PlayDefault(kFull);
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{XAUDIO2_LOOP_INFINITE}));
    int id = fake::LastSourceVoice();
    // Lets the engine run on. A buffer submitted without repeats would be used up in time; this
    // one must still be queued.
    fake::Pump(20);
    EXPECT_EQ(fake::StateOf(id).BuffersQueued, 1u);
    loops.StopAll();
    EXPECT_FALSE(slot->IsPlaying());
    EXPECT_FALSE(fake::IsStarted(id));
    EXPECT_EQ(loops.GetSlot(-1), nullptr);
    EXPECT_EQ(loops.GetSlot(16), nullptr);
    // Loading into a slot that does not exist reports failure, in line with the null that GetSlot
    // gives for the same index.
    EXPECT_FALSE(loops.LoadFile(16, "ramp500.wav"));
}

TEST_F(SoundManagers, AFileThatDoesNotLoadKeepsTheVoiceBefore) {
    CBGMInfo track;
    ASSERT_TRUE(track.LoadFile("ramp2500.wav"));
    // The handle tells one voice from the next even when the file name is the same, so an equal
    // handle shows that the failed load neither replaced nor rebuilt the voice.
    auto trackHandle = track.GetHandle();
    EXPECT_FALSE(track.LoadFile("missing.ogg"));
    EXPECT_EQ(track.GetHandle(), trackHandle);
    EXPECT_EQ(track.GetFileName(), "ramp2500.wav");

    CLoopSEInfo slot;
    ASSERT_TRUE(slot.LoadFile("ramp500.wav"));
    auto slotHandle = slot.GetHandle();
    // This file exists, unlike the missing one above, but holds no data to play. Both kinds of
    // failure leave voice and name alone.
    EXPECT_FALSE(slot.LoadFile("bad_no_data.wav"));
    EXPECT_EQ(slot.GetHandle(), slotHandle);
    EXPECT_EQ(slot.GetFileName(), "ramp500.wav");

    // A successful load replaces the voice.
    ASSERT_TRUE(slot.LoadFile("ramp500.wav"));
    EXPECT_NE(slot.GetHandle(), slotHandle);
    // The replaced voice is gone from the voice manager, so an old handle looks up to null instead
    // of reaching the new voice.
    EXPECT_EQ(QZXAudio2::g_SourceVoiceManager.Get(slotHandle), nullptr);
    slot.Clear();
    EXPECT_EQ(slot.GetVoice(), nullptr);
    EXPECT_EQ(slot.GetFileName(), "");
}

TEST_F(SoundManagers, TracksWithoutAVoice) {
    CBGMInfo track;
    // Without a voice Play changes nothing: the track does not count as playing, the volume asked
    // for is not taken over, and the engine gets no call.
    track.Play(0, 0, 0, kFull);
    EXPECT_FALSE(track.IsPlaying());
    EXPECT_EQ(track.GetCurrent(), 0.0f);
    CLoopSEInfo slot;
    slot.Play(0, 0, 0, kFull);
    EXPECT_FALSE(slot.IsPlaying());
    EXPECT_TRUE(fake::Calls().empty());
}

// What a saved game restores: the state before, and the one Resume leaves.
TEST_F(SoundManagers, ResumeAfterALoad) {
    const struct {
        const char* what;
        // Brings the track into the state under test through the ordinary calls, as if it had just
        // been read from a save.
        std::function<void(CDefoMusicInfo&)> before;
        bool playing;
        float current;
        int loops;
    } cases[] = {
        {"stopped",
         [](CDefoMusicInfo& m) {
             // Resume leaves a stopped track alone, so the 20000 it was played at is still there
             // afterwards.
             m.Play(2, 0, 0, 20000);
             m.Stop();
         },
         false, 20000, 2},
        {"playing without a fade: full volume, not the saved one",
         [](CDefoMusicInfo& m) { m.Play(2, 500, 100, 20000); }, true, kFull, 2},
        {"fading in: at the target at once",
         [](CDefoMusicInfo& m) {
             m.Play(3, 0, 0, 0);
             m.StartFade(10, 40000);
             m.Update();
         },
         true, 40000, 3},
        {"fading out: stopped",
         [](CDefoMusicInfo& m) {
             // The fade's target decides: with 0 as target the track ends stopped at volume 0,
             // although it was still sounding when Resume was called.
             m.Play(0, 0, 0, kFull);
             m.StartFade(10, 0);
             m.Update();
         },
         false, 0, 0},
    };
    for (const auto& c : cases) {
        CBGMInfo track;
        ASSERT_TRUE(track.LoadFile("ramp2500.wav"));
        c.before(track);
        // Whatever the case, no fade is left running afterwards: it is either carried to its end
        // at once or was not there.
        track.Resume();
        EXPECT_EQ(track.IsPlaying(), c.playing) << c.what;
        EXPECT_EQ(track.GetCurrent(), c.current) << c.what;
        EXPECT_EQ(track.GetFramesLeft(), 0) << c.what;
        EXPECT_EQ(track.GetLoops(), c.loops) << c.what;
        // The track's own flag and the streaming voice have to agree, so the voice's state is
        // checked against the same expectation.
        int state = track.GetStreamingVoice()->GetState();
        EXPECT_EQ(state == QZXAudio2::StreamingSourceVoice::kPlaying, c.playing) << c.what;
    }
}

TEST_F(SoundManagers, MusicHasACurrentAndAnOtherTrack) {
    CBGMManager music;
    EXPECT_EQ(music.GetCurrentIndex(), 0u);
    CBGMInfo* first = music.GetCurrentTrack();
    CBGMInfo* second = music.GetOtherTrack();
    EXPECT_NE(first, second);
    // The index counts from the current track: 0 is the current one and 1 the other.
    EXPECT_EQ(music.GetTrack(0), first);
    EXPECT_EQ(music.GetTrack(1), second);
    // An index outside 0 and 1 still gives a track, here the other one. The loop slots differ:
    // they answer such an index with null.
    EXPECT_EQ(music.GetTrack(-1), second);
    // Only the roles change. The two track objects stay where they are, so pointers taken earlier
    // remain good.
    music.SwapTracks();
    EXPECT_EQ(music.GetCurrentIndex(), 1u);
    EXPECT_EQ(music.GetCurrentTrack(), second);
    EXPECT_EQ(music.GetOtherTrack(), first);
    ASSERT_TRUE(first->LoadFile("ramp2500.wav"));
    ASSERT_TRUE(second->LoadFile("quiet_loud.ogg"));
    // A cross-fade: the track that is no longer current fades out while the current one fades in.
    first->Play(0, 0, 0, kFull);
    first->StartFade(2, 0);
    second->Play(0, 0, 0, 0);
    second->StartFade(2, kFull);
    // One manager update moves both tracks on by a frame, so two updates finish both fades.
    music.Update();
    music.Update();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(second->GetCurrent(), static_cast<float>(kFull));
    music.StopAll();
    EXPECT_FALSE(second->IsPlaying());
}

TEST_F(SoundManagers, EffectRequestsOfAFramePlayOncePerChannel) {
    CSEManager effects;
    effects.Alloc(64);
    EXPECT_EQ(effects.GetChannelCount(), 64u);
    fake::ClearCalls();
    effects.Play(3, "ramp500.wav", CFG_VOLUME_SE, 1);
    // Same channel in the same frame: the count goes up to 2, while the volume indices of the
    // second request replace those of the first.
    effects.Play(3, "ramp500.wav", USER_CFG_INDEX, 2);
    // Each request loads the file again.
    EXPECT_EQ(fake::CallsOf("CreateSourceVoice").size(), 2u);
    // The second load took the place of the first one's voice, so a channel holds one voice at
    // most.
    EXPECT_EQ(fake::LiveSourceVoices(), 1);
    CSEInfo* channel = effects.GetChannel(3);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetPending(), 2);
    EXPECT_EQ(channel->GetVolumeIndex(), static_cast<std::uint32_t>(USER_CFG_INDEX));
    EXPECT_EQ(channel->GetMaxVolumeIndex(), 2u);
    effects.Update();
    // Two requests pending, yet one submission. Update asks whether anything is pending, not how
    // much, so an effect asked for twice in a frame is not played twice.
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{0}));
    // The second request's volume: setting 90 over max volume 200.
    EXPECT_EQ(VolumesOf(fake::LastSourceVoice()), (std::vector<float>{0.45f}));
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), Config().GetVolume(USER_CFG_INDEX, 2, 1, 1));
    // The next frame starts with nothing pending.
    effects.ClearPending();
    effects.Update();
    EXPECT_EQ(SubmittedLoopCounts().size(), 1u);
    // Channel 64 and beyond are not there.
    effects.Play(64, "ramp500.wav", CFG_VOLUME_SE, 0);
    effects.LoadBuffer(64, "ramp500.wav");
    effects.PlayBuffer(64, CFG_VOLUME_SE, 0);
    effects.Stop(64);
    EXPECT_EQ(fake::CallsOf("CreateSourceVoice").size(), 2u);
    EXPECT_EQ(effects.GetChannel(64), nullptr);
}

TEST_F(SoundManagers, AnEffectWhoseSettingIsZeroIsDropped) {
    CSEManager effects;
    effects.Alloc(4);
    Config().SetConfigValue(CFG_VOLUME_SE, 0);
    // The request is dropped but the file is still loaded into channel 0, which is why PlayBuffer
    // further down works without a LoadBuffer.
    effects.Play(0, "ramp500.wav", CFG_VOLUME_SE, 0);
    // A setting nobody made counts as 0 too.
    effects.Play(1, "ramp500.wav", 99, 0);
    effects.Update();
    EXPECT_TRUE(fake::CallsOf("Submit").empty());
    EXPECT_TRUE(fake::CallsOf("SetVolume").empty());
    // Dropped, not kept for later: the setting back on plays nothing until asked again.
    Config().SetConfigValue(CFG_VOLUME_SE, 70);
    effects.ClearPending();
    effects.Update();
    EXPECT_TRUE(fake::CallsOf("Submit").empty());
    effects.PlayBuffer(0, CFG_VOLUME_SE, 0);
    effects.Update();
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{0}));
    // 70 over max-volume entry 0, which is 100.
    EXPECT_EQ(fake::CallsOf("SetVolume").back().volume, 0.7f);
}

TEST_F(SoundManagers, ABufferLoadedOnceIsPlayedOnRequest) {
    CSEManager effects;
    effects.Alloc(4);
    effects.LoadBuffer(2, "ramp500.wav");
    // Loading alone leaves nothing pending, so this update submits nothing.
    effects.Update();
    EXPECT_TRUE(fake::CallsOf("Submit").empty());
    effects.PlayBuffer(2, CFG_VOLUME_SE, 0);
    effects.PlayBuffer(2, CFG_VOLUME_SE, 0);
    // Both requests above fall into this frame and make one submission; the request after
    // ClearPending makes the second. The voice from LoadBuffer serves for both.
    effects.Update();
    effects.ClearPending();
    effects.PlayBuffer(2, CFG_VOLUME_SE, 0);
    effects.Update();
    EXPECT_EQ(fake::CallsOf("CreateSourceVoice").size(), 1u);
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{0, 0}));
    // A file that does not load leaves the channel's voice; a later play uses it.
    effects.Play(2, "missing.wav", CFG_VOLUME_SE, 0);
    EXPECT_EQ(effects.GetChannel(2)->GetFileName(), "ramp500.wav");
    effects.Update();
    // The request counts although its file failed to load, so the channel plays the sound it still
    // has.
    EXPECT_EQ(SubmittedLoopCounts().size(), 3u);
    effects.StopAll();
    EXPECT_FALSE(fake::IsStarted(fake::LastSourceVoice()));
    // Alloc rebuilds the channels empty, their voices gone.
    effects.Alloc(2);
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    EXPECT_EQ(effects.GetChannel(1)->GetFileName(), "");
}

TEST_F(SoundManagers, TheEffectPortReachesTheChannels) {
    // The port has no manager of its own to be given, so the test must allocate the channels on
    // the singleton. TearDown releases it again.
    CSEManager* effects = CQZSingleton<CSEManager>::GetInstance();
    ASSERT_NE(effects, nullptr);
    effects->Alloc(4);
    CDefoSEManagerPort port;
    port.Play(1, "ramp500.wav", CFG_VOLUME_SE, 2);
    EXPECT_EQ(effects->GetChannel(1)->GetPending(), 1);
    EXPECT_EQ(effects->GetChannel(1)->GetVolumeIndex(), static_cast<std::uint32_t>(CFG_VOLUME_SE));
    port.LoadBuffer(2, "ramp500.wav");
    EXPECT_EQ(effects->GetChannel(2)->GetFileName(), "ramp500.wav");
    port.PlayBuffer(2, USER_CFG_INDEX, 1);
    EXPECT_EQ(effects->GetChannel(2)->GetPending(), 1);
    effects->Update();
    // One request on each of two channels gives two submissions; requests are merged within a
    // channel, not across channels.
    EXPECT_EQ(fake::CallsOf("Submit").size(), 2u);
    port.Stop(1);
    EXPECT_FALSE(effects->GetChannel(1)->GetVoice()->GetState() ==
                 QZXAudio2::SourceVoice::kPlaying);
    port.StopAll();
    EXPECT_FALSE(effects->GetChannel(2)->GetVoice()->GetState() ==
                 QZXAudio2::SourceVoice::kPlaying);
}

TEST_F(SoundManagers, TheVoiceBufferKeepsTheLineItHas) {
    // Held by pointer so that the test can destroy the buffer before it ends and count the voices
    // left.
    auto buffer = std::make_unique<CVoiceBuffer>();
    EXPECT_TRUE(buffer->Load("ramp500.wav"));
    EXPECT_TRUE(buffer->IsLoaded());
    // 500 ms in frames of 16 ms.
    EXPECT_EQ(buffer->GetLengthFrames(), 31);
    // Asking for the file already loaded succeeds without touching the engine, so there is still
    // one voice created. A music track or loop slot would build a new voice here.
    EXPECT_TRUE(buffer->Load("ramp500.wav"));
    EXPECT_EQ(fake::CallsOf("CreateSourceVoice").size(), 1u);
    // The character's volume 40 of 100 on the voice setting 60 over max-volume entry 2 (200).
    buffer->Play(40, 100);
    EXPECT_EQ(SubmittedLoopCounts(), (std::vector<UINT32>{0}));
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()),
              Config().GetVolume(CFG_VOLUME_VOICE, 2, 40, 100));
    EXPECT_FLOAT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.12f);
    // With a denominator of 1 only the setting counts; a negative numerator is silence.
    buffer->Play(40, 1);
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.3f);
    buffer->Play(-40, 100);
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.0f);
    buffer->Stop();
    EXPECT_EQ(buffer->GetVoice()->GetState(), QZXAudio2::SourceVoice::kStopped);

    // Another line reuses the voice.
    EXPECT_TRUE(buffer->Load("ramp2000.wav"));
    // 2000 / 16 = 125 exactly, while the 500 ms above give 31.25 and are cut to 31.
    EXPECT_EQ(buffer->GetLengthFrames(), 125);
    EXPECT_EQ(QZXAudio2::g_SourceVoiceManager.GetLiveCount(), 1u);

    EXPECT_FALSE(buffer->Load(""));
    EXPECT_FALSE(buffer->IsLoaded());
    EXPECT_EQ(buffer->GetLengthFrames(), 0);
    EXPECT_EQ(buffer->GetFileName(), "");
    buffer->Play(1, 1);
    // The three submissions are the three plays above; playing with nothing loaded adds none.
    EXPECT_EQ(SubmittedLoopCounts().size(), 3u);

    // A failed load empties the buffer instead of keeping the line before, the reverse of what
    // tracks, slots and effect channels do.
    EXPECT_FALSE(buffer->Load("missing.wav"));
    EXPECT_FALSE(buffer->IsLoaded());
    EXPECT_EQ(buffer->GetFileName(), "");
    // The same file again after a failure is loaded anew.
    EXPECT_TRUE(buffer->Load("ramp500.wav"));
    // Destroying the buffer releases its voice.
    buffer.reset();
    EXPECT_EQ(QZXAudio2::g_SourceVoiceManager.GetLiveCount(), 0u);
}

} // namespace
