#include "game/sound/BGMManager.h"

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
    return which != 0 ? GetOtherTrack() : GetCurrentTrack();
}

void CBGMManager::StopAll() {
    for (CBGMInfo& track : m_tracks) {
        track.Stop();
    }
}
