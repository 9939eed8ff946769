// The program loads the sample game's meshes at start-up: quietly when they are sound; a cut
// one is named in the log with its reason, and the program goes on.

#include "tests/e2e/FrameReadback.h"
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

namespace {

const char* const kMeshes[] = {"PartRender.mesh", "PartsRender.mesh", "AtmosphericPolygon.mesh",
                               "StringRender.mesh", "BBRender.mesh"};

// The sample game's meshes and shaders beside the program.
void CopyContent(const qztest::GameFolder& game) {
    for (const auto& entry : std::filesystem::directory_iterator(QZ_DEMO_DIR)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".mesh" || ext == ".vso" || ext == ".pso") {
            std::filesystem::copy_file(entry.path(), game / entry.path().filename().string());
        }
    }
}

// Starts the program with its frames dumped to frame.ppm beside it.
bool Start(const qztest::GameFolder& game, const qztest::TempDir& runtime,
           qztest::GameProcess& process) {
    return process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                      {"QZ_FRAME_DUMP", game / "frame.ppm"}}) &&
           process.WaitReady();
}

TEST(MeshStartup, SoundMeshesLoadWithoutALogLine) {
    qztest::TempDir runtime;
    qztest::GameFolder game;
    CopyContent(game);
    qztest::GameProcess process;
    ASSERT_TRUE(Start(game, runtime, process)) << process.Stderr();
    qztest::Frame frame;
    ASSERT_TRUE(qztest::WaitForFrame(game / "frame.ppm", 20000, &frame)) << process.Stderr();
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_EQ(log.find(".mesh"), std::string::npos) << log;
    EXPECT_NE(log.find("Release DirectXGraphics objects"), std::string::npos) << log;
}

TEST(MeshStartup, ACutMeshIsNamedAndFramesKeepComing) {
    qztest::TempDir runtime;
    qztest::GameFolder game;
    CopyContent(game);
    std::string whole = qztest::ReadFile(game / "StringRender.mesh");
    ASSERT_GT(whole.size(), 36u);
    game.Write("StringRender.mesh", whole.substr(0, 36));
    qztest::GameProcess process;
    ASSERT_TRUE(Start(game, runtime, process)) << process.Stderr();
    std::string dump = game / "frame.ppm";
    qztest::Frame frame;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(qztest::WaitForFrame(dump, 20000, &frame)) << i << process.Stderr();
        std::filesystem::remove(dump);
    }
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    std::string log = qztest::ReadFile(game / "log.txt");
    EXPECT_NE(log.find("Mesh file StringRender.mesh refused: vertices or indices past the end "
                       "of the file\n"),
              std::string::npos)
        << log;
    for (const char* mesh : kMeshes) {
        if (std::string(mesh) != "StringRender.mesh") {
            EXPECT_EQ(log.find(mesh), std::string::npos) << mesh << ": " << log;
        }
    }
}

} // namespace
