#pragma once
// Music: two streamed tracks, so one can fade out while the other fades in. The scenario loads
// into the other track, plays, swaps and fades.
//
// Not here yet: the saved object "BGM" (id 0): Register, Save and Load of the record, whose
// AfterLoad is AfterLoad below.

#include "game/sound/MusicInfo.h"

class CBGMManager {
public:
    CBGMManager() = default;
    CBGMManager(const CBGMManager&) = delete;
    CBGMManager& operator=(const CBGMManager&) = delete;
    virtual ~CBGMManager() = default;

    // After a game is loaded: both tracks resume.
    virtual void AfterLoad();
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
