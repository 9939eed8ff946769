#include "program/Program.h"

#include "engine/core/QZSingleton.h"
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
}

CProgram::~CProgram() {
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
    return status;
}
