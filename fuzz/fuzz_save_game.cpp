// One save file through everything that reads saves: CanLoadGame, LoadGame over the real
// registry (every manager of the game, the novel system with recording members, the scene
// flow's machine and the snap image), a save slot's update, and the inspector's field dump.
// The loads may change the game; each input then starts from what the last one left, as a
// player's loads do. Anything escaping, and any sanitizer report, is a bug.

#include "engine/file/SaveData.h"
#include "fuzz/SaveGameWorld.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "tools/save/RecordFields.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!qzfuzz::EnterSaveGameWorld()) {
        return 0;
    }
    const std::string host = qzfuzz::WorldFolder() + qzfuzz::kSaveFile;
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CanLoadGame(qzfuzz::kSaveFile);
    LoadGame(qzfuzz::kSaveFile);
    CSaveDataInfoNode node;
    node.Update(0);
    SaveDataLoader3::SaveData container;
    try {
        ReadSaveDataHostFile(host, container);
        std::string text;
        std::string error;
        qztools::DumpContainerFields(container, text, error);
    } catch (const SaveDataLoader3::read_error&) {
    }
    return 0;
}
