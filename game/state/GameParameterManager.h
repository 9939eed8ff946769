#pragma once
// The story's integer parameters, saved in every save game as ("GameParameter", 0). The system
// settings script sizes them at start-up; the scenario's typed operands of kind 2 read and
// write them. Held by CQZSingleton<CGameParameterManager>.
//
// Record: u32 count, then count int32 values.

#include "game/state/SavedObject.h"
#include "game/state/StateLog.h"

#include <cstdint>
#include <vector>

class CGameParameterManager : public ISavedObject<_tagSaveData> {
public:
    // More parameters than any story needs; a larger allocation is refused.
    static constexpr std::uint32_t kMaxParameters = 1u << 20;

    CGameParameterManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // Takes min(stored, allocated) values and clears the rest; the size stays.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    virtual void Free();
    // n values, all 0. Above kMaxParameters: one log line and nothing changes.
    virtual void Alloc(std::uint32_t n);
    // Outside the parameters Get gives 0 and Set does nothing; each such index is logged once.
    virtual std::int32_t Get(std::uint32_t index);
    virtual void Set(std::uint32_t index, std::int32_t value);

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_values.size()); }

private:
    bool InRange(std::uint32_t index, const char* what);

    std::vector<std::int32_t> m_values;
    CLoggedIndices m_logged;
};
