// The "BGM", "LoopSE" and "SE" records: their bytes, what a load brings back and what a
// malformed record does.

#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "tests/game/sound/SoundManagerSupport.h"
#include "tools/save/PayloadBuilder.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fake = qzxaudio2::fake;

using qztest::Config;
using qztest::kHalf;
using Bytes = std::vector<unsigned char>;
using SoundRecords = qztest::SoundManagerTest;

constexpr int kFull = CDefoMusicInfo::kFullVolume;

// A track or slot as written; the defaults are an idle one.
using TrackFields = CDefoMusicInfo::Fields;

// Writes a record's bytes by hand, one field after another, so that Save is checked against a
// layout stated here and not against its own output.
class Record : public qztools::PayloadBuilder {
public:
    // The builder's own, returning the record so that Track can follow.
    Record& U32(std::uint32_t v) {
        PayloadBuilder::U32(v);
        return *this;
    }
    Record& Str(const std::string& text) {
        PayloadBuilder::Str(text);
        return *this;
    }
    Record& Drop(std::size_t n) {
        PayloadBuilder::Drop(n);
        return *this;
    }
    Record& Track(const TrackFields& t, const std::string& name = "") {
        // This order is the file format: twelve fields of 4 bytes each, then the name with its
        // closing 0. A field added or moved in the saved record has to change here as well.
        I32(t.loops).I32(t.startMs).I32(t.loopStartMs).I32(t.playing);
        F32(t.fadeTotal).F32(t.fadeStep).F32(t.fadeDirection).I32(t.framesLeft);
        F32(t.current).F32(t.target).I32(t.volumeIndex).I32(t.maxVolumeIndex);
        return Str(name);
    }
};

