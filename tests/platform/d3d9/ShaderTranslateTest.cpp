// The shader checks and rewrites that need no GL.

#include "platform/d3d9/ShaderTranslate.h"
#include "tests/support/D3D9Support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The length is rounded down to whole tokens, and the bytes are copied because a byte vector
// promises no DWORD alignment. An empty fixture gives an empty vector.
std::vector<DWORD> Tokens(const std::vector<std::uint8_t>& bytes) {
    std::vector<DWORD> tokens(bytes.size() / 4);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

TEST(ShaderTranslate, StreamChecks) {
    std::vector<DWORD> vs = Tokens(qztest::ShaderFixture("textured_quad.vso"));
    ASSERT_FALSE(vs.empty());
    std::string error;
    EXPECT_TRUE(qzd3d9::ValidateShaderBytecode(vs.data(), vs.size() * 4, true, &error));
    // The flag says which kind of shader is expected, so the same good bytes fail as a pixel
    // shader.
    EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(vs.data(), vs.size() * 4, false, &error));
    // Two bytes short: the size is no longer a multiple of four and the end token is cut in half.
    EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(vs.data(), vs.size() * 4 - 2, true, &error));
    // The version token alone, without an end token.
    EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(vs.data(), 4, true, &error));
    EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(nullptr, 64, true, &error));
    // Every cut before the end token is refused.
    for (size_t cut = 2; cut < vs.size(); ++cut) {
        // One token was tried above, and the uncut stream is the one that passes.
        EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(vs.data(), cut * 4, true, &error)) << cut;
    }
    // A comment whose length runs past the buffer.
    std::vector<DWORD> comment = {vs[0], 0x7FFFFFFEu, 0x0000FFFFu};
    // In 0x7FFFFFFE the low word FFFE marks a comment and the bits above it give its length,
    // 0x7FFF or 32767 tokens, while one token follows.
    EXPECT_FALSE(qzd3d9::ValidateShaderBytecode(comment.data(), comment.size() * 4, true, &error));
}

TEST(ShaderTranslate, SplicedConstantTableMakesRelativeAddressingTranslate) {
    std::vector<DWORD> batch = Tokens(qztest::ShaderFixture("batch.vso"));
    qzd3d9::TranslatedShader shader;
    std::string error;
    ASSERT_TRUE(qzd3d9::TranslateShader(batch.data(), batch.size() * 4, true, &shader, &error))
        << error;
    EXPECT_TRUE(shader.splicedConstantTable);
    ASSERT_EQ(shader.uniforms.size(), 1u);
    // A relative index is known only at run time, so one uniform spans c0 to c255.
    EXPECT_EQ(shader.uniforms[0].reg, 0);
    EXPECT_EQ(shader.uniforms[0].count, 256);
    ASSERT_EQ(shader.defs.size(), 1u);
    // A def pairs a register with its values: c5, whose second component is 0.5.
    EXPECT_EQ(shader.defs[0].first, 5);
    EXPECT_FLOAT_EQ(shader.defs[0].second[1], 0.5f);
    const std::vector<DWORD>& table = qzd3d9::SyntheticConstantTable(batch[0]);
    ASSERT_GE(table.size(), 2u);
    // The table is a comment token followed by its tag, hence the two tokens asserted first.
    EXPECT_EQ(table[0] & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(std::memcmp(&table[1], "CTAB", 4), 0);
}

TEST(ShaderTranslate, DefinedConstantsReadRelativelyAreAnArrayOfTheirOwn) {
    std::vector<DWORD> vs = Tokens(qztest::ShaderFixture("indexed_defs.vso"));
    qzd3d9::TranslatedShader shader;
    std::string error;
    ASSERT_TRUE(qzd3d9::TranslateShader(vs.data(), vs.size() * 4, true, &shader, &error))
        << error;
    // c0-c3 are the shader's own array; the set constants c7 and c8-c12 start the packed one.
    ASSERT_FALSE(shader.uniforms.empty());
    const auto& own = shader.uniforms[0];
    EXPECT_TRUE(own.constant);
    EXPECT_EQ(own.reg, 0);
    EXPECT_EQ(own.count, 4);
    // -1 marks an array outside the packed one, so it adds nothing to uniformSlots.
    EXPECT_EQ(own.slot, -1);
    EXPECT_NE(shader.glsl.find("uniform vec4 " + own.name + "[4];"), std::string::npos)
        << shader.glsl;
    // Packed slots follow each other without gaps: c7 takes slot 0, c8-c12 take 1 to 5, and the
    // total is 6.
    int slot = 0;
    for (size_t i = 1; i < shader.uniforms.size(); ++i) {
        EXPECT_FALSE(shader.uniforms[i].constant);
        EXPECT_EQ(shader.uniforms[i].slot, slot) << shader.uniforms[i].reg;
        slot += shader.uniforms[i].count;
    }
    EXPECT_EQ(shader.uniformSlots, slot);
    EXPECT_EQ(shader.uniforms[1].reg, 7);
}

TEST(ShaderTranslate, PackedUniformsAndWrappers) {
    std::vector<DWORD> vs = Tokens(qztest::ShaderFixture("colour.vso"));
    qzd3d9::TranslatedShader shader;
    std::string error;
    ASSERT_TRUE(qzd3d9::TranslateShader(vs.data(), vs.size() * 4, true, &shader, &error));
    // c0-c3 and c8 take slots 0-4.
    ASSERT_EQ(shader.uniforms.size(), 5u);
    EXPECT_EQ(shader.uniforms[4].reg, 8);
    EXPECT_EQ(shader.uniforms[4].slot, 4);
    EXPECT_NE(shader.glsl.find("void qz_shader_main()"), std::string::npos);
    // The offset is multiplied by w because the later division by w would otherwise scale it with
    // depth.
    EXPECT_NE(shader.glsl.find("gl_Position.x += gl_Position.w * qz_pixelOffset.x;"),
              std::string::npos);
    std::vector<DWORD> ps = Tokens(qztest::ShaderFixture("tinted.pso"));
    // The same shader object is filled again, so the sampler count below also shows what a reused
    // result holds.
    ASSERT_TRUE(qzd3d9::TranslateShader(ps.data(), ps.size() * 4, false, &shader, &error));
    EXPECT_NE(shader.glsl.find("if (!qz_alphaPasses(gl_FragColor.a)) discard;"), std::string::npos);
    ASSERT_EQ(shader.samplers.size(), 1u);
    EXPECT_EQ(shader.samplers[0].index, 0);
}

TEST(ShaderTranslate, WrappersNeedExactlyOneMain) {
    std::string none = "void other() {}";
    std::string two = "void main() {}\nvoid main() {}";
    EXPECT_FALSE(qzd3d9::WrapVertexGlsl(&none));
    EXPECT_FALSE(qzd3d9::WrapFragmentGlsl(&two));
}

TEST(ShaderTranslate, ShaderModel14TexldIsRefused) {
    std::vector<DWORD> ps = Tokens(qztest::ShaderFixture("texld14.pso"));
    qzd3d9::TranslatedShader shader;
    std::string error;
    EXPECT_FALSE(qzd3d9::TranslateShader(ps.data(), ps.size() * 4, false, &shader, &error));
    // Callers get the reason as text, compared here in full.
    EXPECT_EQ(error, "TEXLD == Shader Model 1.4 unimplemented.");
}

} // namespace
