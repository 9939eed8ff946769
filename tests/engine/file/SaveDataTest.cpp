#include "engine/file/SaveData.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/BitVector.h"
#include "engine/file/NegFilter.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/TempDir.h"
#include "tools/save/SaveContainerWriter.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <streambuf>

namespace {

using qztools::Bytes;
using SaveDataLoader3::DataNode;
using SaveDataLoader3::read_error;
using SaveDataLoader3::save_istream;
using SaveDataLoader3::SaveData;

const Bytes kMagic(SaveData::kMagic, SaveData::kMagic + 16);

Bytes Plain(const SaveData& data) {
    std::ostringstream out;
    data.Write(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

void Parse(SaveData& data, const Bytes& plain) {
    data.ReadBytes(plain.data(), plain.size());
}

// The message of the read error plain raises, or "" when it reads.
std::string ReadError(const Bytes& plain) {
    SaveData data;
    try {
        Parse(data, plain);
    } catch (const read_error& e) {
        EXPECT_TRUE(data.GetKeys().empty()) << "a failed read leaves the container empty";
        return e.what();
    }
    return {};
}

void WritePayload(SaveData& data, const CSaveDataKey& key, const Bytes& payload) {
    DataNode* node = data.CreateNode(key);
    ASSERT_NE(node, nullptr);
    node->GetWriter().Write(payload.data(), static_cast<std::uint32_t>(payload.size()));
}

TEST(SaveDataKey, HashesAreTheSameOnEveryMachine) {
    EXPECT_EQ(CSaveDataKey("GameFlags", 0).Hash(), 0x13939e84u);
    EXPECT_EQ(CSaveDataKey("WindowManager", 0).Hash(), 0x541569aeu);
    EXPECT_EQ(CSaveDataKey("Readed", 0).Hash(), 0xc5e5a0afu);
    EXPECT_NE(CSaveDataKey("Readed", 1).Hash(), CSaveDataKey("Readed", 0).Hash());
    EXPECT_EQ(CSaveDataKey("Log", 3), CSaveDataKey("Log", 3));
    EXPECT_FALSE(CSaveDataKey("Log", 3) == CSaveDataKey("Log", 4));
    EXPECT_FALSE(CSaveDataKey("Log", 3) == CSaveDataKey("log", 3));
}

TEST(SaveData, EmptyContainer) {
    SaveData data;
    data.SetVersion(0);
    Bytes expected = kMagic;
    expected.resize(28, 0);
    EXPECT_EQ(Plain(data), expected);
    std::vector<char> scrambled = ScrambleSaveData(data, 0xFF);
    const unsigned char golden[] = {0xA0, 0xAC, 0xBE, 0xA9, 0xBA, 0xA0, 0xBB, 0xBE,
                                    0xAB, 0xBE, 0xA0, 0xB9, 0xB6, 0xB3, 0xBA, 0xA0};
    ASSERT_EQ(scrambled.size(), 28u);
    for (std::size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), i < 16 ? golden[i] : 0xFF) << i;
    }
    SaveData back;
    Parse(back, expected);
    EXPECT_TRUE(back.GetKeys().empty());
}

TEST(SaveData, TwoRecordsInCreationOrder) {
    SaveData data;
    data.SetVersion(0);
    WritePayload(data, {"Readed", 0}, {});
    WritePayload(data, {"Config", 0}, {1, 2});
    const Bytes golden = {
        0x5f, 0x53, 0x41, 0x56, 0x45, 0x5f, 0x44, 0x41, 0x54, 0x41, 0x5f, 0x46, 0x49, 0x4c,
        0x45, 0x5f, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x52, 0x65, 0x61, 0x64, 0x65, 0x64, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x43, 0x6f, 0x6e, 0x66, 0x69, 0x67, 0x02, 0x00, 0x00, 0x00,
        0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(Plain(data), golden);
    std::vector<char> scrambled = ScrambleSaveData(data, 0xA5);
    ASSERT_EQ(scrambled.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), golden[i] ^ 0xA5) << i;
    }
}

