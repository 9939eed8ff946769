/*
 * Plays, fades, saves and restores one sound held through a voice handle. The base class keeps the
 * state and does the fade arithmetic, reaching the voice through the virtual GetVoice; the derived
 * classes supply the handle, the file loading and the playback, one with streamed voices and one
 * with in-memory ones. A sound is loaded, given its volume indices, played and only then faded,
 * because a successful Play cancels a fade. Update then moves the fade one step per call. A saved
 * sound comes back through ReadRecord and Restore, and Resume later starts the playback.
 */
#include "game/sound/MusicInfo.h"

#include "game/sound/SoundSettings.h"

#include <cmath>
#include <limits>

namespace {

// Toward zero, as a cast would; a value a record could hold beyond an int is clamped rather
// than left undefined.
int TruncateVolume(float volume) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also enters
    // this branch and becomes 0.
    if (!(volume > static_cast<float>(std::numeric_limits<int>::min()))) {
        return std::isnan(volume) ? 0 : std::numeric_limits<int>::min();
    }
    // The int maximum, 2147483647, rounds up to 2147483648 as a float, so the test must be >=:
    // that value itself no longer fits an int.
    if (volume >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(volume);
}

float ReadFloat(SaveDataLoader3::save_istream& in, const char* what) {
    const float value = QZLib::ReadF32(in);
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
    GetVoice()->SetVolume(GetSoundVolume(m_fields.volumeIndex,
                                         static_cast<std::uint32_t>(m_fields.maxVolumeIndex),
                                         factor, kFullVolume));
    // Keeps the caller's volume, not the scaled one sent to the voice, so that Update can apply
    // the player's setting afresh each frame without scaling twice. A negative volume is kept as
    // it is.
    m_fields.current = static_cast<float>(volume);
}

void CDefoMusicInfo::KeepPlay(int loops, int startMs, int loopStartMs, int volume) {
    m_fields.loops = loops;
    m_fields.startMs = startMs;
    m_fields.loopStartMs = loopStartMs;
    m_fields.playing = 1;
    // This alone cancels a fade: Update and Resume look at framesLeft first, so the old total,
    // step and target can stay.
    m_fields.framesLeft = 0;
    m_fields.current = static_cast<float>(volume);
}

void CDefoMusicInfo::Update() {
    if (m_fields.playing == 0) {
        return;
    }
    if (m_fields.framesLeft == 0) {
        // A change of the player's volume setting reaches the voice here.
        SetVolume(TruncateVolume(m_fields.current));
        return;
    }
    --m_fields.framesLeft;
    // Each result becomes the next frame's starting volume through SetVolume, so the fade is not a
    // straight line. With a voice, 65536 to 0 over 4 frames gives 49152, 24576, 6144, 0: three
    // quarters of the first volume, then half, a quarter and none of the one before.
    m_fields.fadeStep += m_fields.fadeDirection;
    // From the previous frame's volume, so the last step lands on the target exactly.
    float volume = ((m_fields.fadeTotal - m_fields.fadeStep) * m_fields.current +
                    m_fields.fadeStep * m_fields.target) /
                   m_fields.fadeTotal;
    SetVolume(TruncateVolume(volume));
    if (m_fields.framesLeft == 0) {
        // Set directly because SetVolume stores a truncated value, and stores nothing at all
        // without a voice.
        m_fields.current = m_fields.target;
        // A fade to silence ends the playback too, while any other target leaves the sound running
        // at that volume.
        if (m_fields.target == 0.0f) {
            Stop();
        }
    }
}

void CDefoMusicInfo::StartFade(int frames, int target) {
    // A fade of no frames, or fewer, would never reach its end.
    frames = frames > 0 ? frames : 0;
    // The current volume is left alone, so a call during a running fade starts the new one from
    // the volume reached so far. A total of 0 is never divided by here, since framesLeft is then 0
    // as well.
    m_fields.fadeTotal = static_cast<float>(frames);
    m_fields.framesLeft = frames;
    m_fields.fadeStep = 0.0f;
    m_fields.fadeDirection = 1.0f;
    m_fields.target = static_cast<float>(target);
}

void CDefoMusicInfo::FadeTo(int frames, int target) {
    StartFade(frames, target);
}

bool CDefoMusicInfo::IsEnabled() {
    return IsSoundSettingOn(m_fields.volumeIndex);
}

// The order and widths must match ReadRecord field by field, as the record carries no tags to tell
// one value from another.
void CDefoMusicInfo::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.loops));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.startMs));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.loopStartMs));
    QZLib::WriteLE(out, static_cast<std::uint32_t>(m_fields.playing));
    QZLib::WriteF32(out, m_fields.fadeTotal);
    QZLib::WriteF32(out, m_fields.fadeStep);
    QZLib::WriteF32(out, m_fields.fadeDirection);
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.framesLeft));
    QZLib::WriteF32(out, m_fields.current);
    QZLib::WriteF32(out, m_fields.target);
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.volumeIndex));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_fields.maxVolumeIndex));
    QZLib::WriteCString(out, m_fileName);
}