// Copies the bytes out, since the stream that holds them ends with this function.
Bytes Saved(ISavedObject<_tagSaveData>& object) {
    SaveDataLoader3::save_ostream out;
    object.Save(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Runs Load alone. The after-load pass is a separate AfterLoad call, so a test can look at the
// state between the two.
void LoadFrom(ISavedObject<_tagSaveData>& object, const Bytes& bytes) {
    SaveDataLoader3::save_istream in;
    in.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    object.Load(in, 0);
}

TEST_F(SoundRecords, TheManagersRegisterUnderTheirKeys) {
    auto& registry = CSavedObjectRegistry<_tagSaveData>::Get();
    {
        CBGMManager music;
        CLoopSEManager loops;
        CSEManager effects;
        // Constructing a manager is enough to register it, and the checks after the block show
        // that destroying it takes the entry out again, so the registry keeps no pointer to a dead
        // manager.
        EXPECT_EQ(registry.Find(CSaveDataKey("BGM", 0)), &music);
        EXPECT_EQ(registry.Find(CSaveDataKey("LoopSE", 0)), &loops);
        EXPECT_EQ(registry.Find(CSaveDataKey("SE", 0)), &effects);
    }
    EXPECT_EQ(registry.Find(CSaveDataKey("BGM", 0)), nullptr);
    EXPECT_EQ(registry.Find(CSaveDataKey("LoopSE", 0)), nullptr);
    EXPECT_EQ(registry.Find(CSaveDataKey("SE", 0)), nullptr);
}

TEST_F(SoundRecords, AMusicRecordRoundTripsByteForByte) {
    CBGMManager music;
    // Makes track 1 the current one, so that the saved index is not simply the default 0.
    music.SwapTracks();
    // Index 0 is the current track, so after the swap this is the one written second in the
    // record.
    CBGMInfo* track = music.GetTrack(0);
    ASSERT_TRUE(track->LoadFile("quiet_loud.ogg"));
    track->SetVolumeIndex(CFG_VOLUME_BGM);
    track->SetMaxVolumeIndex(kHalf);
    track->Play(2, 500, 100, 20000);
    track->StartFade(10, 40000);
    // One update puts the fade in the middle: one step done, nine frames left.
    music.Update();

    TrackFields fading;
    fading.loops = 2;
    fading.startMs = 500;
    fading.loopStartMs = 100;
    fading.playing = 1;
    fading.fadeTotal = 10;
    fading.fadeStep = 1;
    fading.framesLeft = 9;
    fading.current = 22000; // (9 × 20000 + 1 × 40000) / 10
    fading.target = 40000;
    fading.volumeIndex = CFG_VOLUME_BGM;
    fading.maxVolumeIndex = kHalf;
    // The record keeps the tracks in their fixed order with the current index in front, so the
    // idle track comes first although it is not the current one.
    const Bytes expected = Record().U32(1).Track({}).Track(fading, "quiet_loud.ogg").Get();
    // A track is 48 bytes of fields, then its name and a 0 byte.
    ASSERT_EQ(expected.size(), 4u + (48 + 1) + (48 + 14 + 1));
    const Bytes bytes = Saved(music);
    EXPECT_EQ(bytes, expected);

    CBGMManager loaded;
    fake::ClearCalls();
    LoadFrom(loaded, bytes);
    // Saving between Load and AfterLoad must give the same bytes: loading takes the fields over as
    // they are, the unfinished fade included.
    EXPECT_EQ(Saved(loaded), bytes);
    EXPECT_EQ(loaded.GetCurrentIndex(), 1u);
    // Counted from the restored current index, this is the idle track, whose saved name is empty.
    EXPECT_EQ(loaded.GetTrack(1)->GetVoice(), nullptr);
    // The file is loaded again, but nothing plays before the after-load pass.
    ASSERT_NE(loaded.GetTrack(0)->GetStreamingVoice(), nullptr);
    EXPECT_EQ(fake::CallsOf("CreateSourceVoice").size(), 1u);
    EXPECT_TRUE(fake::CallsOf("Start").empty());
    loaded.AfterLoad();
    // The fade completes at once.
    CBGMInfo* resumed = loaded.GetTrack(0);
    EXPECT_TRUE(resumed->IsPlaying());
    EXPECT_EQ(resumed->GetFramesLeft(), 0);
    EXPECT_EQ(resumed->GetCurrent(), 40000.0f);
    // 40000 / 65536 of 80 / 50, about 0.977. The volume indices must come back too, or the factor
    // would be a different one.
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()),
              Config().GetVolume(CFG_VOLUME_BGM, kHalf, 40000, 0x10000));
    EXPECT_EQ(resumed->GetStreamingVoice()->GetState(), QZXAudio2::StreamingSourceVoice::kPlaying);
}

TEST_F(SoundRecords, ALoopRecordRoundTripsByteForByte) {
    CLoopSEManager loops;
    CLoopSEInfo* slot = loops.GetSlot(5);
    ASSERT_TRUE(slot->LoadFile("ramp500.wav"));
    slot->SetVolumeIndex(USER_CFG_INDEX);
    slot->PlayDefault(0x8000);

    // PlayDefault leaves the loop and start fields at their defaults, so an idle slot and this one
    // differ in just four things: the flag, the volume, the volume index and the name.
    TrackFields playing;
    playing.playing = 1;
    playing.current = 0x8000;
    playing.volumeIndex = USER_CFG_INDEX;
    Record expected;
    expected.U32(16);
    // All sixteen slots are written, idle ones too, so a slot is found by its position and needs
    // no index in the record.
    for (int i = 0; i < 16; ++i) {
        expected.Track(i == 5 ? playing : TrackFields{}, i == 5 ? "ramp500.wav" : "");
    }
    // The count, sixteen slots of 48 + 1 bytes, and the 11 letters of the one file name.
    ASSERT_EQ(expected.Get().size(), 4u + 16 * 49 + 11);
    const Bytes bytes = Saved(loops);
    EXPECT_EQ(bytes, expected.Get());

    CLoopSEManager loaded;
    LoadFrom(loaded, bytes);
    EXPECT_EQ(Saved(loaded), bytes);
    loaded.AfterLoad();
    // Playing without a fade: at full volume, not the saved one.
    EXPECT_TRUE(loaded.GetSlot(5)->IsPlaying());
    EXPECT_EQ(loaded.GetSlot(5)->GetCurrent(), static_cast<float>(kFull));
    // Setting 90 over max-volume entry 0, which is 100. At the saved volume 0x8000 it would be
    // 0.45.
    EXPECT_EQ(fake::VolumeOf(fake::LastSourceVoice()), 0.9f);
    EXPECT_FALSE(loaded.GetSlot(4)->IsPlaying());
}

