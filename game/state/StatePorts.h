#pragma once
// The typed operands' ports as the program has them: kind 2 goes to
// CQZSingleton<CGameParameterManager>, kind 3 to CQZSingleton<CConfigDataManager>.

#include "game/vm/CorePorts.h"

class CDefoGameParameterPort : public IGameParameterPort {
public:
    std::int32_t Get(std::uint32_t index) override;
    void Set(std::uint32_t index, std::int32_t value) override;
};

class CDefoConfigValuePort : public IConfigValuePort {
public:
    std::int32_t GetConfigValue(std::int32_t index) override;
    void SetConfigValue(std::int32_t index, std::int32_t value) override;
};