// Static and free of side effects on a track or slot, so a manager can read all its records before
// it changes one.
CDefoMusicInfo::Record CDefoMusicInfo::ReadRecord(SaveDataLoader3::save_istream& in) {
    Record r;
    Fields& f = r.fields;
    f.loops = QZLib::ReadLE<std::int32_t>(in);
    f.startMs = QZLib::ReadLE<std::int32_t>(in);
    f.loopStartMs = QZLib::ReadLE<std::int32_t>(in);
    // Any nonzero word counts as playing and is stored as 1.
    f.playing = QZLib::ReadLE<std::uint32_t>(in) != 0 ? 1 : 0;
    f.fadeTotal = ReadFloat(in, "the fade total");
    f.fadeStep = ReadFloat(in, "the fade step");
    f.fadeDirection = ReadFloat(in, "the fade direction");
    f.framesLeft = QZLib::ReadLE<std::int32_t>(in);
    if (f.framesLeft < 0) {
        // A fade that could never end.
        throw SaveDataLoader3::read_error("music record: " + std::to_string(f.framesLeft) +
                                          " frames left");
    }
    f.current = ReadFloat(in, "the current volume");
    f.target = ReadFloat(in, "the target volume");
    f.volumeIndex = QZLib::ReadLE<std::int32_t>(in);
    f.maxVolumeIndex = QZLib::ReadLE<std::int32_t>(in);
    QZLib::ReadCString(r.fileName, in);
    return r;
}

void CDefoMusicInfo::Restore(const Record& record) {
    // A voice from before the load must not survive it: Resume would play it.
    Clear();
    // Must follow Clear, which for a music track also zeroes the playing flag and would wipe the
    // value just restored.
    m_fields = record.fields;
    // Clear has emptied the name, so if the file does not load, the name stays empty while the
    // other fields keep their saved values.
    if (!record.fileName.empty()) {
        LoadFile(record.fileName);
    }
}

void CDefoMusicInfo::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    Restore(ReadRecord(in));
}

void CDefoMusicInfo::Resume() {
    if (m_fields.playing == 0) {
        Stop();
        return;
    }
    if (m_fields.framesLeft == 0) {
        Play(m_fields.loops, m_fields.startMs, m_fields.loopStartMs, kFullVolume);
        return;
    }
    // A fade caught by the save is not continued but taken to its end: 10 frames left toward
    // 0x8000 plays at 0x8000 straight away, and a fade toward 0 stops.
    if (m_fields.target != 0.0f) {
        Play(m_fields.loops, m_fields.startMs, m_fields.loopStartMs,
             TruncateVolume(m_fields.target));
    } else {
        Stop();
    }
    // Needed although Play clears the count too: Stop does not, nor does a Play that finds no
    // voice.
    m_fields.framesLeft = 0;
    m_fields.current = m_fields.target;
}

CBGMInfo::~CBGMInfo() {
    // The voice belongs to the global manager and this object holds just a handle, so the voice
    // has to be removed explicitly.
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
    // Changed only after the voice was replaced, so the name that Save writes stays that of the
    // voice held.
    m_fileName = name;
    return true;
}

void CBGMInfo::Clear() {
    QZXAudio2::g_StreamingSourceVoiceManager.Remove(&m_handle);
    m_fileName.clear();
    m_fields.playing = 0;
}

void CBGMInfo::Stop() {
    if (QZXAudio2::StreamingSourceVoice* voice = GetStreamingVoice()) {
        voice->Stop();
        m_fields.playing = 0;
    }
}

void CBGMInfo::Play(int loops, int startMs, int loopStartMs, int volume) {
    QZXAudio2::StreamingSourceVoice* voice = GetStreamingVoice();
    if (voice == nullptr) {
        m_fields.playing = 0;
        return;
    }
    // Set before the voice starts, so that its first samples do not sound at an earlier volume.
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
    // Cleared with or without a voice, so Update skips the slot from now on.
    m_fields.playing = 0;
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
    // The loop count and times do not shape the playback here, but they are kept for the record,
    // and Resume hands them back to Play.
    KeepPlay(loops, startMs, loopStartMs, volume);
}
