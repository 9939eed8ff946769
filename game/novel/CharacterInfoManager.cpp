/*
 * Keeps voice settings per character key: reading falls back to the default entry, while writing
 * first makes the key's own entry.
 */
#include "game/novel/CharacterInfoManager.h"

void CCharacterInfo::Set(std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex,
                         std::uint32_t enableIndex) {
    m_volumeIndex = volumeIndex;
    m_maxVolumeIndex = maxVolumeIndex;
    m_enableIndex = enableIndex;
    m_set = true;
}

CCharacterInfo& CCharacterInfoManager::FindOrCreateInfo(const std::string& key) {
    // operator[] adds a null pointer for a new key, so the null test below detects first use.
    std::unique_ptr<CCharacterInfo>& entry = m_entries[key];
    if (entry == nullptr) {
        entry = std::make_unique<CCharacterInfo>();
    }
    return *entry;
}

const CCharacterInfo& CCharacterInfoManager::GetInfo(const std::string& key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() ? *it->second : m_default;
}
