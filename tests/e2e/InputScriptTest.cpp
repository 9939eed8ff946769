// The input script of qzgame_scripted: what each line becomes, and the one line of error a bad
// one gives.

#include "tests/e2e/InputScript.h"

#include "platform/dinput/DInput.h"

#include <gtest/gtest.h>

namespace {

using qztest::InputCommand;

// Runs one script through the parser and compares the resulting commands, in order, with a table
// of the same length. A field that a command has no use for must keep its default, so a wheel line
// also has to leave code, down and y at zero or false.
TEST(InputScript, EachCommandBecomesWhatTheDevicesAreToldAtItsFrame) {
    // The untidy lines are deliberate: a comment, a blank line, a CRLF ending, and leading,
    // repeated and trailing spaces must all leave no trace in the result. Frame 3 stands before
    // frame 2 because commands are expected in the order written, not sorted by frame.
    const std::string text = "# the first click\n"
                             "\n"
                             "1 key RETURN down\r\n"
                             "  3   key LCONTROL up  \n"
                             "2 mouse middle down\n"
                             "4 wheel -2\n"
                             "5 pointer 400 -3\n"
                             "900 close\n"
                             "fail initialize\n";
    std::string error;
    std::optional<qztest::InputScript> script = qztest::ParseInputScript(text, "s.txt", &error);
    ASSERT_TRUE(script) << error;
    // One row per command line of the text; the comment and the blank line have none. For example,
    // "2 mouse middle down" gives code 2, and "4 wheel -2" puts its notches in x.
    const struct {
        InputCommand::Kind kind;
        int frame, code;
        bool down;
        int x, y;
    } expected[] = {
        {InputCommand::Key, 1, DIK_RETURN, true, 0, 0},
        {InputCommand::Key, 3, DIK_LCONTROL, false, 0, 0},
        {InputCommand::Mouse, 2, 2, true, 0, 0},
        {InputCommand::Wheel, 4, 0, false, -2, 0},
        {InputCommand::Pointer, 5, 0, false, 400, -3},
        {InputCommand::Close, 900, 0, false, 0, 0},
        {InputCommand::FailInitialize, 0, 0, false, 0, 0},
    };
    // This must stop the test on a mismatch, since the loop below indexes the commands by the
    // table's size.
    ASSERT_EQ(script->commands.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const InputCommand& c = script->commands[i];
        EXPECT_EQ(c.kind, expected[i].kind) << i;
        EXPECT_EQ(c.frame, expected[i].frame) << i;
        EXPECT_EQ(c.code, expected[i].code) << i;
        EXPECT_EQ(c.down, expected[i].down) << i;
        EXPECT_EQ(c.x, expected[i].x) << i;
        EXPECT_EQ(c.y, expected[i].y) << i;
    }
    // An empty text is a valid script with no commands, not an error.
    EXPECT_TRUE(qztest::ParseInputScript("", "empty", &error)->commands.empty());
}

// Covers both forms of dump, with and without a rectangle. The rectangle's four numbers all
// differ, so any two of them swapped by the parser would show.
TEST(InputScript, DumpsNameTheirFileAndRectangle) {
    std::string error;
    std::optional<qztest::InputScript> script =
        qztest::ParseInputScript("7 dump /tmp/a.ppm\n8 dump b.ppm 40 400 720 96\n", "d", &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->commands.size(), 2u);
    const InputCommand& whole = script->commands[0];
    EXPECT_EQ(whole.kind, InputCommand::Dump);
    EXPECT_EQ(whole.frame, 7);
    EXPECT_EQ(whole.file, "/tmp/a.ppm");
    // With no rectangle given the width stays 0, which stands for the whole frame.
    EXPECT_EQ(whole.width, 0);
    const InputCommand& part = script->commands[1];
    EXPECT_EQ(part.file, "b.ppm");
    EXPECT_EQ(part.x, 40);
    EXPECT_EQ(part.y, 400);
    EXPECT_EQ(part.width, 720);
    EXPECT_EQ(part.height, 96);
}

// Each case is a single bad line with the exact message it must give. Several sit just past a
// limit: frame 0, 10001 notches, a dump width of 0, and a frame number too large for a 32-bit int.
TEST(InputScript, ABadLineIsNamedWithItsNumber) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"0 close", "'0' is not a frame number (1 or more)"},
        {"-1 close", "'-1' is not a frame number (1 or more)"},
        {"+1 close", "'+1' is not a frame number (1 or more)"},
        {"1x close", "'1x' is not a frame number (1 or more)"},
        {"99999999999 close", "'99999999999' is not a frame number (1 or more)"},
        {"close", "'close' is not a frame number (1 or more)"},
        {"5", "a command must follow the frame number"},
        {"5 jump", "unknown command 'jump' (key, mouse, wheel, pointer, dump, close)"},
        {"5 key return down", "unknown key 'return' (DirectInput names without DIK_: RETURN, "
                              "SPACE, LCONTROL ...)"},
        {"5 key DIK_RETURN down", "unknown key 'DIK_RETURN' (DirectInput names without DIK_: "
                                  "RETURN, SPACE, LCONTROL ...)"},
        {"5 key RETURN", "expected 'key NAME down|up'"},
        {"5 key RETURN pressed", "expected down or up after the key, not 'pressed'"},
        {"5 key RETURN down now", "expected 'key NAME down|up'"},
        {"5 mouse fourth down", "expected 'mouse left|right|middle down|up'"},
        {"5 mouse left", "expected 'mouse left|right|middle down|up'"},
        {"5 wheel", "expected 'wheel N' with N notches from -10000 to 10000"},
        {"5 wheel 1.5", "expected 'wheel N' with N notches from -10000 to 10000"},
        {"5 wheel 10001", "expected 'wheel N' with N notches from -10000 to 10000"},
        {"5 pointer 3", "expected 'pointer X Y' in window pixels"},
        {"5 pointer 3 y", "expected 'pointer X Y' in window pixels"},
        {"5 close now", "'close' takes nothing after it"},
        {"5 dump", "expected 'dump NAME' or 'dump NAME X Y W H'"},
        {"5 dump a.ppm 1 2 3", "expected 'dump NAME' or 'dump NAME X Y W H'"},
        {"5 dump a.ppm 0 0 0 10", "expected 'dump NAME X Y W H' with X, Y from 0 and W, H from 1"},
        {"5 dump a.ppm -1 0 10 10",
         "expected 'dump NAME X Y W H' with X, Y from 0 and W, H from 1"},
        {"fail keyboard", "expected 'fail create' or 'fail initialize'"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string text = std::string("1 close\n# fine so far\n") + c.line + "\n2 close\n";
        // One bad line rejects the whole script, although the lines around it are fine.
        EXPECT_FALSE(qztest::ParseInputScript(text, "in.txt", &error)) << c.line;
        // The whole text is compared, so a case such as "5 key RETURN" must give "in.txt:3:
        // expected 'key NAME down|up'" and nothing more, not even a line break.
        EXPECT_EQ(error, std::string("in.txt:3: ") + c.message) << c.line;
    }
}

} // namespace
