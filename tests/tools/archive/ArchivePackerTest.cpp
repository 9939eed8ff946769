/*
 * Checks the archive packer from folder to bytes: collecting files, turning host names into entry
 * names, converting times, building the archive image and serializing it. The golden tests fix
 * exact output, so a change in layout, key handling or compression shows up as a byte difference.
 * The other tests look at the image's records, where an unpacked size of 0 means that the data is
 * stored as it is. Entry data goes in as bytes built by ToBytes, with one fixed time, so results
 * do not depend on the machine.
 */
#include "tools/archive/ArchivePacker.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qztools::Bytes;

// The file time of Unix time 1700000000, as the FileTimesFromUnixTime test confirms.
constexpr std::uint64_t kTime = 0x01DA1747C66D0000ull;

// A fixed key and mask make the golden bytes repeatable. plainDirectory leaves the directory
// uncompressed, which the tests see as dirUnpacked == 0.
qztools::PackOptions TestOptions() {
    qztools::PackOptions options;
    options.key = "TESTKEY1";
    options.mask = 0xA5;
    options.plainDirectory = true;
    return options;
}

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(ArchivePacker, GoldenArchiveWithOnePlainEntry) {
    const Bytes golden = {
        0x56, 0x4f, 0x52, 0x4e, 0x41, 0x43, 0x4b, 0x5f, 0x41, 0x52, 0x43, 0x5f, 0x46, 0x49,
        0x4c, 0x45, 0x2e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xf1, 0xe0, 0xf6, 0xf1, 0xee, 0xe0, 0xfc, 0x94, 0xa5, 0xa5,
        0xa5, 0xa5, 0xa5, 0xa0, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xa8, 0xa5, 0xa5,
        0xa5, 0xa5, 0xa5, 0xc8, 0x63, 0xe2, 0xb2, 0x7f, 0xa4, 0xc7, 0xcc, 0xcb, 0xf9, 0xf6,
        0xc6, 0xc0, 0xcb, 0xc0, 0x8b, 0xc7, 0xcc, 0xcb, 0x3c, 0x20, 0x3f, 0x38, 0x24,
    };
    Bytes out = qztools::Serialize(
        qztools::BuildArchive({{"bin\\Scene.bin", ToBytes("hello"), kTime}}, TestOptions()));
    EXPECT_EQ(out, golden);
}

TEST(ArchivePacker, GoldenArchiveWithOneCompressedEntry) {
    std::string abc;
    for (int i = 0; i < 10; ++i) {
        abc += "abc";
    }
    qztools::ArchiveImage image =
        qztools::BuildArchive({{"AS\\x.as", ToBytes(abc), kTime}}, TestOptions());
    ASSERT_EQ(image.records.size(), 1u);
    // Offsets count from the start of the data, not of the file: this entry has offset 0, yet its
    // bytes begin at 72 in the output.
    EXPECT_EQ(image.records[0].offset, 0u);
    EXPECT_EQ(image.records[0].storedSize, 8u);
    EXPECT_EQ(image.records[0].unpackedSize, 30u);
    // The escaped backslash is one byte, so AS, the separator and x.as make 7.
    EXPECT_EQ(image.records[0].nameLength, 7u);
    EXPECT_EQ(image.dirStored, 40u);
    EXPECT_EQ(image.dirUnpacked, 0u);
    EXPECT_EQ(image.count, 1u);
    Bytes out = qztools::Serialize(image);
    // 72 bytes in front of the data, 40 of them the directory, plus the 8 stored bytes.
    ASSERT_EQ(out.size(), 80u);
    EXPECT_EQ(Bytes(out.end() - 8, out.end()),
              (Bytes{0x53, 0x24, 0x31, 0x37, 0xa5, 0xba, 0xa3, 0xc7}));
    // The compressed stream before the key is applied. Each byte is XORed with the key byte at the
    // same position: 0x07 ^ 'T' (0x54) gives 0x53, the first byte expected above.
    const Bytes stream = {0x07, 0x61, 0x62, 0x63, 0xEE, 0xFF, 0xFA, 0xF6};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[72 + i], stream[i] ^ "TESTKEY1"[i]) << i;
    }
}

