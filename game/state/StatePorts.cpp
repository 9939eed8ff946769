#include "game/state/StatePorts.h"

#include "engine/core/QZSingleton.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameParameterManager.h"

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
