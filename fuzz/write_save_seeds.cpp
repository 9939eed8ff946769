// Writes the save-game fuzz seeds: the world's short story played to its first and its second
// click wait and saved there through SaveGame, and cut-short copies of each.
//   qz_write_save_seeds OUT_DIR

#include "engine/core/QZSingleton.h"
#include "fuzz/SaveGameWorld.h"
#include "game/novel/NovelSystem.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/SaveGame.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Runs the story until it yields a click wait (code 1); false when it ends first.
bool ToClickWait(CNovelSystem& system) {
    for (int i = 0; i < 16; ++i) {
        const std::int32_t code = system.GetVCPU().Run();
        if (code == 1) {
            return true;
        }
        if (code == 5) {
            return false;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz_write_save_seeds OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    if (!qzfuzz::EnterSaveGameWorld()) {
        return 1;
    }
    CNovelSystem& system = *CQZSingleton<CNovelSystem>::GetInstance();
    CQZSingleton<CGameFlagsManager>::GetInstance()->Set(5, true);
    bool ok = system.LoadScenario(qzfuzz::kStoryFile);
    const std::string save = qzfuzz::WorldFolder() + qzfuzz::kSaveFile;
    for (const char* name : {"line1", "line2"}) {
        ok = ok && ToClickWait(system) && SaveGame(qzfuzz::kSaveFile);
        const std::string bytes = ReadAll(save);
        ok = ok && bytes.size() > 40 && Write(out / (std::string(name) + ".sav"), bytes);
        // Cut inside the header, inside the first record and just before the end mark.
        for (std::size_t keep : {std::size_t(10), bytes.size() / 3, bytes.size() - 4}) {
            ok = ok && Write(out / (std::string(name) + "_cut" + std::to_string(keep) + ".sav"),
                             bytes.substr(0, keep));
        }
    }
    if (!ok) {
        std::fprintf(stderr, "qz_write_save_seeds: the story could not be played and saved\n");
        return 1;
    }
    return 0;
}
