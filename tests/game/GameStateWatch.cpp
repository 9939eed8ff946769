// The game's singletons join the check after every test: a test that leaves one alive hands
// the next its values, such as a settings file already read in this run.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SnapImage.h"
#include "tests/support/TestMain.h"

namespace {

template <class T>
std::string Alive() {
    return CQZSingleton<T>::PeekInstance() != nullptr ? "alive" : "none";
}

const qztest::WatchedState kWatches[] = {
    {"config data", Alive<CConfigDataManager>},
    {"game flags", Alive<CGameFlagsManager>},
    {"game parameters", Alive<CGameParameterManager>},
    {"sound effects", Alive<CSEManager>},
    {"music", Alive<CBGMManager>},
    {"loop sound effects", Alive<CLoopSEManager>},
    {"save slots", Alive<CSaveDataManager>},
    {"message log", Alive<CMessageLogManager>},
    {"snap image", Alive<CSnapImage>},
    {"novel system", Alive<CNovelSystem>},
};

} // namespace
