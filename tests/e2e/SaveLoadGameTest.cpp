// Saving and loading the sample game from outside, two runs of qzgame_scripted in one game
// folder: the first clicks to the story's second line, snaps and dumps that frame and saves
// there; the second, at the first line once Yuki's voice has ended, is refused a damaged save,
// loads the first run's save through the novel scene's load sequence, and once the restored
// click wait has come snaps, dumps and saves again. Both saves are read back with qzsave, the
// thumbnails against the dumped frames, and the second run is heard through SDL's disk driver.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char kSlot1[] = "save/save_00001.sav";
constexpr char kSlot2[] = "save/save_00002.sav";
constexpr char kSlot3[] = "save/save_00003.sav";
constexpr int kRate = 48000;
// 20 ms of audio.
constexpr std::size_t kWindow = kRate / 50;

// The whole sample game beside the scripted program.
void CopyDemo(const qztest::GameFolder& game) {
    for (const auto& entry : std::filesystem::directory_iterator(QZ_DEMO_DIR)) {
        if (entry.path().filename() != "qzgame") {
            std::filesystem::copy(entry.path(), game / entry.path().filename().string(),
                                  std::filesystem::copy_options::recursive);
        }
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

qztest::Frame Thumbnail(const std::string& save, const std::string& ppm) {
    qztest::ProgramResult thumb = qztest::RunProgram({QZSAVE_EXE, "thumb", save, "-o", ppm});
    EXPECT_EQ(thumb.status, 0) << thumb.err;
    qztest::Frame frame;
    EXPECT_TRUE(qztest::ReadFrame(ppm, &frame)) << ppm;
    return frame;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Every pixel of the 7x7 square around (x, y) within 1 of its centre.
bool Flat(const qztest::Frame& frame, unsigned x, unsigned y) {
    for (unsigned dy = 0; dy < 7; ++dy) {
        for (unsigned dx = 0; dx < 7; ++dx) {
            if (!qztest::Near(frame.At(x - 3 + dx, y - 3 + dy), frame.At(x, y), 1)) {
                return false;
            }
        }
    }
    return true;
}

// Thumbnail pixels and the frame pixel at the middle of the 5x5 screen pixels each one shows,
// inside areas of the pictures in layers 0 to 2.
struct Probe {
    unsigned x, y; // in the 160x120 thumbnail
    const char* what;
};
constexpr Probe kProbes[] = {
    {10, 10, "the wall"},     {10, 117, "the floor"}, {37, 60, "the door"},    {80, 100, "the rug"},
    {120, 80, "Yuki's body"}, {120, 28, "her face"},  {104, 30, "the window"},
};

unsigned ScreenOf(unsigned thumb) {
    return thumb * 5 + 2;
}

// The runs of the tone in 20 ms windows at half its 0.4 amplitude and above.
std::vector<qztest::Burst> ToneBursts(const qztest::DiskAudio& audio, double hz) {
    return qztest::RunsAbove(qztest::ToneLevelPerWindow(audio, hz, kWindow), 0.2);
}

TEST(SaveLoadGame, ASaveAtTheSecondLineLoadsIntoAnotherRunAndSavesTheSameAgain) {
    qztest::TempDir runtime;
    qztest::TempDir out;
    qztest::GameFolder game(qztest::kScriptedGame);
    CopyDemo(game);

    // Run 1: the title, then story01's first line, revealed by frame 120; a click past it, the
    // timed wait, the second line's click wait from about frame 220 on; the snap and the dump of
    // that frame, then the save.
    const std::string frame1 = out / "frame1.ppm";
    Play(game, runtime,
         "130 mouse left down\n131 mouse left up\n260 snap\n260 dump " + frame1 +
             "\n270 save 1\n300 close\n",
         out / "first.raw");
    const std::string first = Fields(game / kSlot1);
    ASSERT_NE(first.find("  message number 1\n"), std::string::npos) << first;
    ASSERT_NE(first.find("  parameter 0 = 1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  wait kind 0\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  entries 2\n"), std::string::npos) << first;
    EXPECT_NE(first.find("file bgm\\theme.ogg"), std::string::npos) << first;
    EXPECT_NE(first.find("  size 160 x 120, 57600 pixel bytes\n"), std::string::npos) << first;

    // The thumbnail is that frame scaled down: layers 0 to 2 hold every picture, and no text
    // shows yet.
    qztest::Frame shown1;
    ASSERT_TRUE(qztest::ReadFrame(frame1, &shown1));
    ASSERT_EQ(shown1.width, 800u);
    const qztest::Frame thumb1 = Thumbnail(game / kSlot1, out / "thumb1.ppm");
    ASSERT_EQ(thumb1.width, 160u);
    ASSERT_EQ(thumb1.height, 120u);
    int lit = 0;
    for (const Probe& p : kProbes) {
        const std::uint32_t screen = shown1.At(ScreenOf(p.x), ScreenOf(p.y));
        ASSERT_TRUE(Flat(shown1, ScreenOf(p.x), ScreenOf(p.y))) << p.what;
        EXPECT_TRUE(qztest::Near(thumb1.At(p.x, p.y), screen, 6))
            << p.what << ": " << std::hex << thumb1.At(p.x, p.y) << " for " << screen;
        lit += screen != 0 ? 1 : 0;
    }
    EXPECT_GE(lit, 1);

    // Run 2: at the first line, Yuki's voice over by frame 170. A damaged save is refused and
    // the story stays; then slot 1's load at frame 180: the fade out, the load at frame 211,
    // the restored click wait at 241; the snap, the dump and the save after it.
    game.Write(kSlot3, "not a save");
    const std::string frame2 = out / "frame2.ppm";
    Play(game, runtime,
         "170 load 3\n180 load 1\n260 snap\n260 dump " + frame2 + "\n265 save 2\n300 close\n",
         out / "second.raw");
    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(Count(log, "save\\save_00003.sav"), 1) << log;
    EXPECT_EQ(Count(log, "The saved game [save\\save_00003.sav] cannot be loaded"), 1) << log;
    EXPECT_EQ(Count(log, "Failed to load the game"), 0) << log;
    EXPECT_EQ(qztest::ReadFile(game / kSlot3), "not a save");

    // Every record the same, field by field: the log, the parameter, the novel machine at the
    // second line, the music and its channels, the pictures and the thumbnail's size.
    const std::string second = Fields(game / kSlot2);
    EXPECT_EQ(second, first);

    // The restored screen is the saved one, on the frame and in its thumbnail.
    qztest::Frame shown2;
    ASSERT_TRUE(qztest::ReadFrame(frame2, &shown2));
    ASSERT_EQ(shown2.width, 800u);
    const qztest::Frame thumb2 = Thumbnail(game / kSlot2, out / "thumb2.ppm");
    for (const Probe& p : kProbes) {
        const unsigned x = ScreenOf(p.x);
        const unsigned y = ScreenOf(p.y);
        EXPECT_TRUE(qztest::Near(shown2.At(x, y), shown1.At(x, y), 2))
            << p.what << ": " << std::hex << shown2.At(x, y) << " for " << shown1.At(x, y);
        EXPECT_TRUE(qztest::Near(thumb2.At(p.x, p.y), thumb1.At(p.x, p.y), 2)) << p.what;
    }

    // Heard: Yuki's four 180 ms bursts at 620 Hz, over before the load; after it Haru's three
    // 220 ms bursts at 784 Hz, replayed by the load sequence, which run 2 never reached by
    // itself; and the theme on to the close.
    const qztest::DiskAudio audio = qztest::ReadDiskAudio(out / "second.raw");
    ASSERT_GT(audio.Frames(), std::size_t(3 * kRate)) << "seconds of frames at real-time pace";
    const std::vector<qztest::Burst> yuki = ToneBursts(audio, 620.0);
    const std::vector<qztest::Burst> haru = ToneBursts(audio, 784.0);
    ASSERT_EQ(yuki.size(), 4u);
    ASSERT_EQ(haru.size(), 3u);
    for (const qztest::Burst& burst : yuki) {
        EXPECT_NEAR(double(burst.length), 9.0, 1.0) << "20 ms windows";
    }
    for (const qztest::Burst& burst : haru) {
        EXPECT_NEAR(double(burst.length), 11.0, 1.0) << "20 ms windows";
    }
    EXPECT_GT(haru.front().start, yuki.back().start + yuki.back().length);
    const std::vector<double> theme = qztest::ToneLevelPerWindow(audio, 262.0, kWindow);
    const qztest::Burst& last = haru.back();
    for (std::size_t w = last.start + last.length; w < theme.size(); ++w) {
        ASSERT_GT(theme[w], 0.02) << "the theme, window " << w << " of " << theme.size();
    }
}

// The tone levels tell the voices' pitches from each other and from the theme's.
TEST(SaveLoadGame, ToneLevelsTellThePitchesApart) {
    qztest::DiskAudio audio;
    const double pi = std::acos(-1.0);
    const std::size_t frames = 4 * kWindow;
    audio.samples.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        // 620 Hz in the first two windows, 784 Hz in the last two, the theme's chord throughout.
        const double voice = 0.4 * std::sin(2 * pi * (i < 2 * kWindow ? 620.0 : 784.0) * t);
        const double chord = 0.3 * (std::sin(2 * pi * 262 * t) + std::sin(2 * pi * 330 * t) +
                                    std::sin(2 * pi * 392 * t));
        audio.samples[2 * i] = float(voice + chord);
        audio.samples[2 * i + 1] = float(voice + chord);
    }
    const struct {
        double hz;
        double expected[4];
    } kCases[] = {
        {620.0, {0.4, 0.4, 0.0, 0.0}},
        {784.0, {0.0, 0.0, 0.4, 0.4}},
    };
    for (const auto& c : kCases) {
        const std::vector<double> levels = qztest::ToneLevelPerWindow(audio, c.hz, kWindow);
        ASSERT_EQ(levels.size(), 4u);
        for (std::size_t w = 0; w < levels.size(); ++w) {
            EXPECT_NEAR(levels[w], c.expected[w], 0.02) << c.hz << " Hz, window " << w;
        }
    }
    // The chord's notes lie within one another's main lobe in 20 ms: heard, not measured.
    for (double level : qztest::ToneLevelPerWindow(audio, 262.0, kWindow)) {
        EXPECT_GT(level, 0.2);
    }
    const std::vector<qztest::Burst> runs = qztest::RunsAbove({0.0, 0.3, 0.3, 0.0, 0.3}, 0.2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 1u);
    EXPECT_EQ(runs[0].length, 2u);
    EXPECT_EQ(runs[1].start, 4u);
    EXPECT_EQ(runs[1].length, 1u);
}

} // namespace
