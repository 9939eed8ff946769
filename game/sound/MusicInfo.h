#pragma once
// A music track or a loop-effect slot: the file it holds, how it was last played and the fade
// that runs on it, one step per frame. Volumes are 16.16 factors (0x10000 is full volume); a
// volume v reaches the voice as CConfigDataManager::GetVolume(volume index, max-volume index,
// v, 0x10000), so the player's setting applies.
//
// Record of a track or slot, little-endian: i32 loops, i32 start ms, i32 loop start ms,
// u32 playing, f32 fade total, f32 fade step, f32 fade direction, i32 frames left, f32 current,
// f32 target, i32 volume index, i32 max-volume index, then the file name and a 0 byte.

#include "engine/file/SaveData.h"
#include "engine/sound/QZXAudio2.h"

#include <cstdint>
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
    // Nothing without a voice. A negative volume reaches the voice as 0.
    virtual void SetVolume(int volume);
    // Once per frame: the fade's next step, or the current volume again.
    virtual void Update();
    // From the volume of each frame toward target over frames; 0 frames or fewer starts none.
    virtual void StartFade(int frames, int target);
    virtual void FadeTo(int frames, int target);
    // The player's setting of the volume index is above 0.
    virtual bool IsEnabled();
    virtual void Save(SaveDataLoader3::save_ostream& out);
    // Forgets the voice and the file, takes the fields and loads the saved file again without
    // playing it. A malformed record raises SaveDataLoader3::read_error and changes nothing.
    virtual void Load(SaveDataLoader3::save_istream& in, std::int32_t version);
    // After a game is loaded: plays what was playing, a running fade completed at once.
    virtual void Resume();
    // On failure everything stays as it was.
    virtual bool LoadFile(const std::string& name) = 0;
    // The voice the held handle names, if any.
    virtual QZXAudio2::ISourceVoice* GetVoice() const = 0;

    // A track's or slot's state besides its file, in record order.
    struct Fields {
        int loops = 0;       // of the last Play
        int startMs = 0;     // of the last Play
        int loopStartMs = 0; // of the last Play
        int playing = 0;     // 1 after a successful Play, 0 after Stop
        float fadeTotal = 1.0f;
        float fadeStep = 0.0f; // frames of the fade done
        float fadeDirection = 1.0f;
        int framesLeft = 0; // 0: no fade
        float current = 0.0f;
        float target = 0.0f;
        int volumeIndex = 0;    // the player's setting
        int maxVolumeIndex = 0; // the volume divisor's entry
    };
    // A record, read whole before any of it is taken.
    struct Record {
        Fields fields;
        std::string fileName;
    };
    // Raises SaveDataLoader3::read_error for a record cut short, a float that is not finite or
    // a negative frame count.
    static Record ReadRecord(SaveDataLoader3::save_istream& in);
    // Load once the record is read.
    void Restore(const Record& record);

    int GetLoops() const { return m_fields.loops; }
    int GetStartMs() const { return m_fields.startMs; }
    int GetLoopStartMs() const { return m_fields.loopStartMs; }
    bool IsPlaying() const { return m_fields.playing != 0; }
    float GetFadeTotal() const { return m_fields.fadeTotal; }
    float GetFadeStep() const { return m_fields.fadeStep; }
    int GetFramesLeft() const { return m_fields.framesLeft; }
    float GetCurrent() const { return m_fields.current; }
    float GetTarget() const { return m_fields.target; }
    int GetVolumeIndex() const { return m_fields.volumeIndex; }
    int GetMaxVolumeIndex() const { return m_fields.maxVolumeIndex; }
    // The scenario sets both before Play.
    void SetVolumeIndex(int index) { m_fields.volumeIndex = index; }
    void SetMaxVolumeIndex(int index) { m_fields.maxVolumeIndex = index; }
    const std::string& GetFileName() const { return m_fileName; }

protected:
    // What a successful Play keeps.
    void KeepPlay(int loops, int startMs, int loopStartMs, int volume);

    Fields m_fields;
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
