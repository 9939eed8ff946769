// The sample game on screen, played from outside through qzgame_scripted in a fresh folder:
// the title's sky, the story's room with Yuki in her render buffer and her face, all darkened
// after the first click and the timed wait; Yuki's voice heard through SDL's disk driver; and
// the same game without its novel settings script.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/DiskAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

namespace {

constexpr int kRate = 48000;

struct Probe {
    unsigned x, y;
    std::uint32_t rgb;
    const char* what;
};

// The sky's vertical gradient as the image writer makes it: row y of 600 is
// top + (bottom - top) * y / 599 per channel, rounded.
std::uint32_t SkyAt(unsigned y) {
    const int top[3] = {0x3A, 0x68, 0xA8};
    const int bottom[3] = {0xC0, 0xD8, 0xE8};
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = (bottom[c] - top[c]) * static_cast<int>(y);
        rgb = rgb << 8 | static_cast<std::uint32_t>(top[c] + (d + 299) / 599);
    }
    return rgb;
}

std::uint32_t AsGiven(std::uint32_t rgb) {
    return rgb;
}

// Half of each channel, with (0, 0, 64) at half alpha over it.
std::uint32_t Darkened(std::uint32_t rgb) {
    const std::uint32_t r = (rgb >> 16 & 0xFF) / 2;
    const std::uint32_t g = (rgb >> 8 & 0xFF) / 2;
    const std::uint32_t b = (rgb & 0xFF) / 2 + 32;
    return r << 16 | g << 8 | b;
}

// The colours of the demo's pictures (demo/CMakeLists.txt), where the story places them:
// the room at (400, 300), Yuki's 256x512 figure at (600, 300) from (472, 44), her face's
// 32x32 part at (600, 144).
constexpr std::uint32_t kWall = 0x6A8CAF;
constexpr std::uint32_t kFloor = 0x8C6A4A;
constexpr std::uint32_t kWindow = 0x9CC4D8;
constexpr std::uint32_t kSill = 0xD8D0C0;
constexpr std::uint32_t kDoor = 0x5A3A2A;
constexpr std::uint32_t kRug = 0xA03C3C;
constexpr std::uint32_t kYukiBody = 0x3C5A96;
constexpr std::uint32_t kYukiHair = 0x2A2E3C;
constexpr std::uint32_t kFacePart0 = 0xE0A088;
constexpr std::uint32_t kFacePart1 = 0xB04858;

const std::vector<Probe> kStoryProbes = {
    {50, 50, kWall, "the wall"},
    {50, 580, kFloor, "the floor"},
    {190, 300, kDoor, "the door"},
    {350, 500, kRug, "the rug"},
    // Yuki's transparent surround, in the render buffer over the room.
    {505, 85, kWindow, "the window through Yuki's surround"},
    {495, 266, kSill, "the sill through Yuki's surround"},
    {480, 400, kWall, "the wall through Yuki's surround"},
    {600, 400, kYukiBody, "Yuki's body"},
    {565, 90, kYukiHair, "Yuki's hair"},
    {600, 144, kFacePart1, "the face's centre, part 1"},
    {584, 128, kFacePart1, "the face's first texel"},
    {615, 159, kFacePart1, "the face's last texel"},
};

std::vector<Probe> SkyProbes() {
    std::vector<Probe> sky;
    for (unsigned y : {0u, 150u, 300u, 450u, 599u}) {
        for (unsigned x : {0u, 400u, 799u}) {
            sky.push_back({x, y, SkyAt(y), "the sky"});
        }
    }
    return sky;
}

void ExpectProbes(const qztest::Frame& frame, const std::vector<Probe>& probes,
                  const std::function<std::uint32_t(std::uint32_t)>& expected,
                  const std::string& when, int tolerance) {
    ASSERT_EQ(frame.width, 800u) << when;
    ASSERT_EQ(frame.height, 600u) << when;
    for (const Probe& p : probes) {
        const std::uint32_t got = frame.At(p.x, p.y);
        const std::uint32_t want = expected(p.rgb);
        EXPECT_TRUE(qztest::Near(got, want, tolerance))
            << when << ", " << p.what << " at " << p.x << "," << p.y << ": " << qztest::Hex(got)
            << ", want " << qztest::Hex(want);
    }
}

// The level of one frequency in consecutive Hann-windowed stretches of the first channel, as
// the amplitude of a sine of that frequency.
std::vector<double> ToneLevels(const qztest::DiskAudio& audio, double frequency, std::size_t window,
                               std::size_t hop) {
    std::vector<double> levels;
    const double pi = std::acos(-1.0);
    const double w = 2.0 * pi * frequency / audio.rate;
    for (std::size_t start = 0; start + window <= audio.Frames(); start += hop) {
        double re = 0.0;
        double im = 0.0;
        double weights = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(window - 1));
            const double sample = audio.samples[(start + i) * audio.channels] * hann;
            re += sample * std::cos(w * double(start + i));
            im -= sample * std::sin(w * double(start + i));
            weights += hann;
        }
        levels.push_back(2.0 * std::hypot(re, im) / weights);
    }
    return levels;
}

// Runs of windows at or above threshold: (first window, count).
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<double>& levels,
                                                      double threshold) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] < threshold) {
            continue;
        }
        if (!runs.empty() && runs.back().first + runs.back().second == i) {
            ++runs.back().second;
        } else {
            runs.push_back({i, 1});
        }
    }
    return runs;
}