TEST_F(SoundRecords, AnEffectRecordRoundTripsByteForByte) {
    CSEManager effects;
    effects.Alloc(3);
    effects.LoadBuffer(1, "ramp500.wav");
    // Leaves a request pending at the time of saving; the record below has no field for it.
    effects.PlayBuffer(1, CFG_VOLUME_SE, 2);
    // Each channel is its name with a closing 0, then the volume index and the max-volume index.
    const Bytes expected = Record()
                               .U32(3)
                               .Str("")
                               .U32(0)
                               .U32(0)
                               .Str("ramp500.wav")
                               .U32(1)
                               .U32(2)
                               .Str("")
                               .U32(0)
                               .U32(0)
                               .Get();
    const Bytes bytes = Saved(effects);
    EXPECT_EQ(bytes, expected);

    CSEManager loaded;
    // Starts with more channels than the record has, to show that a load takes on the saved count
    // and drops the rest.
    loaded.Alloc(64);
    fake::ClearCalls();
    LoadFrom(loaded, bytes);
    EXPECT_EQ(loaded.GetChannelCount(), 3u);
    EXPECT_EQ(Saved(loaded), bytes);
    ASSERT_NE(loaded.GetChannel(1)->GetVoice(), nullptr);
    // The sound is loaded again but the request is not brought back, so an effect caught by the
    // save does not go off after loading.
    EXPECT_EQ(loaded.GetChannel(1)->GetPending(), 0);
    loaded.AfterLoad();
    loaded.Update();
    EXPECT_TRUE(fake::CallsOf("Submit").empty());
}

TEST_F(SoundRecords, ASavedNameThatIsEmptyOrGoneLeavesNoVoice) {
    CBGMManager music;
    ASSERT_TRUE(music.GetTrack(0)->LoadFile("ramp2500.wav"));
    ASSERT_TRUE(music.GetTrack(1)->LoadFile("quiet_loud.ogg"));
    music.GetTrack(0)->Play(0, 0, 0, kFull);
    CLoopSEManager loops;
    ASSERT_TRUE(loops.GetSlot(0)->LoadFile("ramp500.wav"));
    loops.GetSlot(0)->PlayDefault(kFull);
    // Three live voices to start with, so that the 0 after the loads shows them released and not
    // merely never made.
    ASSERT_EQ(fake::LiveSourceVoices(), 3);

    // Marked as playing but with nothing to play, a combination the load has to accept.
    TrackFields noName;
    noName.playing = 1;
    LoadFrom(music, Record().U32(0).Track(noName).Track(noName, "no_longer_there.ogg").Get());
    Record slots;
    slots.U32(16).Track(noName);
    for (int i = 1; i < 16; ++i) {
        slots.Track({});
    }
    LoadFrom(loops, slots.Get());
    EXPECT_EQ(fake::LiveSourceVoices(), 0);
    for (CDefoMusicInfo* info : {static_cast<CDefoMusicInfo*>(music.GetTrack(0)),
                                 static_cast<CDefoMusicInfo*>(music.GetTrack(1)),
                                 static_cast<CDefoMusicInfo*>(loops.GetSlot(0))}) {
        // A file that cannot be loaded ends like an empty name: the old voice goes and the saved
        // name is not kept. This differs from LoadFile, where a failure keeps the voice before.
        EXPECT_EQ(info->GetVoice(), nullptr);
        EXPECT_EQ(info->GetFileName(), "");
    }
    fake::ClearCalls();
    // The records said playing, but without a voice the after-load pass starts nothing and calls
    // the engine for nothing.
    music.AfterLoad();
    loops.AfterLoad();
    EXPECT_FALSE(music.GetTrack(0)->IsPlaying());
    EXPECT_FALSE(music.GetTrack(1)->IsPlaying());
    EXPECT_TRUE(fake::Calls().empty());
}