TEST(SaveData, RoundTripKeepsOneRecordPerKey) {
    SaveData data;
    data.SetVersion(7);
    WritePayload(data, {"Log", 0}, {'a', 'b', 0});
    WritePayload(data, {"Log", 1}, {});
    WritePayload(data, {"\x83\x5a\x81\x5b\x83\x75", -5}, {9}); // セーブ in code page 932
    EXPECT_EQ(data.CreateNode({"Log", 1}), nullptr) << "a key present already";
    EXPECT_EQ(data.CreateNode({"", 0}), nullptr) << "would read as the end mark";

    SaveData back;
    Parse(back, Plain(data));
    EXPECT_EQ(back.GetVersion(), 7);
    EXPECT_EQ(back.GetKeys(), data.GetKeys());
    save_istream in;
    back.GetReader({"Log", 0}, in);
    EXPECT_EQ(in.Get(), 7) << "the version goes with the payload";
    std::string text;
    QZLib::ReadCString(text, in);
    EXPECT_EQ(text, "ab");
    back.GetReader({"Log", 1}, in);
    EXPECT_EQ(in.GetSize(), 0u);
    back.GetReader({"\x83\x5a\x81\x5b\x83\x75", -5}, in);
    EXPECT_EQ(*in.Skip(1), 9);
    EXPECT_THROW(back.GetReader({"Log", 2}, in), read_error);
}

TEST(SaveData, PayloadReadsAreChecked) {
    SaveData data;
    data.SetVersion(0);
    WritePayload(data, {"String", 0}, {'f', 'i', 'l', 'e'});    // no 0 at its end
    WritePayload(data, {"Bits", 0}, {33, 0, 0, 0, 1, 0, 0, 0}); // two words wanted, one there
    SaveData back;
    Parse(back, Plain(data));
    save_istream in;
    back.GetReader({"String", 0}, in);
    std::string text;
    EXPECT_THROW(QZLib::ReadCString(text, in), read_error);
    unsigned char words[8];
    EXPECT_THROW(in.Read(words, 8), read_error) << "past the payload's end";
    EXPECT_EQ(*in.Skip(4), 'f') << "a failed read moves nothing";
    back.GetReader({"Bits", 0}, in);
    boost::dynamic_bitset<> bits;
    EXPECT_THROW(ReadBitVector(bits, in), read_error);
}

Bytes Record(const std::string& name, std::int32_t id, const Bytes& payload) {
    qztools::RawSaveContainer c;
    c.records.push_back(qztools::MakeRawRecord(name, id, payload));
    c.endMark = false;
    Bytes b = qztools::LayOutContainer(c);
    return Bytes(b.begin() + 20, b.end());
}

Bytes Container(std::vector<qztools::RawSaveRecord> records, bool endMark = true) {
    qztools::RawSaveContainer c;
    c.records = std::move(records);
    c.endMark = endMark;
    return qztools::LayOutContainer(c);
}

TEST(SaveData, MalformedFilesRaiseTheReadError) {
    const Bytes good = Container({qztools::MakeRawRecord("Config", 0, {1, 2, 3})});
    auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    auto withName = [](std::uint32_t nameLength) {
        qztools::RawSaveRecord r = qztools::MakeRawRecord("Config", 0, {1});
        r.nameLength = nameLength;
        return Container({r});
    };
    auto withPayload = [](std::uint32_t payloadSize) {
        qztools::RawSaveRecord r = qztools::MakeRawRecord("Config", 0, {1});
        r.payloadSize = payloadSize;
        return Container({r});
    };
    Bytes otherMagic = good;
    otherMagic[3] = 'v';
    struct Case {
        const char* what;
        Bytes plain;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "shorter than the 20-byte header"},
        {"19 bytes", cut(19), "shorter than the 20-byte header"},
        {"another magic", otherMagic, "another magic"},
        {"another mask", qztools::ScrambleBytes(good, 0x5A), "another magic"},
        {"header only", cut(20), "ends before the end mark"},
        {"inside the name", cut(30), "name length 6 beyond"},
        {"before the payload size", cut(34), "ends before the payload size"},
        {"inside the payload", cut(39), "payload size 3 beyond"},
        {"before the end mark", cut(41), "ends before the end mark"},
        {"inside the end mark", cut(good.size() - 1), "ends before the end mark"},
        {"name length past the end", withName(100), "name length 100 beyond"},
        {"name length FFFFFFFF", withName(0xFFFFFFFF), "name length 4294967295 beyond"},
        {"payload size past the end", withPayload(100), "payload size 100 beyond"},
        {"payload size FFFFFFFF", withPayload(0xFFFFFFFF), "payload size 4294967295 beyond"},
        {"repeated key",
         Container(
             {qztools::MakeRawRecord("Config", 0, {}), qztools::MakeRawRecord("Config", 0, {1})}),
         "repeated key [Config] 0"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ReadError(c.plain).find(c.reason), std::string::npos)
            << c.what << ": " << ReadError(c.plain);
    }
    EXPECT_EQ(ReadError(good), "");
}

