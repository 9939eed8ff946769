// qzgame_scripted from outside, as the end-to-end tests run it: a game folder with its own copy,
// an input script, the log and the exit status.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tests/support/InputFixtures.h"

#include <gtest/gtest.h>

namespace {

using qztest::GameFolder;
using qztest::GameProcess;

// The script beside the game; its path.
std::string WriteScript(const GameFolder& game, const std::string& text) {
    // The script must be on disk before the process starts. Callers get that by calling this while
    // building Start's environment or earlier.
    game.Write("input.txt", text);
    return game / "input.txt";
}

class ScriptedGame : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each test has its own runtime directory.
    // Games started in a loop within one test share it, and each is waited for before the next
    // starts.
    qztest::TempDir m_runtime;
};

// No signal is sent: the run has to end through the script's close at frame 10. The script never
// lets go of RETURN or the left button, so both are still down when the close comes.
TEST_F(ScriptedGame, AScriptedCloseEndsTheRunWithTheInputLinesInTheLog) {
    GameFolder game(qztest::kScriptedGame);
    GameProcess process;
    ASSERT_TRUE(process.Start(
        game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()},
                     {"QZ_INPUT_SCRIPT",
                      WriteScript(game, "2 key RETURN down\n3 mouse left down\n10 close\n")}}));
    EXPECT_EQ(process.Wait(60000), 0) << process.Stderr();
    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_TRUE(qztest::LogsInputStartAndRelease(log)) << log;
}

// Dumps of whole frames and of a rectangle, each asked for at several frames in case one is
// not drawn; a rectangle outside the frame writes nothing and says so.
TEST_F(ScriptedGame, FramesAreDumpedWholeOrInPart) {
    GameFolder game(qztest::kScriptedGame);
    GameProcess process;
    std::string script;
    for (int frame = 20; frame <= 23; ++frame) {
        // The / operator binds tighter than +, so the path is joined first and the text is added
        // around it. All four frames write to the same file name, so one drawn frame is enough to
        // produce it.
        script += std::to_string(frame) + " dump " + game / "whole.ppm" + "\n";
        // The rectangle covers x 790 to 799 and y 590 to 599, the last pixels of an 800x600 frame,
        // so an edge check that is off by one would refuse it.
        script += std::to_string(frame) + " dump " + game / "part.ppm" + " 790 590 10 10\n";
    }
    // Starting at 795 with a width of 10 needs columns up to 804, five past the last one, 799.
    // Only the width is out of range; the rows fit.
    script += "21 dump " + game / "outside.ppm" + " 795 0 10 10\n";
    // Leaves several frames after the last dump request at 23 before the run ends.
    script += "30 close\n";
    ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()},
                                           {"QZ_INPUT_SCRIPT", WriteScript(game, script)}}));
    EXPECT_EQ(process.Wait(60000), 0) << process.Stderr() << qztest::ReadFile(game / "log.txt");
    qztest::Frame whole;
    ASSERT_TRUE(qztest::ReadFrame(game / "whole.ppm", &whole));
    EXPECT_EQ(whole.width, 800u);
    EXPECT_EQ(whole.height, 600u);
    qztest::Frame part;
    ASSERT_TRUE(qztest::ReadFrame(game / "part.ppm", &part));
    EXPECT_EQ(part.width, 10u);
    EXPECT_EQ(part.height, 10u);
    // Pixel (9, 9) of the part is (790 + 9, 590 + 9) = (799, 599) of the whole, so a wrong offset
    // or row order in the cut would show where the picture varies.
    EXPECT_EQ(part.At(9, 9), whole.At(799, 599));
    EXPECT_FALSE(qztest::FileExists(game / "outside.ppm"));
    // No temporary file may be left beside the finished dump.
    EXPECT_FALSE(qztest::FileExists(game / "whole.ppm.tmp"));
    EXPECT_NE(process.Stderr().find("frame 21: no 10x10 rectangle at 795,0 for " +
                                    game / "outside.ppm"),
              std::string::npos)
        << process.Stderr();
}

// The fail commands carry no frame number, as they act on start-up rather than on a frame. Status
// 1 tells this failure from the status 2 of a bad script.
TEST_F(ScriptedGame, WithoutDirectInputTheStartUpStopsWithStatus1) {
    const struct {
        const char* script;
        const std::string& line;
    } cases[] = {
        {"fail create\n", qztest::kInputNotCreatedLine},
        {"fail initialize\n", qztest::kInputNotInitializedLine},
    };
    for (const auto& c : cases) {
        GameFolder game(qztest::kScriptedGame);
        GameProcess process;
        ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()},
                                               {"QZ_INPUT_SCRIPT", WriteScript(game, c.script)}}));
        EXPECT_EQ(process.Wait(60000), 1) << c.script << process.Stderr();
        const std::string log = qztest::ReadFile(game / "log.txt");
        // The two texts are joined before the search, so the failure line must directly follow the
        // announcement, with nothing logged between them.
        EXPECT_NE(log.find("Initialize DirectInput...\n" + c.line), std::string::npos)
            << c.script << log;
        // No mention of XAudio2 means start-up stopped before the log reached sound.
        EXPECT_EQ(log.find("XAudio2"), std::string::npos) << c.script << log;
    }
}

TEST_F(ScriptedGame, ABadScriptStopsBeforeTheGameWithOneLine) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"1 key RETURN down\n2 key ENTER down\n",
         ":2: unknown key 'ENTER' (DirectInput names without DIK_: RETURN, SPACE, LCONTROL ...)\n"},
        {"0 close\n", ":1: '0' is not a frame number (1 or more)\n"},
    };
    for (const auto& c : cases) {
        GameFolder game(qztest::kScriptedGame);
        GameProcess process;
        // Kept in a variable because the expected message begins with this path, as in "<path>:2:
        // unknown key".
        const std::string script = WriteScript(game, c.script);
        ASSERT_TRUE(process.Start(
            game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()}, {"QZ_INPUT_SCRIPT", script}}));
        EXPECT_EQ(process.Wait(60000), 2) << c.script;
        // Compared whole rather than searched, so any further output on standard error fails the
        // test.
        EXPECT_EQ(process.Stderr(), "qzgame_scripted: " + script + c.error);
        // Nothing of the game ran.
        EXPECT_FALSE(qztest::FileExists(game / "log.txt"));
        EXPECT_FALSE(qztest::FileExists(game / "save"));
    }
    // A script that does not exist gives the same status 2, but its message has no line number,
    // since nothing was parsed.
    GameFolder game(qztest::kScriptedGame);
    GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()},
                                           {"QZ_INPUT_SCRIPT", game / "missing.txt"}}));
    EXPECT_EQ(process.Wait(60000), 2);
    EXPECT_EQ(process.Stderr(),
              "qzgame_scripted: cannot read the input script " + game / "missing.txt" + "\n");
}

} // namespace
