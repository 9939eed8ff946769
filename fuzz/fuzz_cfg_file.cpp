// Arbitrary bytes as a scrambled "cfg.cfg": the container's read, then the config records'
// three loading passes over a fresh config data, then a save of what loaded. The container
// read error is expected; anything else escaping, and any sanitizer report, is a bug.

#include "engine/file/SaveData.h"
#include "game/state/ConfigDataManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The seeds are written with this mask, whatever the build's own is.
    std::vector<unsigned char> plain(data, data + size);
    for (unsigned char& c : plain) {
        c ^= 0xA5;
    }
    SaveDataLoader3::SaveData container;
    try {
        container.ReadBytes(plain.data(), plain.size());
    } catch (const SaveDataLoader3::read_error&) {
        return 0;
    }
    CConfigDataManager config;
    config.InitConfigValue(CFG_VOLUME_BGM, 100);
    try {
        LoadRegisteredConfigObjects(container);
    } catch (const SaveDataLoader3::read_error&) {
    }
    SaveDataLoader3::SaveData saved;
    SaveRegisteredConfigObjects(saved);
    return 0;
}
