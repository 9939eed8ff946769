#pragma once
// The game-state ports as the program has them: the typed operands' kind 2 goes to
// CQZSingleton<CGameParameterManager>, kind 3 to CQZSingleton<CConfigDataManager>; the novel
// machine's snap image to CQZSingleton<CSnapImage>.

#include "game/novel/NovelPorts.h"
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

class CDefoSnapImagePort : public ISnapImagePort {
public:
    void SetFileFlag(std::int32_t flag) override;
    // A file that does not load leaves the picture as it was, with the file layer's log line.
    void LoadFromFile(std::string_view name) override;
};
