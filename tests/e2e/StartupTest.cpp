/*
 * Starts the game in a folder of its own and judges it from outside, by exit status, standard
 * error and the files it leaves. A normal run is started, waited for until ready, then closed by a
 * signal and expected to return 0. Runs that cannot start get no signal and must end by themselves
 * with status 1. The fixture's runtime directory is shared by the processes of one test, which is
 * how a second copy meets the first.
 */
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

namespace {

using qztest::GameFolder;
using qztest::GameProcess;

class Startup : public testing::Test {
protected:
    // Returned by value, so a test can add variables to its own copy, as
    // NoVideoMeansFailureNotAHang does.
    std::map<std::string, std::string> Env() const {
        return {{"XDG_RUNTIME_DIR", m_runtime.Path()}};
    }
    qztest::TempDir m_runtime;
};

// Left to its default action, SIGTERM would kill the process and there would be no normal exit.
// Status 0 therefore shows that the program caught it and shut down in order.
TEST_F(Startup, SigtermClosesCleanlyWithTheLogBesideTheProgram) {
    GameFolder game;
    GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), Env()));
    // The signal is held back until the game is ready, so it meets a running game and not one
    // still starting.
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    EXPECT_TRUE(qztest::FileExists(game / "log.txt"));
}

TEST_F(Startup, FromAnotherFolderLogAndSaveFolderLandBesideTheProgram) {
    GameFolder game;
    GameProcess process;
    // The last argument is the working folder. Files opened relative to it would land in "/" and
    // be missed by the checks below.
    ASSERT_TRUE(process.Start(game.Exe(), Env(), "/"));
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    // Checked while the game still runs: the folder has to exist by the time it is ready, not just
    // after closing.
    EXPECT_TRUE(std::filesystem::is_directory(game / "save"));
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    EXPECT_TRUE(qztest::FileExists(game / "log.txt"));
}

TEST_F(Startup, MalformedConfigStillStarts) {
    GameFolder game;
    // PlayMovie is never closed, so this is not well-formed XML and a strict parser rejects the
    // whole file.
    game.Write("config.xml", "<root><PlayMovie>0</root>");
    GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), Env()));
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
}

// A "save" that is no folder and cannot become one: the player is told, and the program ends
// with a failure before any window or log.
TEST_F(Startup, SaveFolderThatCannotBeMadeEndsWithAMessage) {
    struct Case {
        const char* name;
        bool link;
    };
    // The two cases fail differently. A regular file is seen to exist but is no folder; a dangling
    // link looks absent to a check that follows links, yet making a folder there fails because the
    // name is taken.
    for (const Case& c : {Case{"regular file", false}, Case{"dangling link", true}}) {
        GameFolder game;
        if (c.link) {
            std::filesystem::create_symlink(game / "nowhere", game / "save");
        } else {
            game.Write("save", "");
        }
        GameProcess process;
        ASSERT_TRUE(process.Start(game.Exe(), Env())) << c.name;
        EXPECT_EQ(process.Wait(10000), 1) << c.name << ": " << process.Stderr();
        EXPECT_NE(process.Stderr().find("セーブフォルダの生成に失敗しました。"), std::string::npos)
            << c.name << ": " << process.Stderr();
        EXPECT_NE(process.Stderr().find("エラー"), std::string::npos) << c.name;
        EXPECT_FALSE(qztest::FileExists(game / "log.txt")) << c.name;
    }
}

TEST_F(Startup, SigintClosesToo) {
    GameFolder game;
    GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), Env(), "/"));
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    process.Signal(SIGINT);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    EXPECT_TRUE(qztest::FileExists(game / "log.txt"));
}

TEST_F(Startup, SecondCopyLeavesAtOnceAndTheFirstKeepsItsLog) {
    GameFolder game;
    GameProcess first;
    ASSERT_TRUE(first.Start(game.Exe(), Env()));
    ASSERT_TRUE(first.WaitReady()) << first.Stderr();
    std::string log = qztest::ReadFile(game / "log.txt");
    // The log is written back with an extra line at its end. Had the second copy begun the log
    // afresh, the marker would be gone.
    qztest::WriteFile(game / "log.txt", log + "marker\n");

    auto start = std::chrono::steady_clock::now();
    GameProcess second;
    // Same folder and same runtime directory as the first, which is still running.
    ASSERT_TRUE(second.Start(game.Exe(), Env()));
    EXPECT_EQ(second.Wait(10000), 0) << second.Stderr();
    // Tighter than the 10 seconds allowed to Wait, so a copy that lingers before leaving fails
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_NE(qztest::ReadFile(game / "log.txt").find("marker\n"), std::string::npos);

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << first.Stderr();

    // With the first gone, a new copy starts normally.
    GameProcess third;
    // Must come after the first has been waited for; until then this copy would leave at once, as
    // the second did.
    ASSERT_TRUE(third.Start(game.Exe(), Env()));
    ASSERT_TRUE(third.WaitReady()) << third.Stderr();
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(), 0) << third.Stderr();
}

TEST_F(Startup, NoVideoMeansFailureNotAHang) {
    GameFolder game;
    GameProcess process;
    auto env = Env();
    // SDL picks its video driver by this name, and an unknown one makes video initialization fail.
    env["SDL_VIDEODRIVER"] = "nosuchdriver";
    ASSERT_TRUE(process.Start(game.Exe(), env));
    std::optional<int> status = process.Wait(20000);
    // An empty status means the time limit passed with the game still running. It is asserted
    // first because the next line dereferences it.
    ASSERT_TRUE(status.has_value()) << "hung";
    EXPECT_EQ(*status, 1) << process.Stderr();
}

TEST_F(Startup, LockFileIsPrivate) {
    GameFolder game;
    GameProcess process;
    ASSERT_TRUE(process.Start(game.Exe(), Env()));
    ASSERT_TRUE(process.WaitReady()) << process.Stderr();
    struct stat st {};
    // The file name is appended without a separator, so Path() has to end in a slash.
    EXPECT_EQ(stat((m_runtime.Path() + "Trial_Zelvo000.lock").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
    // owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0);
}

} // namespace
