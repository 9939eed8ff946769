#pragma once
// The game as the save-game fuzz target and its seed writer both see it: a game folder of its
// own, a short story served from memory, and every saved object of the game registered: the
// flags, the parameters, the log, the novel system with recording members (each keeps a few
// words as its record), the scene flow's machine, the music, the loop effects, the effects and
// the snap image. No device and no sound engine: sound files are looked up and refused.

#include <string>

namespace qzfuzz {

// The story's code file, as the novel system loads it.
constexpr char kStoryFile[] = "bin\\story.bin";
// The save the fuzz target reads: slot 0 of the default pattern.
constexpr char kSaveFile[] = "save_00000.sav";

// Builds the world once; later calls do nothing. False when it cannot be built.
bool EnterSaveGameWorld();
// The game folder, ending in '/'.
const std::string& WorldFolder();

} // namespace qzfuzz
