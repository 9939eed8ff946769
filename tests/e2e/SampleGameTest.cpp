// The sample game played from outside as a player would, through qzgame_scripted: its title
// and its first story to the choice, clicked along, heard through SDL's disk driver at the pace
// of real time, its settings file read back with qzsave and its last frame's pictures.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/DiskAudio.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kRate = 48000;

TEST(SampleGame, ChimesThenPlaysItsThemeWhileTwoLinesAreClickedThrough) {
    qztest::TempDir runtime;
    qztest::TempDir out;
    qztest::GameFolder game(qztest::kScriptedGame);
    game.CopySampleGame();
    // A click every 30 frames from frame 90; the close after frame 900.
    std::string script;
    for (int frame = 90; frame < 900; frame += 30) {
        script += std::to_string(frame) + " mouse left down\n" + std::to_string(frame + 1) +
                  " mouse left up\n";
    }
    script += "900 close\n";
    game.Write("input.txt", script);
    const std::string audioFile = out / "mix.raw";
    const std::string frameFile = out / "frame.ppm";

    qztest::GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                           {"QZ_INPUT_SCRIPT", game / "input.txt"},
                                           {"QZ_FRAME_DUMP", frameFile},
                                           {"SDL_AUDIODRIVER", "disk"},
                                           {"SDL_DISKAUDIOFILE", audioFile},
                                           {"SDL_DISKAUDIODELAY", ""}}));
    ASSERT_EQ(process.Wait(120000), 0) << process.Stderr();

    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(log.find("No novel scene"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;

    // The chime's three 120 ms bursts 180 ms apart, then the theme within 3 s, on to the close.
    qztest::DiskAudio audio = qztest::ReadDiskAudio(audioFile);
    ASSERT_GT(audio.Frames(), size_t(10 * kRate)) << "15 s of frames at the pace of real time";
    std::vector<qztest::Burst> bursts = qztest::FindBursts(audio, 0.02f, 96);
    ASSERT_EQ(bursts.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(double(bursts[i].length), 0.120 * kRate, 48.0) << "burst " << i;
        if (i > 0) {
            EXPECT_NEAR(double(bursts[i].start - bursts[i - 1].start), 0.180 * kRate, 48.0);
        }
    }
    const qztest::Burst& theme = bursts[3];
    EXPECT_LT(theme.start - bursts[0].start, size_t(3 * kRate));
    EXPECT_GE(theme.start + theme.length + kRate / 10, audio.Frames());

    // Messages 0 and 1 were shown, so read; the choice is never made, so 2 and 3 are not.
    qztest::ProgramResult dump =
        qztest::RunProgram({QZSAVE_EXE, "dump", "--fields", game / "cfg.cfg"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("  file bin\\story01.bin: 64 bits, set 0 1; flag 0\n"),
              std::string::npos)
        << dump.out;

    // The last frame: the story at its choice, its room and Yuki darkened by half towards
    // (0, 0, 64) after the timed wait.
    qztest::Frame frame;
    ASSERT_TRUE(qztest::ReadFrame(frameFile, &frame));
    const struct {
        unsigned x, y;
        std::uint32_t rgb;
        const char* what;
    } probes[] = {
        {50, 50, 0x354677, "the wall"},   {50, 580, 0x463545, "the floor"},
        {350, 500, 0x501E3E, "the rug"},  {600, 400, 0x1E2D6B, "Yuki's body"},
        {600, 144, 0x58244C, "her face"},
    };
    for (const auto& p : probes) {
        EXPECT_TRUE(qztest::Near(frame.At(p.x, p.y), p.rgb & 0xFFFFFF, 2))
            << p.what << " at " << p.x << "," << p.y << ": " << std::hex << frame.At(p.x, p.y);
    }
}

} // namespace
