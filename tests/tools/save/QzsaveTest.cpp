/*
 * Checks the save command's dump, pack and thumb, mainly against containers built in memory. The
 * usual path is to make records from a key, a number and a payload, lay them out as a container,
 * scramble that with a mask, write it to a temporary folder and run the command on it. The mask
 * used for scrambling has to be the one passed as --mask, or the command's default when the option
 * is left out. Status, output and error text are then compared with values that can be worked out
 * from the payload bytes.
 */
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/save/ConfigFixture.h"
#include "tools/save/PayloadBuilder.h"
#include "tools/save/SaveContainerWriter.h"

#include <gtest/gtest.h>

namespace {

using qztest::RunProgram;
using qztools::Bytes;

// WriteFile takes a string; the iterator pair carries zero bytes over.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    qztest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(Qzsave, DumpListsAGoldenContainer) {
    qztest::TempDir dir;
    qztools::RawSaveContainer golden;
    // Each dump line is key, number and payload size in bytes; an empty payload is a valid record.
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
    // An argument reads KEY:NUMBER=FILE. The number may be negative, the key may hold non-ASCII
    // text, and an empty file gives a record of size 0.
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "pack", "-o", dir / "save.sav", "GameFlags:0=" + dir / "flags",
                    "セーブ:-2=" + dir / "empty"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The key must not appear in plain bytes, so pack scrambles even without --mask; dump without
    // it then has to use the same default.
    EXPECT_EQ(qztest::ReadFile(dir / "save.sav").find("GameFlags"), std::string::npos);
    r = RunProgram({QZSAVE_EXE, "dump", dir / "save.sav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "GameFlags 0 12\nセーブ -2 0\n");
}

TEST(Qzsave, MalformedFilesExitWithTheReadError) {
    qztest::TempDir dir;
    qztools::RawSaveContainer c;
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {1}));
    // Key and number together must be unique; the differing payloads do not matter.
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {2}));
    WriteBytes(dir / "twice.sav", qztools::ScrambleBytes(qztools::LayOutContainer(c), 0xFF));
    // 255 is the 0xFF used above, in decimal. The output stays empty, so the repeated key is found
    // before any record is printed.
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
    // The sizes add up from the fields: Config is a 4-byte count, two 8-byte pairs and a 4-byte
    // screen mode, 24; CGShown is a 4-byte count and ev01 with its ending zero, 9.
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
    // Ten flags take two bytes, lowest bit first: 0x01 sets flag 0, and 0x02 in the second byte
    // sets flag 8 + 1 = 9.
    game.records.push_back(qztools::MakeRawRecord("GameFlags", 0, {10, 0, 0, 0, 0x01, 0x02}));
    game.records.push_back(qztools::MakeRawRecord(
        "GameParameter", 0, {2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Extra is a key --fields has no layout for, so its summary line stands alone and the run
    // still succeeds.
    game.records.push_back(qztools::MakeRawRecord("Extra", 0, {1, 2, 3}));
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
    // A window is a 4-byte number, a zero-ended name, a visible byte, three floats and a 4-byte
    // layer: 4 + 10 + 1 + 12 + 4 = 31 for the first. The second name is one byte shorter, so the
    // record has 4 + 31 + 30 = 65. In that name 0x95 0x5C is the single character 表, whose second
    // byte equals a backslash, so the text has to be decoded by character, not by byte.
    EXPECT_EQ(r.out, "GameFlags 0 6\n"
                     "  flags 10, set 0 9\n"
                     "GameParameter 0 12\n"
                     "  count 2\n"
                     "  parameter 0 = 7\n"
                     "  parameter 1 = -1\n"
                     "Extra 0 3\n"
                     "WindowManager 0 65\n"
                     "  windows 2\n"
                     "  window 0 AS\\Msg.as visible 1 at 0, 0, 0 layer 1\n"
                     "  window -3 AS\\表.as visible 0 at 1.5, -2, 1e+30 layer 0\n");
}

TEST(Qzsave, DumpFieldsReportsAMalformedRecordAndListsTheRest) {
    qztest::TempDir dir;
    qztools::RawSaveContainer c;
    c.records.push_back(qztools::MakeRawRecord("Config", 0, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    // No names, then a byte that nothing uses: the dump notes the surplus and goes on.
    c.records.push_back(qztools::MakeRawRecord("CGShown", 0, {0, 0, 0, 0, 9}));
    c.records.push_back(qztools::MakeRawRecord("WindowManager", 0, {1, 0, 0, 0, 7}));
    WriteBytes(dir / "bad.cfg", qztools::ScrambleBytes(qztools::LayOutContainer(c), 0xA5));
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "dump", "--fields", "--mask", "0xA5", dir / "bad.cfg"});
    EXPECT_EQ(r.status, 1);
    // The summary line is printed even for a record whose payload cannot be decoded, so a bad one
    // does not hide those after it. The error text holds just the first fault, though the
    // WindowManager payload is too short as well.
    EXPECT_EQ(r.out,
              "Config 0 8\nCGShown 0 5\n  names 0\n  1 bytes more\nWindowManager 0 5\n");
    EXPECT_EQ(r.err, "qzsave: " + dir / "bad.cfg" +
                         ": record [Config] 0: 4294967295 pairs do not fit the payload\n");
}

// The save-game records, laid out by hand: each decoded field by field.
TEST(Qzsave, DumpFieldsDecodesTheSaveGameRecords) {
    using qztools::PayloadBuilder;
    qztest::TempDir dir;
    // Writes twelve numbers in a fixed order, then the file name. Each number appears in the track
    // text further down, in the same order, so the two must change together. Only the file name
    // differs between calls, which is why one text serves for all.
    auto music = [](PayloadBuilder& p, const char* file) {
        p.I32(0)
            .I32(1500)
            .I32(250)
            .U32(1)
            .F32(60)
            .F32(0.5f)
            .F32(-1)
            .I32(12)
            .F32(0.25f)
            .F32(0)
            .I32(20)
            .I32(2)
            .Str(file);
    };
    // BGM has no track count: the first number is the current track and two tracks follow, the
    // second here without a file. LoopSE does start with a count of its slots.
    PayloadBuilder bgm;
    bgm.U32(1);
    music(bgm, "bgm\\theme.ogg");
    music(bgm, "");
    PayloadBuilder loops;
    loops.U32(1);
    music(loops, "se\\rain.ogg");
    PayloadBuilder scene;
    // One level of code with a call and an armed pending call, a wait, the stack, the restart.
    scene.U32(1).Str("bin\\Scene.bin").U32(40).U32(1).U32(16).U32(80).U32(0).Byte(1).U32(3);
    // The stack is 256 signed numbers with no count in front, so the zeros must be written too;
    // the dump lists the nonzero ones, here [2]=-7.
    for (int i = 0; i < 256; ++i) {
        scene.I32(i == 2 ? -7 : 0);
    }
    scene.U32(96);
    // Wait kind, message number, scenario and button mask come first. The three pairs of Str and
    // Byte after them are the system dialogs, each a script and a flag, present even when empty.
    PayloadBuilder novel;
    novel.I32(0)
        .I32(1)
        .Str("bin\\story01.bin")
        .U32(8)
        .Str("AS\\Sys1.as")
        .Byte(1)
        .Str("")
        .Byte(0)
        .Str("")
        .Byte(0);
    // A level is a code name, an offset, a count of calls and that many entries, the pending call,
    // a number the dump does not show, and the armed byte. With a count of 0 the pending call
    // follows at once. The last zero, after both levels, is the wait.
    novel.U32(2)
        .Str("bin\\story01.bin")
        .U32(200)
        .U32(0)
        .U32(0)
        .U32(0)
        .Byte(0)
        .Str("bin\\sub.bin")
        .U32(8)
        .U32(0)
        .U32(0)
        .U32(0)
        .Byte(0)
        .U32(0);
    for (int i = 0; i < 256; ++i) {
        novel.I32(0);
    }
    // Timed wait, message number and flags, then four bytes that the dump only counts, as member
    // records.
    novel.U32(30).U32(1).U32(4).U32(0xABCDEF01);
    qztools::RawSaveContainer game;
    // 2 x 1 pixels at 3 bytes each are 6, which one U32 and two single bytes supply. With 8 bytes
    // of size, the flag byte and a 10-byte name plus its zero, that makes 26.
    game.records.push_back(qztools::MakeRawRecord("SnapImage", 0,
                                                  PayloadBuilder()
                                                      .I32(2)
                                                      .I32(1)
                                                      .U32(0x04030201)
                                                      .Byte(0x05)
                                                      .Byte(0x06)
                                                      .Byte(1)
                                                      .Str("pic\\\x95\x5c.png")
                                                      .Get()));
    // An entry is four strings: name, key, text and voice. Empty ones still take their ending
    // zero, so the size is 4 + 20 + 5 = 29.
    game.records.push_back(qztools::MakeRawRecord("Log", 0,
                                                  PayloadBuilder()
                                                      .I32(2)
                                                      .Str("\x83\x86\x83\x4c")
                                                      .Str("yuki")
                                                      .Str("a")
                                                      .Str("v\\y.ogg")
                                                      .Str("")
                                                      .Str("")
                                                      .Str("b")
                                                      .Str("")
                                                      .Get()));
    game.records.push_back(qztools::MakeRawRecord("NovelSystem", 0, novel.Get()));
    game.records.push_back(qztools::MakeRawRecord("SceneManager", 0, scene.Get()));
    game.records.push_back(qztools::MakeRawRecord("BGM", 0, bgm.Get()));
    game.records.push_back(qztools::MakeRawRecord("LoopSE", 0, loops.Get()));
    game.records.push_back(qztools::MakeRawRecord(
        "SE", 0,
        PayloadBuilder().U32(2).Str("se\\chime.wav").U32(21).U32(1).Str("").U32(0).U32(0).Get()));
    WriteBytes(dir / "save.sav", qztools::ScrambleBytes(qztools::LayOutContainer(game), 0xA5));
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "dump", "--mask", "0xA5", "--fields", dir / "save.sav"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string track =
        "loops 0, start 1500 ms, loop start 250 ms, playing 1, fade total 60, step 0.5, "
        "direction -1, frames left 12, volume 0.25 to 0, volume index 20, max volume index 2\n";
    // The sizes of the records with a long stack or music fields are taken from their builders;
    // the others are short enough to count by hand.
    EXPECT_EQ(r.out,
              "SnapImage 0 26\n"
              "  size 2 x 1, 6 pixel bytes\n"
              "  file flag 1, name pic\\表.png\n"
              "Log 0 29\n"
              "  entries 2\n"
              "  entry 0: name ユキ, key yuki, text a, voice v\\y.ogg\n"
              "  entry 1: name , key , text b, voice \n"
              "NovelSystem 0 " +
                  std::to_string(novel.Get().size()) +
                  "\n"
                  "  wait kind 0\n"
                  "  message number 1\n"
                  "  scenario bin\\story01.bin\n"
                  "  button mask 8\n"
                  "  system dialog 1: script AS\\Sys1.as, flag 1\n"
                  "  system dialog 2: script , flag 0\n"
                  "  system dialog 3: script , flag 0\n"
                  "  levels 2\n"
                  "  level 0: code bin\\story01.bin, offset 200, calls none, pending call 0 off\n"
                  "  level 1: code bin\\sub.bin, offset 8, calls none, pending call 0 off\n"
                  "  wait 0\n"
                  "  stack all 0\n"
                  "  timed wait 30\n"
                  "  machine message number 1\n"
                  "  flags 4\n"
                  "  member records 4 bytes\n"
                  "SceneManager 0 " +
                  std::to_string(scene.Get().size()) +
                  "\n"
                  "  levels 1\n"
                  "  level 0: code bin\\Scene.bin, offset 40, calls 16, pending call 80 armed\n"
                  "  wait 3\n"
                  "  stack [2]=-7\n"
                  "  restart address 96\n"
                  "BGM 0 " +
                  std::to_string(bgm.Get().size()) +
                  "\n"
                  "  current track 1\n"
                  "  track 0: file bgm\\theme.ogg, " +
                  track + "  track 1: file , " + track + "LoopSE 0 " +
                  std::to_string(loops.Get().size()) +
                  "\n"
                  "  slots 1\n"
                  "  slot 0: file se\\rain.ogg, " +
                  track +
                  "SE 0 34\n"
                  "  channels 2\n"
                  "  channel 0: file se\\chime.wav, volume index 21, max volume index 1\n"
                  "  channel 1: file , volume index 0, max volume index 0\n");
}

TEST(Qzsave, AMalformedSaveGameRecordExitsNamingIt) {
    using qztools::PayloadBuilder;
    // An empty reason leaves the wording open: finding an empty string succeeds at position 0, so
    // just the status and the prefix are checked.
    struct Case {
        const char* record;
        Bytes payload;
        const char* reason;
    };
    // Several payloads announce more than they hold, and the message quotes the announced number.
    // For 0x7FFFFFFF by 0x7FFFFFFF, three bytes a pixel come to about 1.38e19, beyond a signed
    // 64-bit number, so the size check must not depend on that product fitting.
    const Case kCases[] = {
        {"SnapImage", PayloadBuilder().I32(-3).I32(1).Get(), "size -3 x 1"},
        {"SnapImage", PayloadBuilder().I32(0x7FFFFFFF).I32(0x7FFFFFFF).Byte(0).Get(),
         "2147483647 x 2147483647 pixels do not fit the payload"},
        {"SnapImage", PayloadBuilder().I32(0).I32(0).Byte(0).Get(), ""},
        {"Log", PayloadBuilder().I32(9).Str("a").Get(), "9 entries do not fit the payload"},
        {"NovelSystem", PayloadBuilder().I32(0).I32(0).Str("s").U32(0).U32(1).Get(), ""},
        {"SceneManager", PayloadBuilder().U32(99999).Get(), "99999 levels do not fit"},
        {"SceneManager",
         PayloadBuilder().U32(1).Str("x").U32(0).U32(100000).U32(0).U32(0).Byte(0).Get(),
         "a call stack of 100000 entries"},
        {"BGM", PayloadBuilder().U32(0).I32(1).Get(), ""},
        {"LoopSE", PayloadBuilder().U32(16).Get(), "16 slots do not fit the payload"},
        {"SE", PayloadBuilder().U32(3).Str("a").U32(0).Get(), "3 channels do not fit"},
    };
    qztest::TempDir dir;
    for (const Case& c : kCases) {
        qztools::RawSaveContainer game;
        game.records.push_back(qztools::MakeRawRecord(c.record, 0, c.payload));
        WriteBytes(dir / "bad.sav", qztools::ScrambleBytes(qztools::LayOutContainer(game), 0xA5));
        qztest::ProgramResult r =
            RunProgram({QZSAVE_EXE, "dump", "--mask", "0xA5", "--fields", dir / "bad.sav"});
        EXPECT_EQ(r.status, 1) << c.record;
        const std::string prefix = "qzsave: " + dir / "bad.sav" + ": record [" + c.record + "] 0: ";
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST(Qzsave, ThumbWritesTheSnapPixelsAsAPpm) {
    using qztools::PayloadBuilder;
    qztest::TempDir dir;
    PayloadBuilder snap;
    snap.I32(3).I32(2);
    // 3 x 2 pixels at 3 bytes are 18 values. The largest, 17 * 13 = 221, fits a byte, and no two
    // are equal, so a swapped pixel or channel would show.
    for (int i = 0; i < 18; ++i) {
        snap.Byte(std::uint8_t(i * 13));
    }
    snap.Byte(0).Str("");
    qztools::RawSaveContainer game;
    // With this record first, thumb has to find SnapImage by key and not by position.
    game.records.push_back(qztools::MakeRawRecord("GameFlags", 0, {0, 0, 0, 0}));
    game.records.push_back(qztools::MakeRawRecord("SnapImage", 0, snap.Get()));
    // thumb gets no --mask, so the file must be scrambled with the default.
    WriteBytes(dir / "save.sav",
               qztools::ScrambleBytes(qztools::LayOutContainer(game), kScrambleMask));
    qztest::ProgramResult r =
        RunProgram({QZSAVE_EXE, "thumb", dir / "save.sav", "-o", dir / "thumb.ppm"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A binary PPM: magic, width and height, highest value, then raw RGB. The pixels follow in
    // stored order, with no row flip or channel swap.
    std::string expected = "P6\n3 2\n255\n";
    for (int i = 0; i < 18; ++i) {
        expected += static_cast<char>(i * 13);
    }
    EXPECT_EQ(qztest::ReadFile(dir / "thumb.ppm"), expected);

    // Without the record, or with a malformed one: status 1 and nothing written.
    game.records.erase(game.records.begin() + 1);
    WriteBytes(dir / "none.sav",
               qztools::ScrambleBytes(qztools::LayOutContainer(game), kScrambleMask));
    r = RunProgram({QZSAVE_EXE, "thumb", dir / "none.sav", "-o", dir / "none.ppm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qzsave: " + dir / "none.sav" + ": no record [SnapImage] 0\n");
    EXPECT_FALSE(qztest::FileExists(dir / "none.ppm"));
    // 9 x 9 pixels need 243 bytes, but this payload ends right after the size.
    game.records.push_back(
        qztools::MakeRawRecord("SnapImage", 0, PayloadBuilder().I32(9).I32(9).Get()));
    WriteBytes(dir / "cut.sav",
               qztools::ScrambleBytes(qztools::LayOutContainer(game), kScrambleMask));
    r = RunProgram({QZSAVE_EXE, "thumb", dir / "cut.sav", "-o", dir / "cut.ppm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("record [SnapImage] 0: 9 x 9 pixels do not fit"), std::string::npos)
        << r.err;
    EXPECT_FALSE(qztest::FileExists(dir / "cut.ppm"));
    // The save file is the one that worked above, but -o is missing: a command-line mistake gives
    // 2, where a bad file gives 1.
    r = RunProgram({QZSAVE_EXE, "thumb", dir / "save.sav"});
    EXPECT_EQ(r.status, 2) << r.err;
}

} // namespace
