// The program draws for real on the GL backend: its frames are opaque black, its log names
// the renderer; in full screen at another size than the virtual screen its frames have that
// size, the picture scaled and centred between black bars.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"
#include "tools/save/ConfigFixture.h"
#include "tools/save/SaveContainerWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

class Frames : public testing::Test {
protected:
    // Starts the game in its folder, each presented frame dumped beside it.
    void Start(const qztest::GameFolder& game) {
        dump = game / "frame.ppm";
        ASSERT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                               {"QZ_FRAME_DUMP", dump}}));
        ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    }

    qztest::TempDir runtime;
    qztest::GameProcess process;
    std::string dump;
};

TEST_F(Frames, TheProgramPresentsOpaqueBlackFramesAndReportsItsAdapter) {
    qztest::GameFolder game;
    ASSERT_NO_FATAL_FAILURE(Start(game));
    qztest::Frame frame;
    ASSERT_TRUE(qztest::WaitForFrame(dump, 20000, &frame)) << process.Stderr();
    EXPECT_EQ(frame.width, 800u);
    EXPECT_EQ(frame.height, 600u);
    const unsigned probes[][2] = {{0, 0}, {799, 0}, {400, 300}, {0, 599}, {799, 599}};
    for (const auto& p : probes) {
        EXPECT_EQ(frame.At(p[0], p[1]), 0x000000u) << p[0] << "," << p[1];
    }
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_NE(log.find("\tName = [ llvmpipe"), std::string::npos) << log;
    EXPECT_NE(log.find("Success Initialization of DirectXGraphics"), std::string::npos);
    EXPECT_NE(log.find("Release DirectXGraphics objects"), std::string::npos);
}

// Settings saved in full screen, with a full-screen size of 1280x720: the game starts in full
// screen, and each frame is the back buffer of that size.
TEST_F(Frames, InFullScreenAtAnotherSizeTheFramesHaveThatSizeWithBlackBars) {
    qztest::GameFolder game;
    game.Write("config.xml", "<root><FullWidth>1280</FullWidth><FullHeight>720</FullHeight></root>");
    qztools::Bytes settings = qztools::GoldenConfigFile();
    // The Config record's full-screen word.
    constexpr std::size_t kConfigFullScreen = 0x63;
    settings[kConfigFullScreen] = 1;
    settings = qztools::ScrambleBytes(settings, kScrambleMask);
    game.Write("cfg.cfg", std::string(settings.begin(), settings.end()));
    ASSERT_NO_FATAL_FAILURE(Start(game));
    qztest::Frame frame;
    ASSERT_TRUE(qztest::WaitForFrameOfSize(dump, 1280, 720, 20000, &frame))
        << frame.width << "x" << frame.height << "\n"
        << process.Stderr();
    // Nothing draws into the virtual screen yet: the picture is as black as the bars.
    const unsigned probes[][2] = {{0, 0},     {159, 360}, {160, 360},  {640, 360},
                                  {1119, 360}, {1120, 360}, {1279, 719}};
    for (const auto& p : probes) {
        EXPECT_EQ(frame.At(p[0], p[1]), 0x000000u) << p[0] << "," << p[1];
    }
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    const std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(log.find("Screen adjuster"), std::string::npos) << log;
    EXPECT_EQ(log.find("Font face"), std::string::npos) << log;
    EXPECT_NE(log.find("Release DirectXGraphics objects"), std::string::npos) << log;
}

} // namespace
