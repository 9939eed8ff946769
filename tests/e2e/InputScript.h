#pragma once
// The input script of qzgame_scripted: one command a line, run by the scripted input devices.
//
//   FRAME key NAME down|up          a key by its DirectInput name without DIK_: RETURN, SPACE,
//                                   LCONTROL, NUMPADENTER, UP ...
//   FRAME mouse left|right|middle down|up
//   FRAME wheel N                   N notches, positive away from the player
//   FRAME pointer X Y               the cursor, in pixels of the game's window
//   FRAME close                     the window's close button, after that frame
//   FRAME dump NAME [X Y W H]       that frame's back buffer, or the rectangle of it, to the
//                                   file NAME as a binary PPM; a frame that is not drawn
//                                   writes nothing
//   fail create|initialize          DirectInput cannot be made / initialised
//
// FRAME counts the game's frames from 1 (each frame polls the devices once). Keys and buttons
// stay as set until set again. Blank lines and lines starting with # are skipped.

#include <optional>
#include <string>
#include <vector>

namespace qztest {

struct InputCommand {
    enum Kind { Key, Mouse, Wheel, Pointer, Close, Dump, FailCreate, FailInitialize } kind;
    int frame = 0; // 0 for the fail commands
    int code = 0;  // key code, or mouse button index (0 left, 1 right, 2 middle)
    bool down = false;
    int x = 0; // wheel notches, pointer x, dump rectangle
    int y = 0;
    int width = 0; // dump rectangle; 0 for the whole frame
    int height = 0;
    std::string file; // dump
};

struct InputScript {
    std::vector<InputCommand> commands;
};

// The script, or nothing with `error` set to one line: "NAME:LINE: what is wrong".
std::optional<InputScript> ParseInputScript(const std::string& text, const std::string& name,
                                            std::string* error);

// Installs the scripted input devices and hands them the script. Close posts the close
// request to the main window; dumps are written at the Present of their frame.
void InstallInputScript(const InputScript& script);

} // namespace qztest
