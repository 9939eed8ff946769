#pragma once
// The novel scene's save games as the program has them: the checks and the load of
// game/state/SaveGame.h on the files the load natives name.

#include "game/scene/ScenePorts.h"

class CDefoSaveGamePort : public ISaveGamePort {
public:
    bool CanLoadGame(std::string_view path) override;
    bool LoadGame(std::string_view path) override;
};
