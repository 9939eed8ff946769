#pragma once
// The voice line of the current message: one in-memory voice, kept while the same file is
// asked for again.

#include "engine/sound/QZXAudio2.h"

#include <string>

class CVoiceBuffer {
public:
    CVoiceBuffer() = default;
    CVoiceBuffer(const CVoiceBuffer&) = delete;
    CVoiceBuffer& operator=(const CVoiceBuffer&) = delete;
    // Removes the voice.
    virtual ~CVoiceBuffer();

    // False for an empty name or a file that does not load; either leaves nothing loaded.
    bool Load(const std::string& name);
    // Once, when a line is loaded, at CConfigDataManager::GetVolume(CFG_VOLUME_VOICE, 2,
    // numerator, denominator); a negative numerator is taken as 0.
    void Play(int numerator, int denominator);
    // Stops the voice whenever there is one, loaded or not.
    void Stop();

    QZXAudio2::SourceVoiceHandle GetHandle() const { return m_handle; }
    QZXAudio2::SourceVoice* GetVoice() const;
    // Frames of about 16 ms.
    int GetLengthFrames() const { return m_lengthFrames; }
    const std::string& GetFileName() const { return m_fileName; }
    bool IsLoaded() const { return m_loaded != 0; }

private:
    QZXAudio2::SourceVoiceHandle m_handle;
    int m_lengthFrames = 0;
    std::string m_fileName;
    int m_loaded = 0;
};
