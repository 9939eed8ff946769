// The program draws for real on the GL backend: its frames are opaque black, its log names
// the renderer.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

TEST(Frames, TheProgramPresentsOpaqueBlackFramesAndReportsItsAdapter) {
    qztest::TempDir runtime;
    qztest::GameFolder game;
    qztest::GameProcess process;
    std::string dump = game / "frame.ppm";
    ASSERT_TRUE(
        process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()}, {"QZ_FRAME_DUMP", dump}}));
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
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

} // namespace
