#include "game/state/SaveDataManager.h"

void CSaveDataManager::Free() {
    m_total = 0;
    m_visible = 0;
}

bool CSaveDataManager::SetSaveDataInfo(int total, int visible) {
    if (total < 0 || visible < 0 || visible > kMaxVisibleSlots) {
        return false;
    }
    Free();
    m_total = total;
    m_visible = visible;
    return true;
}

bool CSaveDataManager::SetDigitPlacement(std::uint32_t position, float x, float y, float z) {
    if (position >= kDigitPositions) {
        return false;
    }
    m_placements[position] = {x, y, z};
    return true;
}

bool CSaveDataManager::SetDigitPatternNumber(std::uint32_t digit, std::uint32_t pattern) {
    if (digit >= kDecimalDigits) {
        return false;
    }
    m_patterns[digit] = static_cast<std::int32_t>(pattern);
    return true;
}
