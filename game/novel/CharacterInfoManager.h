#pragma once
// Each speaking character's voice settings among the player's config values: the character
// key of a text line maps to the config value that holds its voice volume, the max-volume
// entry that is that volume's full scale, and the config value that switches its voice on.
// A default entry serves every key without one. Filled by the novel settings script each
// time the novel scene is entered; nothing of it is saved.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CCharacterInfo {
public:
    CCharacterInfo() = default;
    CCharacterInfo(const CCharacterInfo&) = delete;
    CCharacterInfo& operator=(const CCharacterInfo&) = delete;
    virtual ~CCharacterInfo() = default;

    virtual void Set(std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex,
                     std::uint32_t enableIndex);

    // False until Set: the novel system treats an entry never set as voice off.
    bool IsSet() const { return m_set; }
    std::uint32_t GetVolumeIndex() const { return m_volumeIndex; }
    std::uint32_t GetMaxVolumeIndex() const { return m_maxVolumeIndex; }
    std::uint32_t GetEnableIndex() const { return m_enableIndex; }
    // The indices as config keys: 0xFFFFFFFF is -1, a key no script initialises.
    std::int32_t GetVolumeConfigIndex() const { return static_cast<std::int32_t>(m_volumeIndex); }
    std::int32_t GetEnableConfigIndex() const { return static_cast<std::int32_t>(m_enableIndex); }

private:
    std::uint32_t m_volumeIndex = 0;
    std::uint32_t m_maxVolumeIndex = 0;
    std::uint32_t m_enableIndex = 0;
    bool m_set = false;
};

class CCharacterInfoManager {
public:
    CCharacterInfoManager() = default;
    CCharacterInfoManager(const CCharacterInfoManager&) = delete;
    CCharacterInfoManager& operator=(const CCharacterInfoManager&) = delete;
    virtual ~CCharacterInfoManager() = default;

    // Every entry goes; the default stays.
    virtual void Clear() { m_entries.clear(); }

    // The key's entry, made when there is none. Keys are compared byte for byte; the empty key
    // is an ordinary key.
    CCharacterInfo& FindOrCreateInfo(const std::string& key);
    // The key's entry, or the default.
    const CCharacterInfo& GetInfo(const std::string& key) const;
    CCharacterInfo& GetDefaultInfo() { return m_default; }
    std::size_t GetCount() const { return m_entries.size(); }

    // "void SetDefaultCharSetting(uint32,uint32,uint32)".
    void SetDefaultCharSetting(std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex,
                               std::uint32_t enableIndex) {
        m_default.Set(volumeIndex, maxVolumeIndex, enableIndex);
    }
    // "void SetCharSetting(string &in,uint32,uint32,uint32)".
    void SetCharSetting(const std::string& key, std::uint32_t volumeIndex,
                        std::uint32_t maxVolumeIndex, std::uint32_t enableIndex) {
        FindOrCreateInfo(key).Set(volumeIndex, maxVolumeIndex, enableIndex);
    }

private:
    CCharacterInfo m_default;
    std::unordered_map<std::string, std::unique_ptr<CCharacterInfo>> m_entries;
};
