#pragma once
// One-shot sound effects: channels whose plays are requested during a frame and performed at
// its end, once per channel however many requests it got, and only while the player's setting
// of the channel's volume index is above 0. Saved as ("SE", 0): u32 channel count, then per
// channel the file name and a 0 byte, u32 volume index, u32 max-volume index.

#include "engine/file/SaveData.h"
#include "engine/sound/QZXAudio2.h"
#include "game/state/SavedObject.h"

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
    // The frame's end: a requested channel with a voice plays once from the start, at
    // CConfigDataManager::GetVolume(volume index, max-volume index, 1, 1).
    virtual void Update();
    virtual void Save(SaveDataLoader3::save_ostream& out);
    // Takes the volume indices and loads the saved file again, without playing it. A record
    // cut short raises SaveDataLoader3::read_error and changes nothing.
    virtual void Load(SaveDataLoader3::save_istream& in, std::int32_t version);

    // The fields of a record, read whole before any of them is taken.
    struct Record {
        std::string fileName;
        std::uint32_t volumeIndex = 0;
        std::uint32_t maxVolumeIndex = 0;
    };
    static Record ReadRecord(SaveDataLoader3::save_istream& in);
    // Load once the record is read; the channel is expected empty.
    void Restore(const Record& record);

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

class CSEManager : public ISavedObject<_tagSaveData> {
public:
    // Far more than the novel scene's 64; a larger count is refused.
    static constexpr std::uint32_t kMaxChannels = 1024;
    // A saved channel takes at least this many bytes: an empty name's 0 byte and two words.
    static constexpr std::uint32_t kMinChannelRecord = 9;

    // Registers as ("SE", 0).
    CSEManager();
    ~CSEManager() override;

    void Save(SaveDataLoader3::save_ostream& out) override;
    // Alloc(count), then every channel's record. A count the payload cannot hold, one above
    // kMaxChannels or a channel cut short raises SaveDataLoader3::read_error before the
    // channels change. Nothing plays.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    // Destroys every channel with its voice.
    virtual void Free();
    // n new empty channels in place of the old ones. Above kMaxChannels: one log line and
    // nothing changes.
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
