#pragma once
// The story's boolean flags, saved in every save game as ("GameFlags", 0). The system settings
// script sizes them at start-up. Held by CQZSingleton<CGameFlagsManager>.
//
// Record: u32 flag count, then (count + 7) / 8 bytes; flag i is bit i % 8 of byte i / 8.

#include "game/state/SavedObject.h"

#include <cstdint>
#include <vector>

class CGameFlagsManager : public ISavedObject<_tagSaveData> {
public:
    // More flags than any story needs; a larger allocation is refused.
    static constexpr std::uint32_t kMaxFlags = 1u << 20;

    CGameFlagsManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // Takes min(stored, allocated) flags and clears the rest; the size stays.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    // n flags, all clear. Above kMaxFlags: one log line and nothing changes.
    virtual void Alloc(std::uint32_t n);
    // An index at or beyond the count is ignored (false for Get).
    virtual void Set(std::uint32_t index, bool on);
    virtual bool Get(std::uint32_t index) const;
    virtual void ClearAll();

    std::uint32_t GetFlagCount() const { return m_flagCount; }
    std::uint32_t GetByteCount() const { return static_cast<std::uint32_t>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_flagCount = 0;
};
