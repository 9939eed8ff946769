// The sample game's message window, played from outside through qzgame_scripted: its buttons
// take the clicks they are given, so a click on one never advances the story.

#include "tests/e2e/GameProcess.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Played {
    std::string log;
    std::string fields;
};

// The sample game in a fresh folder, driven by the input script to its close.
Played Play(const std::string& input) {
    qztest::TempDir runtime;
    qztest::GameFolder game(qztest::kScriptedGame);
    for (const char* folder : {"AS", "bgm", "bin", "se", "sys", "voice"}) {
        std::filesystem::copy(std::string(QZ_DEMO_DIR) + "/" + folder, game / folder,
                              std::filesystem::copy_options::recursive);
    }
    game.Write("input.txt", input);
    qztest::GameProcess process;
    Played played;
    if (!process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                    {"QZ_INPUT_SCRIPT", game / "input.txt"}})) {
        ADD_FAILURE() << "the game did not start";
        return played;
    }
    const std::optional<int> status = process.Wait(50000);
    EXPECT_EQ(status, 0) << process.Stderr();
    played.log = qztest::ReadFile(game / "log.txt");
    qztest::ProgramResult dump =
        qztest::RunProgram({QZSAVE_EXE, "dump", "--fields", game / "cfg.cfg"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    played.fields = dump.out;
    return played;
}

// The pointer rests on (x, y) from frame 200, the left button goes down at 250 and up at 251:
// by then the story waits for a click after its first line.
std::string ClickAt(int x, int y) {
    return "200 pointer " + std::to_string(x) + " " + std::to_string(y) +
           "\n250 mouse left down\n251 mouse left up\n400 close\n";
}

constexpr char kFirstOnly[] = "  file bin\\story01.bin: 64 bits, set 0; flag 0\n";
constexpr char kBoth[] = "  file bin\\story01.bin: 64 bits, set 0 1; flag 0\n";

void ExpectCleanLog(const std::string& log) {
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
}

TEST(MessageWindow, AClickOnReplayDoesNotAdvanceTheStory) {
    const Played played = Play(ClickAt(750, 580));
    EXPECT_NE(played.fields.find(kFirstOnly), std::string::npos) << played.fields;
    ExpectCleanLog(played.log);
}

TEST(MessageWindow, TheSameClickOnTheSceneAdvancesIt) {
    const Played played = Play(ClickAt(400, 100));
    EXPECT_NE(played.fields.find(kBoth), std::string::npos) << played.fields;
    ExpectCleanLog(played.log);
}

// Auto mode takes the story on by itself.
TEST(MessageWindow, AClickOnAutoAloneBringsTheNextLine) {
    const Played played = Play(ClickAt(670, 580));
    EXPECT_NE(played.fields.find(kBoth), std::string::npos) << played.fields;
    ExpectCleanLog(played.log);
}

} // namespace
