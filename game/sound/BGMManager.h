#pragma once
// Music: two streamed tracks, so one can fade out while the other fades in. The scenario loads
// into the other track, plays, swaps and fades. Saved as ("BGM", 0): u32 current track index
// (0 or 1), then track 0 and track 1.

#include "game/sound/MusicInfo.h"
#include "game/state/SavedObject.h"

class CBGMManager : public ISavedObject<_tagSaveData> {
public:
    // Registers as ("BGM", 0).
    CBGMManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // A current-track index other than 0 or 1, or a malformed track, raises
    // SaveDataLoader3::read_error before anything changes.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;
    // After a game is loaded: both tracks resume.
    void AfterLoad() override;

    // The frame's first hook; nothing to do.
    virtual void OnFrameStart() {}
    // The frame's end: both tracks, track 0 first.
    virtual void Update();
    virtual void SwapTracks();
    virtual CBGMInfo* GetCurrentTrack();
    virtual CBGMInfo* GetOtherTrack();
    // Nonzero: the other track; 0: the current one.
    virtual CBGMInfo* GetTrack(int which);
    virtual void StopAll();

    std::uint32_t GetCurrentIndex() const { return m_current; }

private:
    CBGMInfo m_tracks[2];
    std::uint32_t m_current = 0;
};
