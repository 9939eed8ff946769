#include "program/Program.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "game/app/SystemInfoPort.h"
#include "game/novel/MessageLogManager.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SnapImage.h"
#include "presentation/script/SystemInfo.h"

#include <string>
#include <utility>

namespace {

void WriteFontLine(const std::string& line) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::PeekInstance()) {
        log->Write("%s\n", line.c_str());
    }
}

} // namespace

void ReleaseGameManagers() {
    CQZSingleton<CSEManager>::Release();
    CQZSingleton<CLoopSEManager>::Release();
    CQZSingleton<CBGMManager>::Release();
    CQZSingleton<CConfigDataManager>::Release();
    CQZSingleton<CNovelSystem>::Release();
    CQZSingleton<CMessageLogManager>::Release();
    CQZSingleton<CSystemInfo>::Release();
    CQZSingleton<CSnapImage>::Release();
    CQZSingleton<CSaveDataManager>::Release();
    CQZSingleton<CGameParameterManager>::Release();
    CQZSingleton<CGameFlagsManager>::Release();
}

CProgram::CProgram() {
    SetSystemInfoPort(&SystemInfoPort());
    CNovelSystem::SetMemberFactory(&m_novelMembers);
    // The font layer's lines go to log.txt with the rest.
    m_previousFontSink = qzgdi::SetLogSink(&WriteFontLine);
}

CProgram::~CProgram() {
    qzgdi::SetLogSink(std::move(m_previousFontSink));
    CNovelSystem::SetMemberFactory(nullptr);
    SetSystemInfoPort(nullptr);
}

GameWiring CProgram::Wiring() {
    GameWiring wiring;
    wiring.sceneFactory = &m_scenes;
    return wiring;
}

int ProgramMain() {
    // Static, so the ports outlive every singleton the run creates.
    static CProgram program;
    const int status = GameMain(program.Wiring());
    ReleaseGameManagers();
    // Its texture and quad leave their registries while those still exist.
    CQZSingleton<QZResolutionAdjuster>::Release();
    // The glyph cache's fonts go first; then FreeType and fontconfig end while the program
    // still runs, not in a static destructor.
    CQZSingleton<CQZFontTextureManager>::Release();
    qzgdi::Shutdown();
    return status;
}
