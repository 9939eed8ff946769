// The shader assembler, as a library and as the qzshader command.

#include "tools/shader/ShaderAssembler.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

namespace {

// What one run of the command left: its exit code, or -1 when it gave none, and its stdout and
// stderr together.
struct Result {
    int status;
    std::string output;
};

// popen runs the command through the shell, so arguments is split by shell rules and a path with
// spaces would need quoting.
Result RunTool(const std::string& arguments) {
    std::string command = std::string(QZ_SHADER_TOOL) + " " + arguments + " 2>&1";
    Result result{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        result.output += buffer;
    }
    int status = pclose(pipe);
    // pclose gives a wait status, not an exit code; a command ended by a signal has no exit code
    // and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ShaderAssembler, AssemblesWithAndWithoutAConstantTable) {
    const std::string source = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
    qztools::ShaderAssembly plain = qztools::AssembleShader("a.vsa", source, false);
    qztools::ShaderAssembly table = qztools::AssembleShader("a.vsa", source, true);
    ASSERT_TRUE(plain.errors.empty());
    ASSERT_TRUE(table.errors.empty());
    ASSERT_GE(plain.bytes.size(), 8u);
    // The version token for vs_2_0 is 0xFFFE0200, stored low byte first, so bytes 2 and 3 are FE
    // and FF.
    EXPECT_EQ(plain.bytes[3], 0xFF);
    EXPECT_EQ(plain.bytes[2], 0xFE);
    // The table is a comment block right after the version token.
    EXPECT_GT(table.bytes.size(), plain.bytes.size());
    // Four bytes of version token and four of comment token come before the tag.
    EXPECT_EQ(std::memcmp(table.bytes.data() + 8, "CTAB", 4), 0);
}

TEST(ShaderAssembler, ErrorsNameTheFileAndLine) {
    qztools::ShaderAssembly bad =
        qztools::AssembleShader("bad.vsa", "vs_2_0\nmov oPos, v0\nnotaninstruction r0\n", false);
    ASSERT_FALSE(bad.errors.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test; the bad
    // instruction is on the third line of the source.
    EXPECT_EQ(bad.errors[0].rfind("bad.vsa:3:", 0), 0u) << bad.errors[0];
    EXPECT_TRUE(bad.bytes.empty());
}

TEST(ShaderCommand, WritesTheObjectOrNothing) {
    qztest::TempDir dir;
    qztest::WriteFile(dir / "good.psa", "ps_2_0\nmov oC0, c0\n");
    qztest::WriteFile(dir / "bad.psa", "ps_2_0\nmov oC0, c0\nbogus r0, r1\n");
    Result good = RunTool(dir / "good.psa" + " -o " + dir / "good.pso");
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(qztest::FileExists(dir / "good.pso"));
    Result bad = RunTool(dir / "bad.psa" + " -o " + dir / "bad.pso");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find(dir / "bad.psa" + ":3:"), std::string::npos) << bad.output;
    EXPECT_FALSE(qztest::FileExists(dir / "bad.pso"));
    // Neither the object nor a temporary file may outlast a failed run.
    EXPECT_FALSE(qztest::FileExists(dir / "bad.pso.tmp"));
    Result missing = RunTool(dir / "missing.psa" + " -o " + dir / "x.pso");
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(qztest::FileExists(dir / "x.pso"));
    EXPECT_NE(RunTool("").status, 0);
}

} // namespace
