#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/save/ConfigFixture.h"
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

TEST(Qzsave, DumpFieldsShowsEachKnownRecordFieldByField) {
    qztest::TempDir dir;
    WriteBytes(dir / "cfg.cfg", qztools::ScrambleBytes(qztools::GoldenConfigFile(), 0xA5));
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "dump", "--fields", "--mask", "0xA5", dir / "cfg.cfg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Readed 0 23\n"
                     "  file bin\\a.bin: 64 bits, set 0 2; flag 0\n"
                     "Config 0 24\n"
                     "  pairs 2\n"
                     "  value 0 = 100\n"
                     "  value 1 = 80\n"
                     "  screen mode 0\n"
                     "CGShown 0 9\n"
                     "  names 1\n"
                     "  name ev01\n");
    // Without --fields, one line per record.
    r = RunProgram({QZSAVE_EXE, "dump", "--mask", "0xA5", dir / "cfg.cfg"});
    EXPECT_EQ(r.out, "Readed 0 23\nConfig 0 24\nCGShown 0 9\n");

    qztools::RawSaveContainer game;
    game.records.push_back(qztools::MakeRawRecord("GameFlags", 0, {10, 0, 0, 0, 0x01, 0x02}));
    game.records.push_back(qztools::MakeRawRecord(
        "GameParameter", 0, {2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    game.records.push_back(qztools::MakeRawRecord("SnapImage", 0, {1, 2, 3}));
    // Two windows: 0 "AS\Msg.as" at (0, 0, 0) layer 1; -3 "AS\表.as", hidden, at (1.5, -2,
    // 1e+30) layer 0.
    game.records.push_back(qztools::MakeRawRecord(
        "WindowManager", 0,
        {2, 0, 0, 0, 0, 0, 0, 0, 'A', 'S', '\\', 'M', 's', 'g', '.', 'a', 's', 0, 1, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 'A', 'S', '\\', 0x95, 0x5C, '.',
         'a', 's', 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0xCA, 0xF2, 0x49, 0x71, 0, 0, 0, 0}));
    WriteBytes(dir / "save.sav", qztools::ScrambleBytes(qztools::LayOutContainer(game), 0xA5));
    r = RunProgram({QZSAVE_EXE, "dump", "--mask", "0xA5", "--fields", dir / "save.sav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "GameFlags 0 6\n"
                     "  flags 10, set 0 9\n"
                     "GameParameter 0 12\n"
                     "  count 2\n"
                     "  parameter 0 = 7\n"
                     "  parameter 1 = -1\n"
                     "SnapImage 0 3\n"
                     "WindowManager 0 65\n"
                     "  windows 2\n"
                     "  window 0 AS\\Msg.as visible 1 at 0, 0, 0 layer 1\n"
                     "  window -3 AS\\表.as visible 0 at 1.5, -2, 1e+30 layer 0\n");
}

TEST(Qzsave, DumpFieldsReportsAMalformedRecordAndListsTheRest) {
    qztest::TempDir dir;
    qztools::RawSaveContainer c;
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    c.records.push_back(qztools::MakeRawRecord("CGShown", 0, {0, 0, 0, 0, 9}));
    c.records.push_back(qztools::MakeRawRecord("WindowManager", 0, {1, 0, 0, 0, 7}));
    WriteBytes(dir / "bad.cfg", qztools::ScrambleBytes(qztools::LayOutContainer(c), 0xA5));
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "dump", "--fields", "--mask", "0xA5", dir / "bad.cfg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Config 0 8\nCGShown 0 5\n  names 0\n  1 bytes more\nWindowManager 0 5\n");
    EXPECT_EQ(r.err, "qzsave: " + dir / "bad.cfg" +
                         ": record [Config] 0: 4294967295 pairs do not fit the payload\n");
}

} // namespace
