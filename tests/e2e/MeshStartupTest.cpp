// The program loads the sample game's meshes at start-up: quietly when they are sound; a cut
// one is named in the log with its reason, and the frames go on.

#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kMeshes[] = {"PartRender.mesh", "PartsRender.mesh", "AtmosphericPolygon.mesh",
                               "StringRender.mesh", "BBRender.mesh"};
const char* const kContent[] = {"PartRender.mesh", "PartsRender.mesh", "AtmosphericPolygon.mesh",
                                "StringRender.mesh", "BBRender.mesh", "PartRender.vso",
                                "PartsRender.vso", "AtmosphericPolygon.vso", "StringRender.vso",
                                "BBRender.vso", "AlphaFade.pso"};

class MeshStartup : public testing::Test {
protected:
    // The sample game's meshes and shaders beside the program.
    void SetUp() override {
        for (const char* name : kContent) {
            m_game.Write(name, qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
        }
    }
    qztest::TempDir m_runtime;
    qztest::GameFolder m_game;
};

TEST_F(MeshStartup, TheSampleMeshesLoadWithoutALogLine) {
    std::string log = qztest::RunUntilFramesCome(m_game, m_runtime);
    EXPECT_EQ(log.find(".mesh"), std::string::npos) << log;
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

TEST_F(MeshStartup, AMeshCutToItsHeadIsNamedWithItsReasonAndTheGameGoesOn) {
    std::string whole = qztest::ReadFile(m_game / "StringRender.mesh");
    ASSERT_GT(whole.size(), 36u);
    m_game.Write("StringRender.mesh", whole.substr(0, 36));
    std::string log = qztest::RunUntilFramesCome(m_game, m_runtime);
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
