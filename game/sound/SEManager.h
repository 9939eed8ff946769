#pragma once
// One-shot sound effects: channels whose plays are requested during a frame and performed at
// its end, once per channel however many requests it got.
//
// Not here yet: the player's volume settings (a channel plays only while the setting of its
// volume index is above 0, at CConfigDataManager::GetVolume(volume index, max-volume index,
// 1, 1)), and the saved object "SE" (id 0) with the Save and Load of its record.

#include "engine/sound/QZXAudio2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSEInfo {
public:
    CSEInfo() = default;
    CSEInfo(const CSEInfo&) = delete;
    CSEInfo& operator=(const CSEInfo&) = delete;
    virtual ~CSEInfo();

    // Removes the voice and forgets the file.
    virtual void Clear();
    // A new voice from the file, even for the same name; on failure nothing changes.
    virtual bool LoadFile(const std::string& name);
    virtual void ClearPending();
    // One more request; the last of a frame decides the volume.
    virtual void Queue(std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex);
    virtual void Stop();
    // The frame's end: a requested channel with a voice plays once from the start.
    virtual void Update();

    const std::string& GetFileName() const { return m_fileName; }
    QZXAudio2::SourceVoiceHandle GetHandle() const { return m_handle; }
    QZXAudio2::SourceVoice* GetVoice() const;
    int GetPending() const { return m_pending; }
    std::uint32_t GetVolumeIndex() const { return m_volumeIndex; }
    std::uint32_t GetMaxVolumeIndex() const { return m_maxVolumeIndex; }

private:
    std::string m_fileName;
    QZXAudio2::SourceVoiceHandle m_handle;
    int m_pending = 0;
    std::uint32_t m_volumeIndex = 0;
    std::uint32_t m_maxVolumeIndex = 0;
};

class CSEManager {
public:
    CSEManager() = default;
    CSEManager(const CSEManager&) = delete;
    CSEManager& operator=(const CSEManager&) = delete;
    virtual ~CSEManager();

    // Destroys every channel with its voice.
    virtual void Free();
    // n new empty channels in place of the old ones.
    virtual void Alloc(std::uint32_t n);
    virtual void ClearPending();
    // A channel outside the ones allocated is ignored by each of these.
    virtual void Play(std::uint32_t channel, const std::string& name, std::uint32_t volumeIndex,
                      std::uint32_t maxVolumeIndex);
    virtual void LoadBuffer(std::uint32_t channel, const std::string& name);
    virtual void PlayBuffer(std::uint32_t channel, std::uint32_t volumeIndex,
                            std::uint32_t maxVolumeIndex);
    virtual void Stop(std::uint32_t channel);
    virtual void Update();
    virtual void StopAll();

    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_channels.size()); }
    // Null outside the channels allocated.
    CSEInfo* GetChannel(std::uint32_t channel) const;

private:
    std::vector<std::unique_ptr<CSEInfo>> m_channels;
};
