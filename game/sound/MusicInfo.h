#pragma once
// A music track or a loop-effect slot: the file it holds, how it was last played and the fade
// that runs on it, one step per frame. Volumes are 16.16 factors (0x10000 is full volume).
//
// Not here yet: the player's volume settings (each volume is to reach the voice as
// CConfigDataManager::GetVolume(volume index, max-volume index, v, 0x10000)), IsEnabled, and
// the Save and Load of the "BGM" and "LoopSE" records.

#include "engine/sound/QZXAudio2.h"

#include <string>

class CDefoMusicInfo {
public:
    static constexpr int kFullVolume = 0x10000;

    CDefoMusicInfo() = default;
    CDefoMusicInfo(const CDefoMusicInfo&) = delete;
    CDefoMusicInfo& operator=(const CDefoMusicInfo&) = delete;
    virtual ~CDefoMusicInfo() = default;

    // Removes the voice and forgets the file.
    virtual void Clear() = 0;
    virtual void Stop() = 0;
    // Play(0, 0, 0, volume): from the start, without end.
    virtual void PlayDefault(int volume);
    // Sets the volume, plays, and cancels a running fade.
    virtual void Play(int loops, int startMs, int loopStartMs, int volume) = 0;
    // Nothing without a voice.
    virtual void SetVolume(int volume);
    // Once per frame: the fade's next step, or the current volume again.
    virtual void Update();
    // From the volume of each frame toward target over frames; 0 frames or fewer starts none.
    virtual void StartFade(int frames, int target);
    virtual void FadeTo(int frames, int target);
    // After a game is loaded: plays what was playing, a running fade completed at once.
    virtual void Resume();
    // On failure everything stays as it was.
    virtual bool LoadFile(const std::string& name) = 0;
    // The voice the held handle names, if any.
    virtual QZXAudio2::ISourceVoice* GetVoice() const = 0;

    int GetLoops() const { return m_loops; }
    int GetStartMs() const { return m_startMs; }
    int GetLoopStartMs() const { return m_loopStartMs; }
    bool IsPlaying() const { return m_playing != 0; }
    float GetFadeTotal() const { return m_fadeTotal; }
    float GetFadeStep() const { return m_fadeStep; }
    int GetFramesLeft() const { return m_framesLeft; }
    float GetCurrent() const { return m_current; }
    float GetTarget() const { return m_target; }
    int GetVolumeIndex() const { return m_volumeIndex; }
    int GetMaxVolumeIndex() const { return m_maxVolumeIndex; }
    // The scenario sets both before Play.
    void SetVolumeIndex(int index) { m_volumeIndex = index; }
    void SetMaxVolumeIndex(int index) { m_maxVolumeIndex = index; }
    const std::string& GetFileName() const { return m_fileName; }

protected:
    // What a successful Play keeps.
    void KeepPlay(int loops, int startMs, int loopStartMs, int volume);

    int m_loops = 0;
    int m_startMs = 0;
    int m_loopStartMs = 0;
    int m_playing = 0;
    float m_fadeTotal = 1.0f;
    float m_fadeStep = 0.0f;
    float m_fadeDirection = 1.0f;
    int m_framesLeft = 0;
    float m_current = 0.0f;
    float m_target = 0.0f;
    int m_volumeIndex = 0;
    int m_maxVolumeIndex = 0;
    std::string m_fileName;
};

// A music track: a streamed voice.
class CBGMInfo : public CDefoMusicInfo {
public:
    ~CBGMInfo() override;
    void Clear() override;
    void Stop() override;
    // Without a voice only the playing flag goes.
    void Play(int loops, int startMs, int loopStartMs, int volume) override;
    bool LoadFile(const std::string& name) override;
    QZXAudio2::ISourceVoice* GetVoice() const override;

    QZXAudio2::StreamingSourceVoice* GetStreamingVoice() const;
    QZXAudio2::StreamingSourceVoiceHandle GetHandle() const { return m_handle; }

private:
    QZXAudio2::StreamingSourceVoiceHandle m_handle;
};

// A loop-effect slot: an in-memory voice repeating its whole sound without end.
class CLoopSEInfo : public CDefoMusicInfo {
public:
    ~CLoopSEInfo() override;
    void Clear() override;
    void Stop() override;
    // Without a voice nothing changes.
    void Play(int loops, int startMs, int loopStartMs, int volume) override;
    bool LoadFile(const std::string& name) override;
    QZXAudio2::ISourceVoice* GetVoice() const override;

    QZXAudio2::SourceVoice* GetSourceVoice() const;
    QZXAudio2::SourceVoiceHandle GetHandle() const { return m_handle; }

private:
    QZXAudio2::SourceVoiceHandle m_handle;
};
