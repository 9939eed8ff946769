#pragma once
// The composition root: the one place that sees every layer. It hands each component's real
// implementation to the ports of the layers below and runs the game with them.

#include "game/app/GameMain.h"
#include "platform/gdi/Backend.h"
#include "program/NovelMemberFactory.h"
#include "program/SceneFactory.h"

class CProgram {
public:
    // Installs the process-wide ports; the destructor takes them back.
    CProgram();
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // What the game application is built with.
    GameWiring Wiring();

private:
    CDefoNovelMemberFactory m_novelMembers;
    CProgramSceneFactory m_scenes;
    qzgdi::LogSink m_previousFontSink;
};

// The whole program as qzgame runs it; its exit status. The scripted runs of the tests hand in
// a frame hook; qzgame never does.
int ProgramMain(IFrameHookPort* frameHook = nullptr);

// The game's managers, last made first, while every holder and registry they reach still
// exists: the holders are templates, whose static destruction keeps no order, and a manager's
// destructor may reach another's holder (the novel system the message log's).
void ReleaseGameManagers();
