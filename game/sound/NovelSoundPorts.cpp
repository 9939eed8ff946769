/*
 * Forwards the novel instructions' sound calls to the objects that do the work. The music and
 * loop-effect ports look their manager up on each call, bind their one inner port to the track or
 * slot asked for and return its address. A call on an unbound inner port does nothing, or returns
 * false for a load.
 */
#include "game/sound/NovelSoundPorts.h"

#include "engine/core/QZSingleton.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/VoiceBuffer.h"

#include <string>

bool CDefoMusicInfoPort::LoadFile(std::string_view name) {
    return m_pInfo != nullptr && m_pInfo->LoadFile(std::string(name));
}

void CDefoMusicInfoPort::SetVolumeIndices(int32_t volumeIndex, int32_t maxVolumeIndex) {
    if (m_pInfo != nullptr) {
        m_pInfo->SetVolumeIndex(volumeIndex);
        m_pInfo->SetMaxVolumeIndex(maxVolumeIndex);
    }
}

void CDefoMusicInfoPort::Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) {
    if (m_pInfo != nullptr) {
        m_pInfo->Play(loops, startMs, loopStartMs, volume);
    }
}

void CDefoMusicInfoPort::PlayDefault(int32_t volume) {
    if (m_pInfo != nullptr) {
        m_pInfo->PlayDefault(volume);
    }
}

void CDefoMusicInfoPort::Stop() {
    if (m_pInfo != nullptr) {
        m_pInfo->Stop();
    }
}

void CDefoMusicInfoPort::StartFade(int32_t frames, int32_t target) {
    if (m_pInfo != nullptr) {
        m_pInfo->StartFade(frames, target);
    }
}

IMusicInfoPort* CDefoBGMManagerPort::GetTrack(int32_t which) {
    CBGMManager* music = CQZSingleton<CBGMManager>::GetInstance();
    if (music == nullptr) {
        return nullptr;
    }
    // The same object is returned each time, so a caller must finish with one track before asking
    // for the next: after GetTrack(0) and then GetOtherTrack(), both pointers reach the other
    // track.
    m_track.Bind(music->GetTrack(which));
    return &m_track;
}

IMusicInfoPort* CDefoBGMManagerPort::GetOtherTrack() {
    // Any nonzero value selects the other track.
    return GetTrack(1);
}

void CDefoBGMManagerPort::SwapTracks() {
    if (CBGMManager* music = CQZSingleton<CBGMManager>::GetInstance()) {
        music->SwapTracks();
    }
}

IMusicInfoPort* CDefoLoopSEManagerPort::GetSlot(int32_t index) {
    CLoopSEManager* loops = CQZSingleton<CLoopSEManager>::GetInstance();
    CLoopSEInfo* slot = loops != nullptr ? loops->GetSlot(index) : nullptr;
    // Covers both a missing manager and an index outside the slots, so the caller has a single
    // null to check.
    if (slot == nullptr) {
        return nullptr;
    }
    m_slot.Bind(slot);
    return &m_slot;
}

bool CDefoVoiceBufferPort::Load(std::string_view name) {
    return m_buffer.Load(std::string(name));
}

void CDefoVoiceBufferPort::Play(int32_t numerator, int32_t denominator) {
    m_buffer.Play(numerator, denominator);
}

int32_t CDefoVoiceBufferPort::GetLengthFrames() {
    return m_buffer.GetLengthFrames();
}

void CDefoVoiceBufferPort::Stop() {
    m_buffer.Stop();
}