// Comparisons with NaN are false, so a check written only as "too small or too large" would let it
// through.
float NaN() {
    return std::numeric_limits<float>::quiet_NaN();
}

TEST_F(SoundRecords, AMalformedRecordFailsAndChangesNothing) {
    TrackFields nanStep;
    nanStep.fadeStep = NaN();
    TrackFields infiniteCurrent;
    infiniteCurrent.current = std::numeric_limits<float>::infinity();
    // Counting down from -1 moves away from 0, so the end of the fade would not be reached.
    TrackFields endless;
    endless.playing = 1;
    endless.framesLeft = -1;
    Record manyChannels;
    // One channel above the limit, each written out in full, so the limit is the one thing wrong
    // with the record.
    manyChannels.U32(CSEManager::kMaxChannels + 1);
    for (std::uint32_t i = 0; i <= CSEManager::kMaxChannels; ++i) {
        manyChannels.Str("").U32(0).U32(0);
    }
    // Says sixteen but holds fifteen, so the data runs out at the last slot.
    Record fifteenSlots;
    fifteenSlots.U32(16);
    for (int i = 0; i < 15; ++i) {
        fifteenSlots.Track({});
    }
    // The order has to match the objects array in the loop, which is indexed by it.
    enum Which { kMusic, kLoops, kEffects };
    // An effect channel takes at least 9 bytes, so two need 18. One case has 14 after the count.
    // The next has 19, enough by size, but its first channel with a ten-letter name uses all of
    // them, so the second has to fail while being read.
    const struct {
        const char* what;
        Which which;
        Bytes bytes;
    } cases[] = {
        {"current track 2", kMusic, Record().U32(2).Track({}).Track({}).Get()},
        {"current track -1", kMusic, Record().U32(0xFFFFFFFF).Track({}).Track({}).Get()},
        {"track 1 without its name's 0 byte", kMusic,
         Record().U32(0).Track({}).Track({}, "a.ogg").Drop(1).Get()},
        {"track 1 missing", kMusic, Record().U32(0).Track({}).Get()},
        {"a fade step that is not a number", kMusic,
         Record().U32(0).Track({}).Track(nanStep).Get()},
        {"an infinite volume", kMusic, Record().U32(1).Track(infiniteCurrent).Track({}).Get()},
        {"a fade that could never end", kMusic, Record().U32(0).Track(endless).Track({}).Get()},
        {"fifteen slots", kLoops, fifteenSlots.Get()},
        {"two channels in 14 bytes", kEffects,
         Record().U32(2).Str("").U32(0).U32(0).Str("").U32(0).Get()},
        {"the second channel cut short", kEffects,
         Record().U32(2).Str("abcdefghij").U32(0).U32(0).Get()},
        {"more channels than the most", kEffects, manyChannels.Get()},
        {"a channel name without its 0 byte", kEffects,
         Record().U32(1).U32(0x41414141).U32(0x41414141).U32(0x41414141).Get()},
        {"no count", kEffects, Record().Get()},
    };
    for (const auto& c : cases) {
        // Fresh managers for each case, each holding a loaded sound, so a load that clears first
        // and fails later would be noticed.
        CBGMManager music;
        ASSERT_TRUE(music.GetTrack(1)->LoadFile("quiet_loud.ogg"));
        music.GetTrack(1)->Play(0, 0, 0, kFull);
        CLoopSEManager loops;
        ASSERT_TRUE(loops.GetSlot(2)->LoadFile("ramp500.wav"));
        CSEManager effects;
        effects.Alloc(4);
        effects.LoadBuffer(3, "ramp500.wav");
        ISavedObject<_tagSaveData>* objects[] = {&music, &loops, &effects};
        ISavedObject<_tagSaveData>& object = *objects[c.which];
        const Bytes before = Saved(object);
        const int voices = fake::LiveSourceVoices();
        // Load must read and check the whole record before it changes anything: several cases have
        // a good first track, slot or channel and go wrong only later.
        EXPECT_THROW(LoadFrom(object, c.bytes), SaveDataLoader3::read_error) << c.what;
        EXPECT_EQ(Saved(object), before) << c.what;
        // Equal bytes do not prove that the voices survived, since names and fields are saved but
        // voices are not; hence the separate count.
        EXPECT_EQ(fake::LiveSourceVoices(), voices) << c.what;
    }
}

