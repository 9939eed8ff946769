#pragma once
// The novel instructions' sound ports as the program has them: the music and loop-effect
// ports reach CQZSingleton<CBGMManager> and CQZSingleton<CLoopSEManager>; the voice-line port
// reaches the voice buffer it is built over.

#include "game/novel/NovelPorts.h"

class CDefoMusicInfo;
class CVoiceBuffer;

// One track or slot, rebound by its manager's port before it is handed out.
class CDefoMusicInfoPort : public IMusicInfoPort {
public:
    void Bind(CDefoMusicInfo* info) { m_pInfo = info; }

    bool LoadFile(std::string_view name) override;
    void Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) override;
    void PlayDefault(int32_t volume) override;
    void Stop() override;
    void StartFade(int32_t frames, int32_t target) override;
    void SetVolumeIndices(int32_t volumeIndex, int32_t maxVolumeIndex) override;

private:
    CDefoMusicInfo* m_pInfo = nullptr;
};

class CDefoBGMManagerPort : public IBGMManagerPort {
public:
    IMusicInfoPort* GetTrack(int32_t which) override;
    IMusicInfoPort* GetOtherTrack() override;
    void SwapTracks() override;

private:
    CDefoMusicInfoPort m_track;
};

class CDefoLoopSEManagerPort : public ILoopSEManagerPort {
public:
    IMusicInfoPort* GetSlot(int32_t index) override;

private:
    CDefoMusicInfoPort m_slot;
};

class CDefoVoiceBufferPort : public IVoiceBufferPort {
public:
    // The buffer outlives the port.
    explicit CDefoVoiceBufferPort(CVoiceBuffer& buffer) : m_buffer(buffer) {}

    bool Load(std::string_view name) override;
    void Play(int32_t numerator, int32_t denominator) override;
    int32_t GetLengthFrames() override;
    void Stop() override;

private:
    CVoiceBuffer& m_buffer;
};
