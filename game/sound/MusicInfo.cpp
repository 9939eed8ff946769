#include "game/sound/MusicInfo.h"

void CDefoMusicInfo::PlayDefault(int volume) {
    Play(0, 0, 0, volume);
}

void CDefoMusicInfo::SetVolume(int volume) {
    if (GetVoice() == nullptr) {
        return;
    }
    // volume: the voice's SetVolume with CConfigDataManager::GetVolume(m_volumeIndex,
    //         m_maxVolumeIndex, volume, 0x10000)
    m_current = static_cast<float>(volume);
}

void CDefoMusicInfo::KeepPlay(int loops, int startMs, int loopStartMs, int volume) {
    m_loops = loops;
    m_startMs = startMs;
    m_loopStartMs = loopStartMs;
    m_playing = 1;
    m_framesLeft = 0;
    m_current = static_cast<float>(volume);
}

void CDefoMusicInfo::Update() {
    if (m_playing == 0) {
        return;
    }
    if (m_framesLeft == 0) {
        // A change of the player's volume setting reaches the voice here.
        SetVolume(static_cast<int>(m_current));
        return;
    }
    --m_framesLeft;
    m_fadeStep += m_fadeDirection;
    // From the previous frame's volume, so the last step lands on the target exactly.
    float volume = ((m_fadeTotal - m_fadeStep) * m_current + m_fadeStep * m_target) / m_fadeTotal;
    SetVolume(static_cast<int>(volume));
    if (m_framesLeft == 0) {
        m_current = m_target;
        if (m_target == 0.0f) {
            Stop();
        }
    }
}

void CDefoMusicInfo::StartFade(int frames, int target) {
    // A fade of no frames, or fewer, would never reach its end.
    frames = frames > 0 ? frames : 0;
    m_fadeTotal = static_cast<float>(frames);
    m_framesLeft = frames;
    m_fadeStep = 0.0f;
    m_fadeDirection = 1.0f;
    m_target = static_cast<float>(target);
}

void CDefoMusicInfo::FadeTo(int frames, int target) {
    StartFade(frames, target);
}

void CDefoMusicInfo::Resume() {
    if (m_playing == 0) {
        Stop();
        return;
    }
    if (m_framesLeft == 0) {
        Play(m_loops, m_startMs, m_loopStartMs, kFullVolume);
        return;
    }
    if (m_target != 0.0f) {
        Play(m_loops, m_startMs, m_loopStartMs, static_cast<int>(m_target));
    } else {
        Stop();
    }
    m_framesLeft = 0;
    m_current = m_target;
}

CBGMInfo::~CBGMInfo() {
    QZXAudio2::g_StreamingSourceVoiceManager.Remove(&m_handle);
}

QZXAudio2::StreamingSourceVoice* CBGMInfo::GetStreamingVoice() const {
    return QZXAudio2::g_StreamingSourceVoiceManager.Get(m_handle);
}

QZXAudio2::ISourceVoice* CBGMInfo::GetVoice() const {
    return GetStreamingVoice();
}

bool CBGMInfo::LoadFile(const std::string& name) {
    if (!QZXAudio2::ReplaceVoiceFromFile(&m_handle, name.c_str())) {
        return false;
    }
    m_fileName = name;
    return true;
}

void CBGMInfo::Clear() {
    QZXAudio2::g_StreamingSourceVoiceManager.Remove(&m_handle);
    m_fileName.clear();
    m_playing = 0;
}

void CBGMInfo::Stop() {
    if (QZXAudio2::StreamingSourceVoice* voice = GetStreamingVoice()) {
        voice->Stop();
        m_playing = 0;
    }
}

void CBGMInfo::Play(int loops, int startMs, int loopStartMs, int volume) {
    QZXAudio2::StreamingSourceVoice* voice = GetStreamingVoice();
    if (voice == nullptr) {
        m_playing = 0;
        return;
    }
    SetVolume(volume);
    // Loop end 0: the end of the sound.
    voice->Play(loops, startMs, loopStartMs, 0);
    KeepPlay(loops, startMs, loopStartMs, volume);
}

CLoopSEInfo::~CLoopSEInfo() {
    QZXAudio2::g_SourceVoiceManager.Remove(&m_handle);
}

QZXAudio2::SourceVoice* CLoopSEInfo::GetSourceVoice() const {
    return QZXAudio2::g_SourceVoiceManager.Get(m_handle);
}

QZXAudio2::ISourceVoice* CLoopSEInfo::GetVoice() const {
    return GetSourceVoice();
}

bool CLoopSEInfo::LoadFile(const std::string& name) {
    if (!QZXAudio2::ReplaceVoiceFromFile(&m_handle, name.c_str())) {
        return false;
    }
    m_fileName = name;
    return true;
}

void CLoopSEInfo::Clear() {
    QZXAudio2::g_SourceVoiceManager.Remove(&m_handle);
    m_fileName.clear();
}

void CLoopSEInfo::Stop() {
    m_playing = 0;
    if (QZXAudio2::SourceVoice* voice = GetSourceVoice()) {
        voice->Stop();
    }
}

void CLoopSEInfo::Play(int loops, int startMs, int loopStartMs, int volume) {
    QZXAudio2::SourceVoice* voice = GetSourceVoice();
    if (voice == nullptr) {
        return;
    }
    SetVolume(volume);
    // The whole sound, repeated until stopped.
    voice->Play(0);
    KeepPlay(loops, startMs, loopStartMs, volume);
}
