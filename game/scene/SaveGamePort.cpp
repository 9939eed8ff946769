/*
 * Passes the novel scene's load check and load to the global functions; without the :: each would
 * call itself.
 */
#include "game/scene/SaveGamePort.h"

#include "game/state/SaveGame.h"

#include <string>

bool CDefoSaveGamePort::CanLoadGame(std::string_view path) {
    return ::CanLoadGame(std::string(path));
}

bool CDefoSaveGamePort::LoadGame(std::string_view path) {
    return ::LoadGame(std::string(path));
}