TEST(ArchivePacker, EntriesSortedByNameBytesAndStoredWhenCompressionDoesNotPay) {
    qztools::PackOptions options = TestOptions();
    options.plainDirectory = false;
    const std::string text(200, 'q');
    // The entries are passed out of order on purpose. Sorted by unsigned byte they run 0x42, 0x61,
    // 0x62, 0x83; a signed comparison would put 0x83 first.
    qztools::ArchiveImage image = qztools::BuildArchive(
        {
            {"b", ToBytes(text), kTime},
            {"\x83\x41", ToBytes("short"), kTime}, // ア: its lead byte sorts after ASCII
            {"B", {}, kTime},
            {"a", ToBytes(text), kTime},
        },
        options);
    std::vector<std::string> names;
    for (const auto& r : image.records) {
        names.push_back(r.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "\x83\x41"}));
    EXPECT_EQ(image.records[0].storedSize, 0u) << "empty: stored 0, unpacked 0";
    EXPECT_EQ(image.records[0].unpackedSize, 0u);
    EXPECT_EQ(image.records[1].unpackedSize, 200u);
    // The empty entry takes no room, so "a" starts at 0 and "b" starts right after the stored
    // bytes of "a".
    EXPECT_EQ(image.records[2].offset, image.records[1].storedSize);
    EXPECT_EQ(image.records[3].unpackedSize, 0u) << "too short to compress";
    EXPECT_EQ(image.records[3].storedSize, 5u);
    EXPECT_NE(image.dirUnpacked, 0u) << "the directory compresses";

    // The same 200 bytes that were compressed above are now stored whole, so the stored size is
    // 200 and the unpacked size 0.
    options.store = true;
    image = qztools::BuildArchive({{"a", ToBytes(text), kTime}}, options);
    EXPECT_EQ(image.records[0].unpackedSize, 0u);
    EXPECT_EQ(image.records[0].storedSize, 200u);
}

TEST(ArchivePacker, FileTimesFromUnixTime) {
    EXPECT_EQ(qztools::FileTimeFromUnix(1700000000, 0), kTime);
    // File times count units of 100 ns, so 999 ns adds 9 and the rest is dropped.
    EXPECT_EQ(qztools::FileTimeFromUnix(1700000000, 999), kTime + 9);
    // The Unix epoch, counted from the start of 1601.
    EXPECT_EQ(qztools::FileTimeFromUnix(0, 0), 116444736000000000ull);
}

TEST(ArchivePacker, HostNamesBecomeEntryNames) {
    struct Case {
        const char* host;
        bool ok;
        // The expected entry name when ok is true, otherwise a part of the expected error text.
        const char* name;
    };
    // The yen sign is refused because its converted form would be a separator, while the same 0x5C
    // byte is accepted as the second half of a two-byte character. The \xff case is not valid
    // UTF-8 and gets the same error as the emoji.
    const Case cases[] = {
        {"bin/Scene.bin", true, "bin\\Scene.bin"},
        {"画像/背景.png", true, "\x89\xe6\x91\x9c\\\x94\x77\x8c\x69.png"},
        {"ソ.txt", true, "\x83\x5c.txt"}, // its trail byte is '\', not a separator
        {"a¥b.txt", false, "would hold a folder separator"},
        {"dir\\name", false, "would hold a folder separator"},
        {"emoji😀.png", false, "has no code page 932 form"},
        {"bad\xff.png", false, "has no code page 932 form"},
    };
    for (const Case& c : cases) {
        std::string name;
        std::string error;
        EXPECT_EQ(qztools::ArchiveNameOf(c.host, name, error), c.ok) << c.host;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.host;
        } else {
            EXPECT_NE(error.find(c.name), std::string::npos) << c.host << ": " << error;
        }
    }
}

TEST(ArchivePacker, CollectsRegularFilesAndLeavesTheOutputOut) {
    qztest::TempDir dir;
    mkdir((dir / "AS").c_str(), 0755);
    qztest::WriteFile(dir / "AS/a.as", "script");
    qztest::WriteFile(dir / "out.arc", "an earlier archive");
    // A pipe is not a regular file; opening it to read would block, as nothing writes to it.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::vector<qztools::PackFile> files;
    std::string error;
    ASSERT_TRUE(qztools::CollectFolder(dir.Path(), kTime, dir / "out.arc", files, error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "AS\\a.as");
    EXPECT_EQ(files[0].bytes, ToBytes("script"));
    EXPECT_EQ(files[0].fileTime, kTime);

    files.clear();
    // Without a fixed time, files keep their own modification times. The earlier archive is now
    // collected too, which makes two, while the pipe is still left out.
    ASSERT_TRUE(qztools::CollectFolder(dir.Path(), std::nullopt, "", files, error));
    ASSERT_EQ(files.size(), 2u);
    struct stat st {};
    stat((dir / "AS/a.as").c_str(), &st);
    // Looked up by name, so the test does not depend on the order of collection.
    for (const qztools::PackFile& f : files) {
        if (f.name == "AS\\a.as") {
            EXPECT_EQ(f.fileTime,
                      qztools::FileTimeFromUnix(st.st_mtim.tv_sec,
                                                static_cast<std::uint32_t>(st.st_mtim.tv_nsec)));
        }
    }
    EXPECT_FALSE(qztools::CollectFolder(dir / "none", kTime, "", files, error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos);
}

} // namespace
