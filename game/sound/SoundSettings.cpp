/*
 * Answers the sound code's questions about volumes and switches from the config data, fetched anew
 * on each call, so a changed setting shows at the next question.
 */
#include "game/sound/SoundSettings.h"

#include "engine/core/QZSingleton.h"
#include "game/state/ConfigDataManager.h"

float GetSoundVolume(std::int32_t valueIndex, std::uint32_t maxIndex, std::uint32_t numerator,
                     std::uint32_t denominator) {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    // Without config data the result is silence.
    return config != nullptr ? config->GetVolume(valueIndex, maxIndex, numerator, denominator)
                             : 0.0f;
}

bool IsSoundSettingOn(std::int32_t valueIndex) {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    return config != nullptr && config->IsConfigOn(valueIndex);
}
