/*
 * Runs the built assembler and disassembler as separate processes and checks their exit status,
 * messages and output files. Run sends a command through the shell and collects both streams from
 * files in the fixture's folder, while Write puts a source there and returns its path for the
 * command line. One fixture source that uses all mnemonics ties the tests together: it is checked
 * for completeness, compared with the library and the build, and sent through a full round trip.
 */
#include "tests/support/TempDir.h"
#include "tests/tools/scenario/ScenarioTestSupport.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class Commands : public testing::Test {
protected:
    // Each call overwrites the same out and err files, so the texts are read back into the Outcome
    // before another command runs. A status of -1 means no normal exit, and cannot be mistaken for
    // an exit code.
    Outcome Run(const std::string& command) {
        std::string line = command + " >" + m_dir / "out" + " 2>" + m_dir / "err";
        int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qztest::ReadFile(m_dir / "out"),
                qztest::ReadFile(m_dir / "err")};
    }
    std::string Write(const std::string& name, const std::string& text) {
        qztest::WriteFile(m_dir / name, text);
        return m_dir / name;
    }

    // The test framework builds a new fixture object for each test, so files written by one test
    // are not seen through another's m_dir.
    qztest::TempDir m_dir;
};

const std::string kAsm = QZASM_EXE;
const std::string kDis = QZDIS_EXE;
const std::string kEveryMnemonic = std::string(QZ_FIXTURE_DIR) + "/every_mnemonic.qzs";

// Only the first word of a line counts, so a mnemonic behind a label on the same line is not
// found. A new row in kOpTable fails here until the fixture uses it.
TEST_F(Commands, TheFixtureUsesEveryMnemonicOfEveryMachine) {
    std::istringstream lines(qztest::ReadFile(kEveryMnemonic));
    std::set<std::string> used;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        used.insert(first);
    }
    for (const OpRow& row : kOpTable) {
        EXPECT_TRUE(used.count(std::string(row.mnemonic))) << row.mnemonic;
    }
}

TEST_F(Commands, TheBuildAssembledTheFixtureAsTheLibraryDoes) {
    qztools::AssembleResult result = qztools::AssembleScenario(qztest::ReadFile(kEveryMnemonic));
    ASSERT_TRUE(result.Ok());
    ASSERT_EQ(result.files.size(), 3u);
    std::vector<std::string> built = qztest::ProjectCodeFiles();
    for (const qztools::AssembledFile& file : result.files) {
        std::string path;
        for (const std::string& candidate : built) {
            // Matches on the end of the path, as the build's folder is not known here. The size
            // check comes first because the subtraction would wrap for a shorter candidate.
            if (candidate.size() >= file.hostPath.size() &&
                candidate.compare(candidate.size() - file.hostPath.size(), std::string::npos,
                                  file.hostPath) == 0) {
                path = candidate;
            }
        }
        ASSERT_FALSE(path.empty()) << file.hostPath;
        std::string bytes = qztest::ReadFile(path);
        EXPECT_EQ(qztest::Bytes(bytes.begin(), bytes.end()), file.bytes) << path;
    }
}

TEST_F(Commands, AssembleThenDisassembleThenAssembleGivesTheSameBytes) {
    ASSERT_EQ(Run(kAsm + " " + kEveryMnemonic + " -o " + m_dir / "files").status, 0);
    for (const char* machine : {"core", "scene", "novel"}) {
        std::string file = m_dir / "files/bin/" + machine + ".bin";
        // The scene file differs from the others in its capital letter, which matters on a
        // case-sensitive file system.
        if (std::string(machine) == "scene") {
            file = m_dir / "files/bin/Scene.bin";
        }
        Outcome dis = Run(kDis + " " + file + " --target " + machine);
        ASSERT_EQ(dis.status, 0) << dis.err;
        std::string source = Write(std::string(machine) + ".qzs", dis.out);
        // The listing names its machine only in a comment, so the target must be given again. Each
        // round overwrites again.bin, and the status check stops the test before a stale copy
        // could be compared.
        Outcome again =
            Run(kAsm + " " + source + " -o " + m_dir / "again.bin" + " --target " + machine);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(qztest::ReadFile(m_dir / "again.bin"), qztest::ReadFile(file)) << machine;
    }
}

// yield 2 makes three words, hence 12 bytes. When -o is an existing folder, the file takes the
// source's name with .bin, so the folder has to be made first.
TEST_F(Commands, ASourceWithoutFilesGoesToOutOrIntoAFolder) {
    std::string source = Write("one.qzs", "yield 2\n");
    ASSERT_EQ(Run(kAsm + " " + source + " -o " + m_dir / "one.bin").status, 0);
    EXPECT_EQ(qztest::ReadFile(m_dir / "one.bin").size(), 12u);
    ASSERT_EQ(Run("mkdir " + m_dir / "folder").status, 0);
    ASSERT_EQ(Run(kAsm + " " + source + " -o " + m_dir / "folder").status, 0);
    EXPECT_EQ(qztest::ReadFile(m_dir / "folder/one.bin").size(), 12u);
}

// Both mistakes are reported in one run, each led by the source path as given on the command line.
// Column 5 follows from the four spaces of indent.
TEST_F(Commands, ErrorsGiveOneDiagnosticEachAndWriteNothing) {
    std::string source = Write("bad.qzs", ".file \"bin\\\\a.bin\"\n    jump 1\n    wait 1, 2\n");
    Outcome outcome = Run(kAsm + " " + source + " -o " + m_dir / "out_folder");
    EXPECT_NE(outcome.status, 0);
    EXPECT_EQ(outcome.err, source + ":2:5: unknown mnemonic 'jump'\n" + source +
                               ":3:5: 'wait' takes 1 operand, not 2\n");
    EXPECT_FALSE(qztest::FileExists(m_dir / "out_folder"));
}

// Status 2 marks a wrong command line: no -o, an unknown target or no input. For an unreadable
// input any nonzero status will do.
TEST_F(Commands, BadCommandLines) {
    std::string source = Write("ok.qzs", "stop\n");
    EXPECT_EQ(Run(kAsm + " " + source).status, 2);
    EXPECT_EQ(Run(kAsm + " " + source + " -o x --target gpu").status, 2);
    EXPECT_NE(Run(kAsm + " " + m_dir / "missing.qzs -o x").status, 0);
    EXPECT_EQ(Run(kDis).status, 2);
    EXPECT_NE(Run(kDis + " " + m_dir / "missing.bin").status, 0);
    Outcome wrongTarget = Run(kAsm + " " + Write("n.qzs", "bgm_swap\n") + " -o " + m_dir / "n.bin");
    EXPECT_NE(wrongTarget.status, 0);
    EXPECT_NE(wrongTarget.err.find("'bgm_swap' is not an instruction of the core machine"),
              std::string::npos);
    // Uses the n.qzs written for the failing run above, so only the target differs between failure
    // and success.
    EXPECT_EQ(Run(kAsm + " " + m_dir / "n.qzs -o " + m_dir / "n.bin --target novel").status, 0);
}

} // namespace
