/*
 * Holds a table of integers that scripts read and write by index, and saves it with its count.
 * Alloc sets the size; Get and Set both pass through InRange, which guards the vector. Load
 * changes values but not the size, so Alloc has to come first for stored values to be taken.
 */
#include "game/state/GameParameterManager.h"

#include <algorithm>
#include <string>

CGameParameterManager::CGameParameterManager() {
    Register("GameParameter", 0);
}

void CGameParameterManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, GetCount());
    for (std::int32_t value : m_values) {
        QZLib::WriteLE(out, value);
    }
}

void CGameParameterManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto stored = QZLib::ReadLE<std::uint32_t>(in);
    // Dividing the bytes left avoids a stored × 4 that could overflow. Once this passes, the reads
    // below cannot run out, so they may write straight into the members.
    if (stored > in.GetRemaining() / 4) {
        throw SaveDataLoader3::read_error("GameParameter: " + std::to_string(stored) +
                                          " values need more than the " +
                                          std::to_string(in.GetRemaining()) + " bytes left");
    }
    const std::uint32_t kept = std::min(stored, GetCount());
    for (std::uint32_t i = 0; i < kept; ++i) {
        m_values[i] = QZLib::ReadLE<std::int32_t>(in);
    }
    // With 3 values stored and 5 allocated, parameters 3 and 4 become 0 instead of keeping values
    // from before the load.
    std::fill(m_values.begin() + kept, m_values.end(), 0);
}

void CGameParameterManager::Free() {
    m_values.clear();
    m_values.shrink_to_fit();
}

void CGameParameterManager::Alloc(std::uint32_t n) {
    if (n > kMaxParameters) {
        WriteStateLog("AllocGameParam: %u parameters refused (at most %u)\n", n, kMaxParameters);
        return;
    }
    Free();
    m_values.assign(n, 0);
}

bool CGameParameterManager::InRange(std::uint32_t index, const char* what) {
    if (index < GetCount()) {
        return true;
    }
    // Get and Set share the set: an index logged by one is silent in the other.
    if (m_logged.First(index)) {
        WriteStateLog("CGameParameterManager::%s: parameter %u is outside the %u parameters\n",
                      what, index, GetCount());
    }
    return false;
}

std::int32_t CGameParameterManager::Get(std::uint32_t index) {
    return InRange(index, "Get") ? m_values[index] : 0;
}

void CGameParameterManager::Set(std::uint32_t index, std::int32_t value) {
    if (InRange(index, "Set")) {
        m_values[index] = value;
    }
}