TEST(SaveData, BytesAfterTheEndMarkAreIgnored) {
    Bytes plain = Container({qztools::MakeRawRecord("Config", 0, {1})});
    plain[plain.size() - 4] = 0x7F; // the end mark's id is not looked at
    plain.push_back(0xEE);
    SaveData data;
    Parse(data, plain);
    EXPECT_EQ(data.GetKeys().size(), 1u);
    EXPECT_EQ(ReadError(Record("A", 1, {})), "shorter than the 20-byte header (13 bytes)");
}

// Endless zero bytes: the drain must stop at the limit instead of reading forever.
class EndlessZeros : public std::streambuf {
public:
    EndlessZeros() { setg(m_block, m_block, m_block + sizeof(m_block)); }

protected:
    int_type underflow() override {
        setg(m_block, m_block, m_block + sizeof(m_block));
        return 0;
    }

private:
    char m_block[4096] = {};
};

TEST(SaveData, StreamsOverTheLimitAreRefused) {
    EndlessZeros zeros;
    std::istream in(&zeros);
    SaveData data;
    try {
        data.Read(in);
        ADD_FAILURE() << "read an endless stream";
    } catch (const read_error& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 67108864 bytes"), std::string::npos);
    }
}

TEST(SaveData, ReadsThroughTheScrambleFilter) {
    SaveData data;
    data.SetVersion(0);
    WritePayload(data, {"Config", 0}, {4, 5});
    std::vector<char> file = ScrambleSaveData(data, 0x3C);
    boost::iostreams::filtering_istream in;
    in.push(neg_ifilter(0x3C));
    in.push(boost::iostreams::array_source(file.data(), file.size()));
    SaveData back;
    back.Read(in);
    ASSERT_NE(back.FindNode({"Config", 0}), nullptr);
    EXPECT_EQ(back.FindNode({"Config", 0})->GetPayloadSize(), 2u);
}

// Takes a few bytes, then refuses; or gives a few, then would block.
struct LimitedSink {
    using char_type = char;
    using category = boost::iostreams::sink_tag;
    std::string* taken;
    std::size_t room;
    std::streamsize write(const char* s, std::streamsize n) {
        if (taken->size() >= room) {
            return 0;
        }
        taken->append(s, 1);
        return n > 0 ? 1 : 0;
    }
};

struct StallingSource {
    using char_type = char;
    using category = boost::iostreams::source_tag;
    const char* data;
    std::size_t size;
    std::size_t at = 0;
    bool atEnd = false;
    std::streamsize read(char* s, std::streamsize) {
        if (at < size) {
            *s = data[at++];
            return 1;
        }
        return atEnd ? -1 : 0; // 0: nothing ready yet
    }
};

TEST(NegFilters, StopAtAFullSinkAndAtABlockingSource) {
    std::string taken;
    LimitedSink sink{&taken, 3};
    neg_ofilter out(0x0F);
    EXPECT_EQ(out.write(sink, "\x01\x02\x03\x04\x05", 5), 3);
    EXPECT_EQ(taken, "\x0E\x0D\x0C");

    neg_ifilter in(0x0F);
    StallingSource source{"\x0E\x0D", 2};
    char got[4] = {};
    EXPECT_EQ(in.read(source, got, 4), 2) << "what was ready";
    EXPECT_EQ(std::string(got, 2), "\x01\x02");
    EXPECT_EQ(in.read(source, got, 4), 0) << "would block";
    source.atEnd = true;
    EXPECT_EQ(in.read(source, got, 4), -1) << "the end, nothing read";
}

