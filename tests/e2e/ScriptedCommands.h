#pragma once
// The input script's game commands (snap, save, load, qsave, qload), run by qzgame_scripted's
// frame hook inside the frame's update, as the UI's natives will run: each makes the calls of
// its native.

#include "game/app/GameMain.h"
#include "tests/e2e/InputScript.h"

#include <vector>

namespace qztest {

class CScriptedGameCommands : public IFrameHookPort {
public:
    // The script's game commands; its other commands are the input devices'.
    explicit CScriptedGameCommands(const InputScript& script);
    // Frame n is the nth call, as the devices count their polls.
    void AfterBeginFrame() override;

private:
    void Run(const InputCommand& command);

    std::vector<InputCommand> m_commands;
    int m_frame = 0;
};

} // namespace qztest
