/*
 * Carries out the script's snap, save and load commands at the frames they name. The constructor
 * keeps just those five kinds; AfterBeginFrame advances the frame count and passes Run each kept
 * command due on that frame. Saves call SaveGame directly, while loads only leave a path and a
 * request with the novel system.
 */
#include "tests/e2e/ScriptedCommands.h"

#include "engine/core/QZSingleton.h"
#include "game/novel/NovelSystem.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "presentation/renderer/RenderProcess.h"

#include <algorithm>
#include <cstdio>

namespace qztest {

namespace {

// The slot shown at index i of the save screens.
int ShownSlot(int index) {
    CSaveDataManager* slots = CQZSingleton<CSaveDataManager>::GetInstance();
    // A negative view top counts as 0: index 3 gives slot 3 for a top of -1, and slot 13 for a top
    // of 10. The index itself is not checked.
    return std::max(slots->GetViewTop(), 0) + index;
}

// Request 5 with the file to load, as the load natives leave it for the novel scene.
void RequestLoad(const std::string& path) {
    CNovelSystem* novel = CQZSingleton<CNovelSystem>::PeekInstance();
    if (novel == nullptr) {
        std::fprintf(stderr, "qzgame_scripted: no novel system to load %s\n", path.c_str());
        return;
    }
    novel->SetPendingLoadPath(path);
    novel->SetRequest(kRequestLoad);
}

} // namespace

CScriptedGameCommands::CScriptedGameCommands(const InputScript& script) {
    for (const InputCommand& command : script.commands) {
        switch (command.kind) {
        case InputCommand::Snap:
        case InputCommand::Save:
        case InputCommand::Load:
        case InputCommand::QuickSave:
        case InputCommand::QuickLoad:
            m_commands.push_back(command);
            break;
        default:
            break;
        }
    }
}

void CScriptedGameCommands::AfterBeginFrame() {
    // Counted before the comparison, so the first call is frame 1. Commands sharing a frame run in
    // script order.
    ++m_frame;
    for (const InputCommand& command : m_commands) {
        if (command.frame == m_frame) {
            Run(command);
        }
    }
}

void CScriptedGameCommands::Run(const InputCommand& command) {
    switch (command.kind) {
    case InputCommand::Snap:
        // "void SnapNowFrame()".
        if (CRenderProcessSceneNovel* process = CRenderProcessSceneNovel::GetInstancePtr()) {
            process->RequestSnap();
        } else {
            std::fprintf(stderr, "qzgame_scripted: frame %d: no novel render process to snap\n",
                         m_frame);
        }
        break;
    case InputCommand::Save:
        // "void Save(uint32 i)".
        SaveGame(GetSaveFilePath(ShownSlot(command.code)));
        // Comes after the write, so that the refreshed slots can take in the new file.
        CQZSingleton<CSaveDataManager>::GetInstance()->UpdateAll();
        break;
    case InputCommand::Load:
        // "void Load(uint32 i)".
        RequestLoad(GetSaveFilePath(ShownSlot(command.code)));
        break;
    case InputCommand::QuickSave:
        // "void QuickSave()": the slots are not read again.
        SaveGame(GetSaveFilePath(-1));
        break;
    case InputCommand::QuickLoad: {
        // "void QuickLoad()".
        CSaveDataManager* slots = CQZSingleton<CSaveDataManager>::GetInstance();
        // QuickSave leaves the slots unrefreshed, so the node must be updated before Exists is
        // asked. With no quick save, nothing is requested or printed.
        slots->UpdateQuickSave();
        if (slots->GetQuickSaveNode().Exists()) {
            RequestLoad(GetSaveFilePath(-1));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace qztest