class SaveFiles : public testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(m_dir.Path());
        qzplatform::ForgetFolderListings();
        mkdir((m_dir / "save").c_str(), 0755);
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        m_data.SetVersion(0);
        WritePayload(m_data, {"Config", 0}, {1, 2, 3});
    }
    void TearDown() override {
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
        qzplatform::ForgetFolderListings();
    }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }
    // The read error ReadSaveDataFile raises for name, or "" when it reads.
    static std::string FileError(const char* name) {
        SaveData data;
        try {
            ReadSaveDataFile(name, data, 0xFF);
        } catch (const read_error& e) {
            return e.what();
        }
        return {};
    }

    qztest::TempDir m_dir;
    SaveData m_data;
};

TEST_F(SaveFiles, WrittenScrambledAndReadBack) {
    ASSERT_TRUE(WriteSaveDataFile("save\\q.sav", m_data, 0xFF));
    const std::string file = qztest::ReadFile(m_dir / "save/q.sav");
    EXPECT_EQ(file.size(), 20u + 8 + 6 + 4 + 3 + 8);
    EXPECT_EQ(file.find("_SAVE_DATA_FILE_"), std::string::npos) << "never the plain magic";
    EXPECT_EQ(file.find("Config"), std::string::npos);
    EXPECT_FALSE(qztest::FileExists(m_dir / "save/q.sav.tmp"));
    SaveData back;
    ReadSaveDataFile("save\\q.sav", back, 0xFF);
    EXPECT_EQ(back.GetKeys(), m_data.GetKeys());
    EXPECT_THROW(ReadSaveDataFile("save\\q.sav", back, 0xFE), read_error) << "another mask";
    EXPECT_EQ(Log(), "");
}

TEST_F(SaveFiles, AFailedWriteKeepsTheOldFileAndLogsOnce) {
    ASSERT_TRUE(WriteSaveDataFile("cfg.cfg", m_data, 0xFF));
    const std::string old = qztest::ReadFile(m_dir / "cfg.cfg");
    mkdir((m_dir / "cfg.cfg.tmp").c_str(), 0755);
    SaveData other;
    EXPECT_FALSE(WriteSaveDataFile("cfg.cfg", other, 0xFF));
    EXPECT_EQ(qztest::ReadFile(m_dir / "cfg.cfg"), old);
    EXPECT_EQ(Log(), "Failed to write the save data file [cfg.cfg]; the old file is kept\n");
    EXPECT_FALSE(WriteSaveDataFile("..\\cfg.cfg", other, 0xFF));
}

TEST_F(SaveFiles, AContainerTooLargeToReadBackIsNotWritten) {
    ASSERT_TRUE(WriteSaveDataFile("cfg.cfg", m_data, 0xFF));
    const std::string old = qztest::ReadFile(m_dir / "cfg.cfg");
    SaveData big;
    const std::vector<unsigned char> payload(SaveData::kMaxFileSize - 28 - 12 - 3, 7);
    WritePayload(big, {"Big", 0}, payload);
    EXPECT_EQ(big.GetFileSize(), SaveData::kMaxFileSize);
    WritePayload(big, {"B", 1}, {});
    EXPECT_EQ(big.GetFileSize(), SaveData::kMaxFileSize + 13);
    EXPECT_FALSE(WriteSaveDataFile("cfg.cfg", big, 0xFF));
    EXPECT_EQ(qztest::ReadFile(m_dir / "cfg.cfg"), old);
    EXPECT_EQ(Log(), "Failed to write the save data file [cfg.cfg]: larger than a read accepts\n");
}

TEST_F(SaveFiles, ReadErrorsNameTheFile) {
    EXPECT_EQ(FileError("save\\none.sav"), "save\\none.sav: cannot be opened");
    qztest::WriteFile(m_dir / "save/short.sav", "\xA0\xAC\xBE");
    EXPECT_EQ(FileError("save\\short.sav"),
              "save\\short.sav: shorter than the 20-byte header (3 bytes)");
}

TEST_F(SaveFiles, FilesOver64MiBAreRefusedUnread) {
    const std::string path = m_dir / "save/big.sav";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(SaveData::kMaxFileSize) + 1), 0); // sparse
    close(fd);
    EXPECT_EQ(FileError("save\\big.sav"), "save\\big.sav: larger than 67108864 bytes");
}

} // namespace