TEST_F(SoundRecords, ASaveGameBringsTheSoundBack) {
    CBGMManager music;
    CLoopSEManager loops;
    CSEManager effects;
    ASSERT_TRUE(music.GetOtherTrack()->LoadFile("ramp2500.wav"));
    // The loaded track becomes the current one, giving index 1 to save.
    music.SwapTracks();
    music.GetCurrentTrack()->SetVolumeIndex(CFG_VOLUME_BGM);
    // Saved at 20000 without a fade, a volume the load is not expected to bring back.
    music.GetCurrentTrack()->Play(0, 0, 0, 20000);
    ASSERT_TRUE(loops.LoadFile(7, "ramp500.wav"));
    loops.GetSlot(7)->PlayDefault(kFull);
    effects.Alloc(64);
    effects.LoadBuffer(10, "ramp500.wav");

    std::stringstream file;
    {
        SaveDataLoader3::SaveData saved;
        // No manager is named here: those alive are found through the registry, as are the ones
        // that get loaded below.
        SaveRegisteredObjects(saved);
        saved.Write(file);
    }
    // A second object filled from the stream, so what is loaded has really been through the
    // written file.
    SaveDataLoader3::SaveData data;
    data.Read(file);
    for (const char* key : {"BGM", "LoopSE", "SE"}) {
        EXPECT_NE(data.FindNode(CSaveDataKey(key, 0)), nullptr) << key;
    }

    // The story goes on, then the game is loaded.
    music.StopAll();
    // Puts a different file into the very track that was saved, then swaps, so the load must bring
    // back both the file and the current index.
    ASSERT_TRUE(music.GetCurrentTrack()->LoadFile("quiet_loud.ogg"));
    music.SwapTracks();
    loops.StopAll();
    // Rebuilds the channels empty, so the name in channel 10 can only come from the save.
    effects.Alloc(64);
    // Includes the after-load pass: without an AfterLoad call here, music and loop are playing
    // again below.
    LoadRegisteredObjects(data);

    EXPECT_EQ(music.GetCurrentIndex(), 1u);
    CBGMInfo* track = music.GetCurrentTrack();
    EXPECT_EQ(track->GetFileName(), "ramp2500.wav");
    EXPECT_TRUE(track->IsPlaying());
    // Full volume and not the saved 20000, because the track was playing without a fade.
    EXPECT_EQ(track->GetCurrent(), static_cast<float>(kFull));
    EXPECT_EQ(track->GetStreamingVoice()->GetState(), QZXAudio2::StreamingSourceVoice::kPlaying);
    EXPECT_TRUE(loops.GetSlot(7)->IsPlaying());
    EXPECT_EQ(effects.GetChannel(10)->GetFileName(), "ramp500.wav");
    EXPECT_EQ(effects.GetChannelCount(), 64u);
}

} // namespace
