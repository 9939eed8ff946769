/*
 * Keeps one source voice behind a handle and reuses it from one voice line to the next. Load fills
 * the voice and records name and length, Play needs a successful Load before it, and the
 * destructor removes the voice through its handle.
 */
#include "game/sound/VoiceBuffer.h"

#include "game/sound/SoundSettings.h"
#include "game/state/ConfigDataManager.h"

CVoiceBuffer::~CVoiceBuffer() {
    QZXAudio2::g_SourceVoiceManager.Remove(&m_handle);
}

QZXAudio2::SourceVoice* CVoiceBuffer::GetVoice() const {
    return QZXAudio2::g_SourceVoiceManager.Get(m_handle);
}

bool CVoiceBuffer::Load(const std::string& name) {
    if (name.empty()) {
        m_fileName.clear();
        m_lengthFrames = 0;
        // The voice itself stays for reuse; the cleared mark is what keeps Play from starting its
        // old line.
        m_loaded = 0;
        return false;
    }
    // A failed load clears the stored name, so a match means this file is already in the voice.
    if (name == m_fileName) {
        m_loaded = 1;
        return true;
    }
    QZXAudio2::SourceVoice* voice = GetVoice();
    bool loaded = false;
    if (voice != nullptr) {
        loaded = SUCCEEDED(voice->LoadFile(name.c_str()));
    } else {
        loaded = QZXAudio2::CreateSourceVoiceFromFile(&m_handle, name.c_str());
        voice = GetVoice();
    }
    if (!loaded || voice == nullptr) {
        m_fileName.clear();
        m_lengthFrames = 0;
        m_loaded = 0;
        return false;
    }
    m_fileName = name;
    // Whole frames, the remainder dropped: 1000 ms gives 62.
    m_lengthFrames = voice->GetLengthMs() / 16;
    m_loaded = 1;
    return true;
}

void CVoiceBuffer::Play(int numerator, int denominator) {
    QZXAudio2::SourceVoice* voice = GetVoice();
    if (m_loaded == 0 || voice == nullptr) {
        return;
    }
    // Taken as unsigned, a negative numerator would scale the line up some billion times.
    const auto scale = static_cast<std::uint32_t>(numerator > 0 ? numerator : 0);
    voice->SetVolume(
        GetSoundVolume(CFG_VOLUME_VOICE, 2, scale, static_cast<std::uint32_t>(denominator)));
    voice->Play(1);
}

void CVoiceBuffer::Stop() {
    if (QZXAudio2::SourceVoice* voice = GetVoice()) {
        voice->Stop();
    }
}
