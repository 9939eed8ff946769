// The sample game's message window, played from outside through qzgame_scripted: the
// speaker's name and the line in white, revealed character by character, and its buttons,
// which take the clicks they are given, so a click on one never advances the story.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Played {
    std::string log;
    std::string fields;
    // Every dump the run wrote, by file name.
    std::map<std::string, qztest::Frame> dumps;
    // The game folder, for the dumps' names in the input script.
    std::string folder;
};

// The sample game in a fresh folder, driven by the input script to its close.
Played Play(const std::string& input) {
    qztest::TempDir runtime;
    qztest::GameFolder game(qztest::kScriptedGame);
    game.CopySampleGame();
    // DIR in the input stands for the game folder.
    std::string script = input;
    for (std::size_t at = script.find("DIR/"); at != std::string::npos;
         at = script.find("DIR/", at)) {
        script.replace(at, 4, game / "");
    }
    game.Write("input.txt", script);
    qztest::GameProcess process;
    Played played;
    played.folder = game.Path();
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
    for (const auto& entry : std::filesystem::directory_iterator(game.Path())) {
        if (entry.path().extension() == ".ppm") {
            qztest::Frame frame;
            if (qztest::ReadFrame(entry.path().string(), &frame)) {
                played.dumps[entry.path().filename().string()] = std::move(frame);
            }
        }
    }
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

// The text rows as the message window places them: the name (buffer 1) at (48, 424), the
// line (buffer 0) at (48, 464), one 24-pixel cell a full-width character, 32 pixels a row.
constexpr int kCell = 24;
constexpr int kRowHeight = 32;
constexpr int kNameCells = 3;
constexpr int kLineCells = 15; // おはよう。今日はいい天気だね。
constexpr int kLastFrame = 340;

// A dump of the name row and the line's first row every frame up to kLastFrame.
std::string DumpTextRows() {
    std::string input;
    for (int f = 1; f <= kLastFrame; ++f) {
        input += std::to_string(f) + " dump DIR/n" + std::to_string(f) + ".ppm 48 424 " +
                 std::to_string(kNameCells * kCell) + " " + std::to_string(kRowHeight) + "\n";
        input += std::to_string(f) + " dump DIR/m" + std::to_string(f) + ".ppm 48 464 " +
                 std::to_string(kLineCells * kCell) + " " + std::to_string(kRowHeight) + "\n";
    }
    return input;
}

// Which cells of a row hold white text: at least 3 pixels whose channels are all 0xE0 or more
// (no picture of the sample and no button is that light).
std::vector<bool> LitCells(const qztest::Frame& row) {
    std::vector<bool> lit;
    for (unsigned c = 0; c < row.width / kCell; ++c) {
        int white = 0;
        for (unsigned y = 0; y < row.height; ++y) {
            for (unsigned x = c * kCell; x < (c + 1) * kCell; ++x) {
                const std::uint32_t p = row.At(x, y);
                white += (p >> 16) >= 0xE0 && ((p >> 8) & 0xFF) >= 0xE0 && (p & 0xFF) >= 0xE0;
            }
        }
        lit.push_back(white >= 3);
    }
    return lit;
}

// The number of lit cells when they are the first ones, else -1.
int LitPrefix(const qztest::Frame& row) {
    const std::vector<bool> lit = LitCells(row);
    int n = 0;
    while (n < int(lit.size()) && lit[n]) {
        ++n;
    }
    for (int c = n; c < int(lit.size()); ++c) {
        if (lit[c]) {
            return -1;
        }
    }
    return n;
}

// Frame f's dump of a row, or null when the frame was not drawn.
const qztest::Frame* Row(const Played& played, char row, int f) {
    auto it = played.dumps.find(std::string(1, row) + std::to_string(f) + ".ppm");
    return it != played.dumps.end() ? &it->second : nullptr;
}

// The first frame from `from` to `to` that was drawn, or null; a loaded machine may skip the
// drawing of a few frames.
const qztest::Frame* FirstDrawn(const Played& played, char row, int from, int to) {
    for (int f = from; f <= to; ++f) {
        if (const qztest::Frame* frame = Row(played, row, f)) {
            return frame;
        }
    }
    return nullptr;
}

// The lit line cells of every drawn frame, -1 where they are no prefix.
std::map<int, int> LineReveal(const Played& played, int from, int to) {
    std::map<int, int> reveal;
    for (int f = from; f <= to; ++f) {
        if (const qztest::Frame* row = Row(played, 'm', f)) {
            reveal[f] = LitPrefix(*row);
        }
    }
    return reveal;
}

std::string Describe(const std::map<int, int>& reveal) {
    std::string text;
    for (const auto& [f, n] : reveal) {
        text += std::to_string(f) + ":" + std::to_string(n) + " ";
    }
    return text;
}

// The frame the first line's first character shows in, from a run without clicks until the
// click wait's click at frame 250; 0 when it never does.
int FirstReveal(const std::map<int, int>& reveal) {
    for (const auto& [f, n] : reveal) {
        if (n > 0) {
            return f;
        }
    }
    return 0;
}

class MessageText : public testing::Test {
protected:
    // One run for the whole suite: the rows of every frame, the click wait's click at 250.
    static void SetUpTestSuite() {
        s_played = new Played(Play(DumpTextRows() + "200 pointer 400 100\n250 mouse left down\n"
                                                    "251 mouse left up\n" +
                                   std::to_string(kLastFrame) + " close\n"));
    }
    static void TearDownTestSuite() {
        delete s_played;
        s_played = nullptr;
    }
    static const Played& Run() { return *s_played; }

    static Played* s_played;
};

Played* MessageText::s_played = nullptr;

// The line comes one character every 3 frames (the sample's interval), ±1, and the name is
// there with it: two cells of ユキ, the third dark.
TEST_F(MessageText, TheLineRevealsACharacterEveryThreeFramesUnderItsSpeakersName) {
    const std::map<int, int> reveal = LineReveal(Run(), 1, 249);
    const int first = FirstReveal(reveal);
    ASSERT_GT(first, 0) << Describe(reveal) << Run().log;
    int full = 0;
    for (const auto& [f, n] : reveal) {
        if (f < first) {
            EXPECT_EQ(n, 0) << "frame " << f;
            continue;
        }
        const int expected = std::min(kLineCells, 1 + (f - first) / 3);
        EXPECT_GE(n, expected - 1) << "frame " << f << ": " << Describe(reveal);
        EXPECT_LE(n, expected + 1) << "frame " << f << ": " << Describe(reveal);
        if (n == kLineCells && full == 0) {
            full = f;
        }
        if (const qztest::Frame* name = Row(Run(), 'n', f)) {
            EXPECT_EQ(LitCells(*name), (std::vector<bool>{true, true, false})) << "frame " << f;
        }
    }
    EXPECT_GT(full, first) << Describe(reveal);
    EXPECT_LT(full, 240) << "the whole line before the click wait's click";
    ExpectCleanLog(Run().log);
}

// The click in the click wait brings ハル's line, after the story's timed wait of 30 frames:
// another name of two cells and a new reveal.
TEST_F(MessageText, TheClickWaitsClickBringsTheNextLine) {
    const qztest::Frame* before = FirstDrawn(Run(), 'n', 230, 249);
    ASSERT_NE(before, nullptr);
    const std::map<int, int> reveal = LineReveal(Run(), 250, kLastFrame);
    int restart = 0;
    for (const auto& [f, n] : reveal) {
        if (n >= 0 && n < kLineCells) {
            restart = f;
            break;
        }
    }
    ASSERT_GT(restart, 0) << Describe(reveal);
    EXPECT_GE(restart, 280) << Describe(reveal);
    EXPECT_LE(restart, 290) << Describe(reveal);
    // It rises again.
    int last = 0;
    for (const auto& [f, n] : reveal) {
        if (f >= restart + 12) {
            last = n;
        }
    }
    EXPECT_GE(last, 4) << Describe(reveal);
    const qztest::Frame* after = FirstDrawn(Run(), 'n', restart + 3, restart + 20);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(LitCells(*after), (std::vector<bool>{true, true, false}));
    EXPECT_NE(after->rgb, before->rgb) << "ハル is not ユキ";
}

// A click mid-line (away from every button) shows the whole line within 2 frames, and the
// buttons show their colours: all normal, then Auto lit under the pointer, pressed after a
// click, lit again once its handler has signalled.
TEST_F(MessageText, AClickMidLineShowsItAllAndTheButtonsShowTheirStates) {
    const int first = FirstReveal(LineReveal(Run(), 1, 249));
    ASSERT_GT(first, 0);
    const int click = first + 15;
    const int normal = first + 40, hover = first + 72, press = first + 80;
    std::string input = DumpTextRows() + "1 pointer 400 100\n";
    input += std::to_string(click) + " mouse left down\n" + std::to_string(click + 1) +
             " mouse left up\n";
    for (int f = normal - 15; f <= press + 40; ++f) {
        input += std::to_string(f) + " dump DIR/b" + std::to_string(f) + ".ppm 560 568 240 24\n";
    }
    input += std::to_string(hover - 8) + " pointer 672 580\n";
    input += std::to_string(press) + " mouse left down\n" + std::to_string(press + 1) +
             " mouse left up\n" + std::to_string(press + 45) + " close\n";
    const Played played = Play(input);

    const std::map<int, int> reveal = LineReveal(played, click - 3, click + 8);
    ASSERT_FALSE(reveal.empty());
    EXPECT_LT(reveal.begin()->second, kLineCells) << "mid-line: " << Describe(reveal);
    for (const auto& [f, n] : reveal) {
        if (f >= click + 2) {
            EXPECT_EQ(n, kLineCells) << "frame " << f << ": " << Describe(reveal);
        }
    }

    // The centres of Skip, Auto and Replay in the row dumped from (560, 568).
    const auto colours = [&](int from, int to, std::uint32_t skip, std::uint32_t autoMode,
                             std::uint32_t replay, const char* what) {
        int seen = 0;
        for (int f = from; f <= to; ++f) {
            const qztest::Frame* row = Row(played, 'b', f);
            if (row == nullptr) {
                continue;
            }
            ++seen;
            const std::uint32_t want[] = {skip, autoMode, replay};
            for (int b = 0; b < 3; ++b) {
                const std::uint32_t got = row->At(32 + 80 * b, 12);
                for (int shift : {16, 8, 0}) {
                    EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((want[b] >> shift) & 0xFF)),
                              2)
                        << what << ", frame " << f << ", button " << b << ": " << std::hex << got;
                }
            }
        }
        EXPECT_GT(seen, 0) << what << ": no frame drawn";
    };
    colours(normal - 15, normal + 15, 0x2A4A7A, 0x2A7A4A, 0x7A4A2A, "all normal");
    colours(hover - 6, hover + 7, 0x2A4A7A, 0x3AAA6A, 0x7A4A2A, "Auto under the pointer");
    colours(press + 2, press + 9, 0x2A4A7A, 0x1A4A2A, 0x7A4A2A, "Auto pressed");
    colours(press + 13, press + 40, 0x2A4A7A, 0x3AAA6A, 0x7A4A2A, "Auto lit again");
    ExpectCleanLog(played.log);
}

} // namespace
