#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/save/SaveContainerWriter.h"

#include <gtest/gtest.h>

namespace {

using qztest::RunProgram;
using qztools::Bytes;

void WriteBytes(const std::string& path, const Bytes& bytes) {
    qztest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(Qzsave, DumpListsAGoldenContainer) {
    qztest::TempDir dir;
    qztools::RawSaveContainer golden;
    golden.records.push_back(qztools::MakeRawRecord("Readed", 0, {}));
    golden.records.push_back(qztools::MakeRawRecord("Config", 0, {1, 2}));
    WriteBytes(dir / "cfg.cfg", qztools::ScrambleBytes(qztools::LayOutContainer(golden), 0xA5));
    qztest::ProgramResult r = RunProgram({QZSAVE_EXE, "dump", "--mask", "0xA5", dir / "cfg.cfg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Readed 0 0\nConfig 0 2\n");
}

TEST(Qzsave, PackThenDump) {
    qztest::TempDir dir;
    qztest::WriteFile(dir / "flags", std::string(12, '\x01'));
    qztest::WriteFile(dir / "empty", "");
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "pack", "-o", dir / "save.sav", "GameFlags:0=" + dir / "flags",
                    "セーブ:-2=" + dir / "empty"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qztest::ReadFile(dir / "save.sav").find("GameFlags"), std::string::npos);
    r = RunProgram({QZSAVE_EXE, "dump", dir / "save.sav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "GameFlags 0 12\nセーブ -2 0\n");
}

TEST(Qzsave, MalformedFilesExitWithTheReadError) {
    qztest::TempDir dir;
    qztools::RawSaveContainer c;
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {1}));
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {2}));
    WriteBytes(dir / "twice.sav", qztools::ScrambleBytes(qztools::LayOutContainer(c), 0xFF));
    qztest::ProgramResult r = RunProgram({QZSAVE_EXE, "dump", "--mask", "255", dir / "twice.sav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qzsave: " + dir / "twice.sav" + ": repeated key [Config] 0\n");
    r = RunProgram({QZSAVE_EXE, "dump", dir / "none.sav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qzsave: " + dir / "none.sav" + ": cannot be opened\n");
    r = RunProgram({QZSAVE_EXE, "pack", "-o", dir / "x.sav", "A:0=" + dir / "none"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(qztest::FileExists(dir / "x.sav"));
}

} // namespace
