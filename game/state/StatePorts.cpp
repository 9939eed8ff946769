/*
 * Passes requests for game parameters, config values and the snap image on to the singletons that
 * hold them. The singleton is fetched anew in each call, so the ports keep no pointer and no
 * state. When GetInstance gives null, a read returns 0 and a write is dropped.
 */
#include "game/state/StatePorts.h"

#include "engine/core/QZSingleton.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SnapImage.h"

#include <string>

std::int32_t CDefoGameParameterPort::Get(std::uint32_t index) {
    CGameParameterManager* params = CQZSingleton<CGameParameterManager>::GetInstance();
    return params != nullptr ? params->Get(index) : 0;
}

void CDefoGameParameterPort::Set(std::uint32_t index, std::int32_t value) {
    if (CGameParameterManager* params = CQZSingleton<CGameParameterManager>::GetInstance()) {
        params->Set(index, value);
    }
}

std::int32_t CDefoConfigValuePort::GetConfigValue(std::int32_t index) {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    return config != nullptr ? config->GetConfigValue(index) : 0;
}

void CDefoConfigValuePort::SetConfigValue(std::int32_t index, std::int32_t value) {
    if (CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance()) {
        config->SetConfigValue(index, value);
    }
}

void CDefoSnapImagePort::SetFileFlag(std::int32_t flag) {
    if (CSnapImage* snap = CQZSingleton<CSnapImage>::GetInstance()) {
        // Reduced to 0 or 1 before it is narrowed to a byte; a flag of 256 would otherwise arrive
        // as 0.
        snap->SetFileFlag(flag != 0 ? 1 : 0);
    }
}

void CDefoSnapImagePort::LoadFromFile(std::string_view name) {
    if (CSnapImage* snap = CQZSingleton<CSnapImage>::GetInstance()) {
        // The result is dropped, so the caller does not learn of a failure.
        snap->LoadFromFile(std::string(name));
    }
}
