#include "program/Program.h"

#include "game/app/SystemInfoPort.h"
#include "presentation/script/SystemInfo.h"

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
    return GameMain(program.Wiring());
}
