/*
 * Checks the save container tools at three levels: laying out raw records byte by byte, parsing a
 * NAME:ID=PATH argument, and writing a container to disk. The raw level keeps wrong sizes just as
 * they are given, while the writer refuses bad keys. Parsing and writing signal failure by
 * returning false.
 */
#include "tools/save/SaveContainerWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using qztools::Bytes;

TEST(RawContainer, LaysOutRecordsExactlyAsGiven) {
    qztools::RawSaveContainer c;
    c.version = 3;
    c.records.push_back(qztools::MakeRawRecord("A", -1, {7}));
    // The name still has one byte while its length field claims 16, and the payload is empty under
    // a size of 0xFFFFFFFF.
    qztools::RawSaveRecord wrong = qztools::MakeRawRecord("A", -1, {});
    wrong.nameLength = 0x10;
    wrong.payloadSize = 0xFFFFFFFF;
    c.records.push_back(wrong);
    c.endMark = false;
    Bytes expected(SaveDataLoader3::SaveData::kMagic, SaveDataLoader3::SaveData::kMagic + 16);
    // The version comes first, then for each record the name length, id, name, payload size and
    // payload, with numbers as 32-bit little-endian. With endMark off, nothing follows the last
    // size.
    Bytes rest = {3, 0, 0,    0, 1, 0, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 'A',  1,    0,   0,
                  0, 7, 0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'A',  0xFF, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(qztools::LayOutContainer(c), expected);
    EXPECT_EQ(qztools::ScrambleBytes({0x00, 0xFF, 0x5A}, 0xA5), (Bytes{0xA5, 0x5A, 0xFF}));
}

TEST(ContainerWriter, RecordArguments) {
    qztest::TempDir dir;
    // The explicit length 3 keeps the NUL, which would otherwise end the string after one byte.
    qztest::WriteFile(dir / "payload", std::string("\x01\x00\x02", 3));
    qztools::SaveRecord record;
    std::string error;
    ASSERT_TRUE(qztools::ParseRecordArgument("Config:0=" + dir / "payload", record, error))
        << error;
    EXPECT_EQ(record.name, "Config");
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.payload, (Bytes{1, 0, 2}));
    // The last colon splits name from id, so a name may hold colons itself.
    ASSERT_TRUE(qztools::ParseRecordArgument("a:b:-7=" + dir / "payload", record, error)) << error;
    EXPECT_EQ(record.name, "a:b");
    EXPECT_EQ(record.id, -7);
    ASSERT_TRUE(qztools::ParseRecordArgument("セーブ:1=" + dir / "payload", record, error));
    EXPECT_EQ(record.name, "\x83\x5a\x81\x5b\x83\x75");
    for (const std::string& bad :
         {std::string("Config=x"), std::string("Config:x=") + dir / "payload",
          std::string("Config:99999999999=") + dir / "payload",
          std::string(":1=") + dir / "payload", std::string("C:1=") + dir / "none"}) {
        EXPECT_FALSE(qztools::ParseRecordArgument(bad, record, error)) << bad;
    }
}

TEST(ContainerWriter, RefusesWhatTheContainerRefuses) {
    qztest::TempDir dir;
    std::string error;
    EXPECT_FALSE(
        qztools::WriteContainer({{"A", 0, {}}, {"A", 0, {1}}}, dir / "x.sav", 0xFF, error));
    EXPECT_EQ(error, "key \"A\" 0 is empty or given twice");
    EXPECT_FALSE(qztools::WriteContainer({{"", 0, {}}}, dir / "x.sav", 0xFF, error));
    EXPECT_FALSE(qztest::FileExists(dir / "x.sav"));
    // The folder "none" was never created, so opening the output fails although the key is valid.
    EXPECT_FALSE(qztools::WriteContainer({{"A", 0, {}}}, dir / "none/x.sav", 0xFF, error));
    EXPECT_EQ(error, "cannot write \"" + dir / "none/x.sav" + "\"");
}

} // namespace
