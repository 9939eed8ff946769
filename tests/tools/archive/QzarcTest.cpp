/*
 * Runs the archive command and checks its exit status, output and error text, and the bytes of the
 * files it leaves. Inputs come from a content folder and from a folder of fixture archives, whose
 * paths arrive as macros. Tests that write files put them in a TempDir of their own, so no test
 * relies on another's output.
 */
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qztest::RunProgram;

const std::string kContent = std::string(QZ_ARCHIVE_SOURCE_DIR) + "/content";
const std::string kPacked = std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/packed.arc";

TEST(Qzarc, PackWithAFixedTimeIsReproducible) {
    qztest::TempDir dir;
    for (const char* out : {"one.arc", "two.arc"}) {
        qztest::ProgramResult r = RunProgram(
            {QZARC_EXE, "pack", "-o", dir / out, "--time", "133444736000000000", kContent});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(qztest::ReadFile(dir / "one.arc"), qztest::ReadFile(dir / "two.arc"));
    // The fixture matches only if it was packed from the same content with the same time, since
    // another time changes the bytes, as the last check shows.
    EXPECT_EQ(qztest::ReadFile(dir / "one.arc"), qztest::ReadFile(kPacked))
        << "as the build made it";
    ASSERT_EQ(
        RunProgram({QZARC_EXE, "pack", "-o", dir / "three.arc", "--time", "0x1", kContent}).status,
        0);
    EXPECT_NE(qztest::ReadFile(dir / "one.arc"), qztest::ReadFile(dir / "three.arc"));
}

TEST(Qzarc, CatWritesTheEntryBytes) {
    // Both separators must reach the same entry; the lookup further down shows that letter case,
    // unlike the separator, has to match.
    for (const char* name : {"AS\\InitSystem.as", "AS/InitSystem.as"}) {
        qztest::ProgramResult r = RunProgram({QZARC_EXE, "cat", kPacked, name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, qztest::ReadFile(kContent + "/AS/InitSystem.as"));
    }
    qztest::ProgramResult r = RunProgram({QZARC_EXE, "cat", kPacked, "画像/背景.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, qztest::ReadFile(kContent + "/画像/背景.txt"));

    r = RunProgram({QZARC_EXE, "cat", kPacked, "as/initsystem.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qzarc: no entry \"as/initsystem.as\"\n");
}

TEST(Qzarc, CatMountsInTheOrderGiven) {
    const std::string older = std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/older.arc";
    const std::string newer = std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/newer.arc";
    // Both orders print the same copy, so which archive supplies shared.txt does not follow from
    // its place on the command line. The first list spells out its type so that the second can be
    // a bare brace list.
    for (const auto& order : {std::vector<std::string>{older, newer}, {newer, older}}) {
        qztest::ProgramResult r = RunProgram({QZARC_EXE, "cat", order[0], order[1], "shared.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "the newer copy\n");
    }
}

TEST(Qzarc, ListShowsNamesSizesAndTimes) {
    qztest::ProgramResult r =
        RunProgram({QZARC_EXE, "list", std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/older.arc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "old_only.txt\t26\t26\t2023-11-14T22:13:20Z\n"
                     "shared.txt\t15\t15\t2023-11-14T22:13:20Z\n");
}

TEST(Qzarc, RefusalsAndBadCommandLinesExitNonZero) {
    qztest::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    mkdir((dir / "yen").c_str(), 0755);
    // The yen sign turns into byte 0x5C in code page 932, the same byte as a backslash, so this
    // name would split into a folder and a file.
    qztest::WriteFile(dir / "yen/a¥b.txt", "x");
    // Status 1 marks an archive or folder that is refused, 2 a faulty command line.
    const Case cases[] = {
        {{"list", "--key", "OTHERKEY", kPacked},
         1,
         "qzarc: archive [" + kPacked + "] refused: another archive key\n"},
        {{"list", dir / "none.arc"},
         1,
         "qzarc: archive [" + dir / "none.arc" + "] refused: cannot be opened\n"},
        {{"pack", "-o", dir / "y.arc", dir / "yen"},
         1,
         "qzarc: \"a¥b.txt\": \"a¥b.txt\" would hold a folder separator in code page 932\n"},
        {{"pack", dir / "yen"}, 2, "qzarc: pack needs -o OUT.arc and one folder\n"},
        {{"pack", "-o", dir / "y.arc", "--mask", "0", dir / "yen"},
         2,
         "qzarc: --mask needs a number from 1 to 255, not \"0\"\n"},
        {{"cat", kPacked}, 2, "qzarc: cat needs at least one archive and a name\n"},
        {{"frobnicate"}, 2, "qzarc: unknown command frobnicate\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{QZARC_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::ProgramResult r = RunProgram(argv);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        // With no newline in the error text, find gives npos, npos + 1 wraps to 0 and the
        // resulting empty string fails the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.args[0];
    }
    // Two cases name y.arc as their output; neither may leave it behind.
    EXPECT_FALSE(qztest::FileExists(dir / "y.arc"));
}

} // namespace
