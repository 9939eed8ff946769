// Saving and loading the sample game from outside, two runs of qzgame_scripted in one game
// folder: the first clicks to the story's second line and saves there; the second, at the
// first line, is refused a damaged save, loads the first run's save through the novel scene's
// load sequence and saves again once the restored click wait has come. Both saves are read
// back with qzsave.

#include "tests/e2e/GameProcess.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr char kSlot1[] = "save/save_00001.sav";
constexpr char kSlot2[] = "save/save_00002.sav";
constexpr char kSlot3[] = "save/save_00003.sav";

void CopyDemo(const qztest::GameFolder& game) {
    for (const char* folder : {"AS", "bgm", "bin", "se", "voice"}) {
        std::filesystem::copy(std::string(QZ_DEMO_DIR) + "/" + folder, game / folder,
                              std::filesystem::copy_options::recursive);
    }
}

// The game run with the script; its exit status checked.
void Play(const qztest::GameFolder& game, const qztest::TempDir& runtime, const std::string& script,
          const std::string& audio) {
    game.Write("input.txt", script);
    qztest::GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                           {"QZ_INPUT_SCRIPT", game / "input.txt"},
                                           {"SDL_AUDIODRIVER", "disk"},
                                           {"SDL_DISKAUDIOFILE", audio},
                                           {"SDL_DISKAUDIODELAY", ""}}));
    ASSERT_EQ(process.Wait(120000), 0) << process.Stderr();
}

std::string Fields(const std::string& path) {
    qztest::ProgramResult dump = qztest::RunProgram({QZSAVE_EXE, "dump", "--fields", path});
    EXPECT_EQ(dump.status, 0) << dump.err;
    return dump.out;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(SaveLoadGame, ASaveAtTheSecondLineLoadsIntoAnotherRunAndSavesTheSameAgain) {
    qztest::TempDir runtime;
    qztest::TempDir out;
    qztest::GameFolder game(qztest::kScriptedGame);
    CopyDemo(game);

    // Run 1: the title, then story01's first line; a click past it, the timed wait, the second
    // line's click wait from about frame 130 on; the save there.
    Play(game, runtime, "90 mouse left down\n91 mouse left up\n240 save 1\n270 close\n",
         out / "first.raw");
    const std::string first = Fields(game / kSlot1);
    ASSERT_NE(first.find("  message number 1\n"), std::string::npos) << first;
    ASSERT_NE(first.find("  parameter 0 = 1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  wait kind 0\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  entries 2\n"), std::string::npos) << first;
    EXPECT_NE(first.find("file bgm\\theme.ogg"), std::string::npos) << first;
    EXPECT_NE(first.find("  size 160 x 120, 57600 pixel bytes\n"), std::string::npos) << first;

    // Run 2: at the first line. A damaged save is refused and the story stays; then slot 1's
    // load from frame 160: the fade out, the load at frame 191, the restored click wait at 221.
    game.Write(kSlot3, "not a save");
    Play(game, runtime, "150 load 3\n160 load 1\n240 save 2\n270 close\n", out / "second.raw");
    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(Count(log, "save\\save_00003.sav"), 1) << log;
    EXPECT_EQ(Count(log, "The saved game [save\\save_00003.sav] cannot be loaded"), 1) << log;
    EXPECT_EQ(Count(log, "Failed to load the game"), 0) << log;
    EXPECT_EQ(qztest::ReadFile(game / kSlot3), "not a save");

    // Every record the same, field by field: the log, the parameter, the novel machine at the
    // second line, the music and its channels, and the thumbnail's size.
    const std::string second = Fields(game / kSlot2);
    EXPECT_EQ(second, first);
}

} // namespace
