#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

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

// The sample game's settings script runs at start-up without a compiler message.
TEST_F(SystemSettings, TheSampleScriptLogsNoErrorOrWarning) {
    GameFolder game;
    std::filesystem::create_directories(game / "AS");
    game.Write("AS/InitSystem.as",
               qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/AS/InitSystem.as"));
    const std::string log = RunOnce(game);
    EXPECT_EQ(log.find("ERR "), std::string::npos) << log;
    EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
    EXPECT_EQ(log.find("InitSystem"), std::string::npos) << log;
    // The script's defaults reached the settings the exit stores.
    EXPECT_TRUE(qztest::FileExists(game / "cfg.cfg"));
}

} // namespace