// Frames 10 apart in each stretch the story holds still, in case a frame is not drawn.
struct Look {
    const char* name;
    int from;
    int to;
};
// The title waits until frame 61; the story's first line is whole by frame 115 and clicked at
// 150; its timed wait ends by 185, the screen darkened from then on.
const Look kLooks[] = {{"title", 20, 50}, {"first", 125, 145}, {"dimmed", 200, 230}};
constexpr int kClick = 150;
constexpr int kPast = 240;

// The first of the look's dumps that was written.
bool ReadLook(const qztest::GameFolder& game, const Look& look, qztest::Frame* frame) {
    for (int f = look.from; f <= look.to; ++f) {
        if (qztest::ReadFrame(game / (std::string(look.name) + std::to_string(f) + ".ppm"),
                              frame)) {
            return true;
        }
    }
    return false;
}

class StoryOnScreen : public testing::Test {
protected:
    StoryOnScreen() {
        game.CopySampleGame();
        std::string script;
        for (const Look& look : kLooks) {
            for (int f = look.from; f <= look.to; ++f) {
                script +=
                    std::to_string(f) + " dump " + game / look.name + std::to_string(f) + ".ppm\n";
            }
        }
        script += std::to_string(kClick) + " mouse left down\n" + std::to_string(kClick + 1) +
                  " mouse left up\n";
        for (int f = kPast; f < kPast + 60; ++f) {
            script += std::to_string(f) + " dump " + game / "past.ppm 0 0 1 1\n";
        }
        game.Write("input.txt", script);
    }
    // Runs the game past the last look, then ends it with SIGTERM; its exit status, -1 when it
    // did not end.
    int Play() {
        EXPECT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                               {"QZ_INPUT_SCRIPT", game / "input.txt"},
                                               {"SDL_AUDIODRIVER", "disk"},
                                               {"SDL_DISKAUDIOFILE", out / "mix.raw"},
                                               {"SDL_DISKAUDIODELAY", ""}}));
        // A frame drawn after the last look's: frames run at the pace of real time, 4 s here.
        qztest::Frame past;
        EXPECT_TRUE(qztest::WaitForFrame(game / "past.ppm", 60000, &past)) << process.Stderr();
        process.Signal(SIGTERM);
        return process.Wait(60000).value_or(-1);
    }

    qztest::TempDir runtime;
    qztest::TempDir out;
    qztest::GameFolder game{qztest::kScriptedGame};
    qztest::GameProcess process;
};

TEST_F(StoryOnScreen, TheTitlesSkyThenTheRoomWithYukiDarkenedAfterTheWaitAndHerVoice) {
    EXPECT_EQ(Play(), 0) << process.Stderr();

    qztest::Frame frame;
    ASSERT_TRUE(ReadLook(game, kLooks[0], &frame)) << "no title frame drawn";
    ExpectProbes(frame, SkyProbes(), &AsGiven, "the title", 6);
    ASSERT_TRUE(ReadLook(game, kLooks[1], &frame)) << "no frame of the first wait drawn";
    ExpectProbes(frame, kStoryProbes, &AsGiven, "the first click wait", 2);
    EXPECT_FALSE(qztest::Near(frame.At(600, 144), kFacePart0, 16)) << "the face's second part";
    ASSERT_TRUE(ReadLook(game, kLooks[2], &frame)) << "no frame after the timed wait drawn";
    ExpectProbes(frame, kStoryProbes, &Darkened, "after the timed wait", 2);

    // yuki_0001: four 620 Hz bursts of 180 ms, 70 ms apart, over the theme.
    const qztest::DiskAudio audio = qztest::ReadDiskAudio(out / "mix.raw");
    ASSERT_GT(audio.Frames(), size_t(2 * kRate));
    const std::size_t hop = kRate / 100;
    const std::vector<double> levels = ToneLevels(audio, 620.0, 2 * hop, hop);
    double loudest = 0.0;
    for (double level : levels) {
        loudest = std::max(loudest, level);
    }
    ASSERT_GT(loudest, 0.02) << "the voice is heard";
    const auto bursts = Runs(levels, loudest / 2);
    ASSERT_EQ(bursts.size(), 4u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        EXPECT_NEAR(double(bursts[i].second), 18.0, 3.0) << "burst " << i << ", 10 ms windows";
        if (i > 0) {
            EXPECT_NEAR(double(bursts[i].first - bursts[i - 1].first), 25.0, 2.0) << "burst " << i;
        }
    }

    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
}

TEST_F(StoryOnScreen, WithoutTheNovelSettingsScriptTheFileLayerSaysSoAndNothingIsShown) {
    std::filesystem::remove(game / "AS/InitNovel.as");
    EXPECT_EQ(Play(), 0) << process.Stderr();
    const std::string log = qztest::ReadFile(game / "log.txt");
    // "ファイル[AS\InitNovel.as]の読み込みに失敗" in code page 932.
    EXPECT_NE(log.find("\x83\x74\x83\x40\x83\x43\x83\x8B[AS\\InitNovel.as]\x82\xCC\x93\xC7\x82\xDD"
                       "\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n"),
              std::string::npos)
        << log;
    qztest::Frame frame;
    for (const Look& look : kLooks) {
        ASSERT_TRUE(ReadLook(game, look, &frame)) << look.name;
        for (unsigned y : {0u, 144u, 300u, 400u, 599u}) {
            for (unsigned x : {0u, 50u, 400u, 600u, 799u}) {
                EXPECT_EQ(frame.At(x, y), 0u) << look.name << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
