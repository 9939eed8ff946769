// The program with the sample game's shaders beside it: they load without a word, and a cut
// or missing one is named in the log while the frames go on.

#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const kShaders[] = {"PartRender.vso", "PartsRender.vso", "AtmosphericPolygon.vso",
                                "StringRender.vso", "BBRender.vso", "AlphaFade.pso"};

class BuiltInShaders : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kShaders) {
            m_game.Write(name, qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
        }
    }
    std::string RunUntilFramesCome() { return qztest::RunUntilFramesCome(m_game, m_runtime); }
    qztest::TempDir m_runtime;
    qztest::GameFolder m_game;
};

TEST_F(BuiltInShaders, TheSampleShadersLoadWithoutALogLine) {
    std::string log = RunUntilFramesCome();
    for (const char* name : kShaders) {
        EXPECT_EQ(log.find(name), std::string::npos) << name << "\n" << log;
    }
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

TEST_F(BuiltInShaders, ACutShaderAndAMissingOneAreNamedAndTheGameGoesOn) {
    std::string part = qztest::ReadFile(m_game / "PartRender.vso");
    m_game.Write("PartRender.vso", part.substr(0, 6));
    std::remove((m_game / "AlphaFade.pso").c_str());
    std::string log = RunUntilFramesCome();
    EXPECT_NE(log.find("Shader [PartRender.vso] refused"), std::string::npos) << log;
    EXPECT_NE(log.find("[AlphaFade.pso]"), std::string::npos) << log;
    // The others load.
    EXPECT_EQ(log.find("PartsRender.vso"), std::string::npos) << log;
    EXPECT_EQ(log.find("BBRender.vso"), std::string::npos) << log;
}

} // namespace
