#pragma once
// How the sound managers read the player's settings: through the config data, created on
// first use like every reader of it.

#include <cstdint>

// CConfigDataManager::GetVolume(valueIndex, maxIndex, numerator, denominator).
float GetSoundVolume(std::int32_t valueIndex, std::uint32_t maxIndex, std::uint32_t numerator,
                     std::uint32_t denominator);
// The setting of valueIndex is above 0.
bool IsSoundSettingOn(std::int32_t valueIndex);
