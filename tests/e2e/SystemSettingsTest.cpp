#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using qztest::GameFolder;
using qztest::GameProcess;

class SystemSettings : public testing::Test {
protected:
    // Starts the game in `game`, closes it once it is up and returns its log.
    std::string RunOnce(const GameFolder& game) {
        GameProcess process;
        EXPECT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", m_runtime.Path()}}));
        EXPECT_TRUE(process.WaitReady()) << process.Stderr();
        process.Signal(SIGTERM);
        EXPECT_EQ(process.Wait(), 0) << process.Stderr();
        return qztest::ReadFile(game / "log.txt");
    }
    qztest::TempDir m_runtime;
};

// Start-up asks for the script through the file layer, which names it when it is missing.
TEST_F(SystemSettings, AGameWithoutTheScriptLogsTheFileLayerLine) {
    GameFolder game;
    const std::string log = RunOnce(game);
    EXPECT_NE(log.find("[AS\\InitSystem.as]\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E"
                       "\xB8\x94\x73\n"),
              std::string::npos)
        << log;
}

} // namespace
