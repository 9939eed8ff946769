#include "game/sound/MusicInfo.h"

#include "game/sound/SoundSettings.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Toward zero, as a cast would; a value a record could hold beyond an int is clamped rather
// than left undefined.
int TruncateVolume(float volume) {
    if (!(volume > static_cast<float>(std::numeric_limits<int>::min()))) {
        return std::isnan(volume) ? 0 : std::numeric_limits<int>::min();
    }
    if (volume >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(volume);
}

void WriteFloat(SaveDataLoader3::save_ostream& out, float value) {
    QZLib::WriteLE(out, std::bit_cast<std::uint32_t>(value));
}

float ReadFloat(SaveDataLoader3::save_istream& in, const char* what) {
    const float value = std::bit_cast<float>(QZLib::ReadLE<std::uint32_t>(in));
    if (!std::isfinite(value)) {
        throw SaveDataLoader3::read_error(std::string("music record: ") + what +
                                          " is not a finite number");
    }
    return value;
}

} // namespace

void CDefoMusicInfo::PlayDefault(int volume) {
    Play(0, 0, 0, volume);
}

void CDefoMusicInfo::SetVolume(int volume) {
    if (GetVoice() == nullptr) {
        return;
    }
    // Taken as unsigned, a negative factor would be some 65,000 times full volume.
    const auto factor = static_cast<std::uint32_t>(volume > 0 ? volume : 0);
    GetVoice()->SetVolume(GetSoundVolume(
        m_volumeIndex, static_cast<std::uint32_t>(m_maxVolumeIndex), factor, kFullVolume));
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
        SetVolume(TruncateVolume(m_current));
        return;
    }
    --m_framesLeft;
    m_fadeStep += m_fadeDirection;
    // From the previous frame's volume, so the last step lands on the target exactly.
    float volume = ((m_fadeTotal - m_fadeStep) * m_current + m_fadeStep * m_target) / m_fadeTotal;
    SetVolume(TruncateVolume(volume));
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

bool CDefoMusicInfo::IsEnabled() {
    return IsSoundSettingOn(m_volumeIndex);
}

void CDefoMusicInfo::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_loops));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_startMs));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_loopStartMs));
    QZLib::WriteLE(out, static_cast<std::uint32_t>(m_playing));
    WriteFloat(out, m_fadeTotal);
    WriteFloat(out, m_fadeStep);
    WriteFloat(out, m_fadeDirection);
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_framesLeft));
    WriteFloat(out, m_current);
    WriteFloat(out, m_target);
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_volumeIndex));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_maxVolumeIndex));
    QZLib::WriteCString(out, m_fileName);
}

CDefoMusicInfo::Record CDefoMusicInfo::ReadRecord(SaveDataLoader3::save_istream& in) {
    Record r;
    r.loops = QZLib::ReadLE<std::int32_t>(in);
    r.startMs = QZLib::ReadLE<std::int32_t>(in);
    r.loopStartMs = QZLib::ReadLE<std::int32_t>(in);
    r.playing = QZLib::ReadLE<std::uint32_t>(in);
    r.fadeTotal = ReadFloat(in, "the fade total");
    r.fadeStep = ReadFloat(in, "the fade step");
    r.fadeDirection = ReadFloat(in, "the fade direction");
    r.framesLeft = QZLib::ReadLE<std::int32_t>(in);
    if (r.framesLeft < 0) {
        // A fade that could never end.
        throw SaveDataLoader3::read_error("music record: " + std::to_string(r.framesLeft) +
                                          " frames left");
    }
    r.current = ReadFloat(in, "the current volume");
    r.target = ReadFloat(in, "the target volume");
    r.volumeIndex = QZLib::ReadLE<std::int32_t>(in);
    r.maxVolumeIndex = QZLib::ReadLE<std::int32_t>(in);
    QZLib::ReadCString(r.fileName, in);
    return r;
}

void CDefoMusicInfo::Restore(const Record& record) {
    // A voice from before the load must not survive it: Resume would play it.
    Clear();
    m_loops = record.loops;
    m_startMs = record.startMs;
    m_loopStartMs = record.loopStartMs;
    m_playing = record.playing != 0 ? 1 : 0;
    m_fadeTotal = record.fadeTotal;
    m_fadeStep = record.fadeStep;
    m_fadeDirection = record.fadeDirection;
    m_framesLeft = record.framesLeft;
    m_current = record.current;
    m_target = record.target;
    m_volumeIndex = record.volumeIndex;
    m_maxVolumeIndex = record.maxVolumeIndex;
    if (!record.fileName.empty()) {
        LoadFile(record.fileName);
    }
}

void CDefoMusicInfo::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    Restore(ReadRecord(in));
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
        Play(m_loops, m_startMs, m_loopStartMs, TruncateVolume(m_target));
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
