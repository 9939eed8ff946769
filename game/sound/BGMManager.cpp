/*
 * Holds two music tracks and an index telling which is current, so a swap flips the index and
 * moves no track. Load restores the tracks' records, and AfterLoad then resumes both.
 */
#include "game/sound/BGMManager.h"

#include <string>

CBGMManager::CBGMManager() {
    Register("BGM", 0);
}

void CBGMManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, m_current);
    for (CBGMInfo& track : m_tracks) {
        track.Save(out);
    }
}

void CBGMManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto current = QZLib::ReadLE<std::uint32_t>(in);
    // The index selects an array element, so other values are refused before any member changes.
    if (current > 1) {
        throw SaveDataLoader3::read_error("BGM: current track " + std::to_string(current) +
                                          " is neither 0 nor 1");
    }
    // Both records are read before the first assignment; a throw here keeps the old state.
    const CDefoMusicInfo::Record first = CDefoMusicInfo::ReadRecord(in);
    const CDefoMusicInfo::Record second = CDefoMusicInfo::ReadRecord(in);
    m_current = current;
    m_tracks[0].Restore(first);
    m_tracks[1].Restore(second);
}

void CBGMManager::AfterLoad() {
    for (CBGMInfo& track : m_tracks) {
        track.Resume();
    }
}

void CBGMManager::Update() {
    for (CBGMInfo& track : m_tracks) {
        track.Update();
    }
}

void CBGMManager::SwapTracks() {
    m_current = 1 - m_current;
}

CBGMInfo* CBGMManager::GetCurrentTrack() {
    return &m_tracks[m_current];
}

CBGMInfo* CBGMManager::GetOtherTrack() {
    return &m_tracks[1 - m_current];
}

CBGMInfo* CBGMManager::GetTrack(int which) {
    // The choice is relative: with m_current at 1, 0 gives m_tracks[1] and any other value
    // m_tracks[0].
    return which != 0 ? GetOtherTrack() : GetCurrentTrack();
}

void CBGMManager::StopAll() {
    for (CBGMInfo& track : m_tracks) {
        track.Stop();
    }
}
