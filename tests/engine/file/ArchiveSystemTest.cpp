/*
 * Runs the archive system from end to end: qztools packs small archives, the tests write them to a
 * temporary folder, Initialize mounts them, and the loaders read the entries back. The fixture
 * ties the global archive system, the log and the application folder to that temporary folder, so
 * a test can compare both the data and the exact log text. Damage is made by editing an
 * ArchiveImage before it is serialized or by cutting the bytes afterwards. Mounting checks the
 * directory, while an entry's own data is checked when it is read. The last test covers the key
 * cipher alone.
 */
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchivePacker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using qztools::ArchiveImage;
using qztools::Bytes;
using qztools::PackFile;

// Eight characters. The directory starts with the key and its NUL, so the first record begins at
// byte 9 of the plain directory.
constexpr char kKey[] = "TESTKEY1";
constexpr unsigned char kMask = 0xA5;
constexpr std::uint64_t kTime = 0x01DA1747C66D0000ull;

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string Text(const unsigned char* data, std::uint32_t size) {
    // A null pointer becomes a visible text, so a failed load shows up in a comparison and differs
    // from an empty file, which gives "".
    return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size) : "(null)";
}

const std::string kPacked(90, 'a'); // "aaa...": LZSS takes it
// Ten bytes are too few for LZSS, so this entry is stored plain and the pair below covers both
// forms.
const std::string kScene = "scene flow";

ArchiveImage Image(std::vector<PackFile> files, bool plainDirectory = false) {
    qztools::PackOptions options;
    options.key = kKey;
    options.mask = kMask;
    options.plainDirectory = plainDirectory;
    return qztools::BuildArchive(std::move(files), options);
}

// Tests edit these entries by position: records[0] is the plain bin\Scene.bin and records[1] the
// packed z\packed.
ArchiveImage TwoEntries(bool plainDirectory = false) {
    return Image(
        {{"bin\\Scene.bin", ToBytes(kScene), kTime}, {"z\\packed", ToBytes(kPacked), kTime}},
        plainDirectory);
}

class Archives : public testing::Test {
protected:
    // The application folder is set before the log is opened, because log.txt has to land in
    // m_dir, where Log() reads it. Both scratch buffers are freed so that the capacity checks
    // start from zero whatever an earlier test reserved.
    void SetUp() override {
        SetApplicationFolder(m_dir.Path());
        qzplatform::ForgetFolderListings();
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        g_FileReadBuffer.Free();
        g_FileDecodeBuffer.Free();
    }
    // The archive system is a global. Initializing it without a folder search drops this test's
    // entries, so the next test does not see them.
    void TearDown() override {
        g_FileArchiveSystem.Initialize("", false, false);
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
        qzplatform::ForgetFolderListings();
    }

    void Write(const std::string& name, const Bytes& bytes) const {
        qztest::WriteFile(m_dir / name, std::string(bytes.begin(), bytes.end()));
    }
    void Write(const std::string& name, const ArchiveImage& image) const {
        Write(name, qztools::Serialize(image));
    }
    // The second argument puts archives before the disk when true; the third makes Initialize
    // search the application folder for archives. The mask must match the one given to the packer
    // in Image().
    void Mount() { g_FileArchiveSystem.Initialize(kKey, false, true, kMask); }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }
    // The bytes are copied into a string while the CQZFile is still alive, so the result does not
    // depend on who owns the loaded data.
    std::string Load(const char* name) {
        CQZFile file;
        unsigned char* data = file.Load(name);
        return Text(data, file.GetSize());
    }

    qztest::TempDir m_dir;
};

// The fixture folder, packed at build time by qzarc four ways, reads back byte for byte.
TEST_F(Archives, PackedFixturesReadBackEveryEntry) {
    namespace fs = std::filesystem;
    const fs::path content = fs::path(QZ_ARCHIVE_SOURCE_DIR) / "content";
    struct Variant {
        const char* file;
        bool packedDirectory;
        bool packedEntries;
    };
    for (const Variant& v :
         {Variant{"packed.arc", true, true}, Variant{"plain_dir.arc", false, true},
          Variant{"stored.arc", true, false}, Variant{"stored_plain_dir.arc", false, false}}) {
        SCOPED_TRACE(v.file);
        const std::string arc =
            qztest::ReadFile(std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/" + v.file);
        // The header takes 32 bytes, so this also keeps the reads of arc[20] and arc[21] below in
        // range.
        ASSERT_GT(arc.size(), 32u);
        qztest::WriteFile(m_dir / "data.arc", arc);
        g_FileArchiveSystem.Initialize(kArchiveKey, false, true);
        // Bytes 20 and 21 are both zero when the directory is stored plain.
        EXPECT_EQ(arc[20] != 0 || arc[21] != 0, v.packedDirectory);

        std::size_t files = 0;
        // An entry's unpackedSize is zero when it is stored plain and not zero when it is packed.
        // The two flags record which forms were met in the content folder.
        bool sawPacked = false;
        bool sawPlain = false;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(content)) {
            if (!e.is_regular_file()) {
                continue;
            }
            ++files;
            std::string name;
            std::string error;
            ASSERT_TRUE(qztools::ArchiveNameOf(
                e.path().lexically_relative(content).generic_string(), name, error));
            const std::string expected = qztest::ReadFile(e.path());
            const CQZFileArchiveSystem::Entry* entry = g_FileArchiveSystem.FindEntry(name);
            ASSERT_NE(entry, nullptr) << name;
            (entry->unpackedSize != 0 ? sawPacked : sawPlain) = true;

            CQZFile whole;
            unsigned char* w = whole.Load(name.c_str());
            EXPECT_EQ(Text(w, whole.GetSize()), expected) << name;
            CQZFile text;
            unsigned char* t = text.LoadText(name.c_str());
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(Text(t, text.GetSize()), expected) << name;
            // LoadText puts a 0 just past the text, beyond what GetSize reports, so the text can
            // be used as a C string.
            EXPECT_EQ(t[text.GetSize()], 0) << name;
            // This has to stay ahead of LoadTemp, since the value describes the latest read.
            EXPECT_EQ(g_FileArchiveSystem.GetLastReadSize(), expected.size()) << "NUL not counted";
            CQZFile temp;
            unsigned char* p = temp.LoadTemp(name.c_str());
            EXPECT_EQ(Text(p, temp.GetSize()), expected) << name;
        }
        // Equal counts mean the archive holds no entry beyond the files just compared.
        EXPECT_EQ(g_FileArchiveSystem.GetEntries().size(), files);
        EXPECT_EQ(sawPacked, v.packedEntries);
        EXPECT_TRUE(sawPlain) << "the short, the empty and the noisy files are stored plain";
    }
    // The log is not emptied between the variants, so this one check covers all four mounts and
    // their reads.
    EXPECT_EQ(Log(), "");
}

TEST_F(Archives, DiskFirstReadsTheDiskCopy) {
    Write("data.arc", TwoEntries());
    mkdir((m_dir / "bin").c_str(), 0755);
    // The archive name uses a backslash, yet the file under bin/ is found by it.
    qztest::WriteFile(m_dir / "bin/Scene.bin", "on disk");
    Mount();
    EXPECT_EQ(Load("bin\\Scene.bin"), "on disk");
    // With the second argument true the same name now gives the archive's copy, though the disk
    // file is still there.
    g_FileArchiveSystem.Initialize(kKey, true, true, kMask);
    EXPECT_EQ(Load("bin\\Scene.bin"), kScene) << "archive first";
}

TEST_F(Archives, AFolderOnDiskIsReadFromTheArchive) {
    Write("data.arc", TwoEntries());
    mkdir((m_dir / "bin").c_str(), 0755);
    // The disk is asked first here, so a folder that carries the entry's name must not count as a
    // disk copy.
    mkdir((m_dir / "bin/Scene.bin").c_str(), 0755);
    Mount();
    EXPECT_EQ(Load("bin\\Scene.bin"), kScene);
}

TEST_F(Archives, TheNewestCopyWinsWhateverTheMountOrder) {
    const std::string older = qztest::ReadFile(std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/older.arc");
    const std::string newer = qztest::ReadFile(std::string(QZ_ARCHIVE_FIXTURE_DIR) + "/newer.arc");
    for (bool newerFirst : {false, true}) {
        std::filesystem::remove_all(m_dir / "a.arc");
        std::filesystem::remove_all(m_dir / "b.arc");
        // The pair is mounted in both orders. In the first pass a.arc is the older one and in the
        // second the newer one, so neither "first wins" nor "last wins" could pass both.
        qztest::WriteFile(m_dir / "a.arc", newerFirst ? newer : older);
        qztest::WriteFile(m_dir / "b.arc", newerFirst ? older : newer);
        g_FileArchiveSystem.Initialize(kArchiveKey, false, true);
        EXPECT_EQ(Load("shared.txt"), "the newer copy\n") << newerFirst;
        EXPECT_EQ(Load("old_only.txt"), "only in the older archive\n");
        const CQZFileArchiveSystem::Entry* entry = g_FileArchiveSystem.FindEntry("shared.txt");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->archive, newerFirst ? "a.arc" : "b.arc");
        // The time is held in two 32-bit halves. The high half is widened before the shift,
        // because shifting a 32-bit value by 32 is undefined. High 0x01DA1747 and low 0xC66D0000
        // join to 0x01DA1747C66D0000.
        EXPECT_EQ((std::uint64_t{entry->time.dwHighDateTime} << 32) | entry->time.dwLowDateTime,
                  QZ_NEWER_TIME);
    }
}

TEST_F(Archives, EqualTimesKeepTheArchiveMountedFirst) {
    Write("a.arc", Image({{"same", ToBytes("from a"), kTime}}));
    // The capital B matters: in plain byte order 'B' (0x42) comes before 'a' (0x61) and B.arc
    // would be mounted first. The expected "from a" therefore also fixes a mount order that
    // ignores case.
    Write("B.arc", Image({{"same", ToBytes("from B"), kTime}}));
    Mount();
    EXPECT_EQ(Load("same"), "from a");
}

TEST_F(Archives, ARefusedFirstArchiveMountsNothing) {
    qztools::PackOptions other;
    // The same length as kKey, so the refusal rests on the characters of the key and not on its
    // length.
    other.key = "OTHERKEY";
    other.mask = kMask;
    Write("a.arc", qztools::Serialize(qztools::BuildArchive({{"x", ToBytes("x"), kTime}}, other)));
    Write("b.arc", TwoEntries());
    Mount();
    // b.arc is a good archive, but the search ended at a.arc, so its entries are absent too and
    // the log holds a single line.
    EXPECT_TRUE(g_FileArchiveSystem.GetEntries().empty());
    EXPECT_EQ(g_FileReadBuffer.Capacity(), 0u);
    EXPECT_EQ(g_FileDecodeBuffer.Capacity(), 0u);
    EXPECT_EQ(Log(), "Archive [a.arc] refused: another archive key\n");
}

TEST_F(Archives, ARefusedSecondArchiveKeepsTheFirst) {
    Write("a.arc", TwoEntries());
    // This text is 51 bytes, more than the 32-byte header, so it gets past the length check and is
    // refused for its magic.
    Write("b.arc", ToBytes("not an archive at all, but long enough for a header"));
    Write("c.arc", Image({{"third", ToBytes("3"), kTime}}));
    Mount();
    EXPECT_TRUE(g_FileArchiveSystem.Exists("bin\\Scene.bin"));
    EXPECT_FALSE(g_FileArchiveSystem.Exists("third")) << "the search stops at the refusal";
    // The scratch buffers are reserved only when the search ends without a refusal. Here a.arc
    // stays mounted and readable, yet the capacity is still zero.
    EXPECT_EQ(g_FileReadBuffer.Capacity(), 0u);
    EXPECT_EQ(Log(), "Archive [b.arc] refused: not an archive (wrong magic)\n");
}

TEST_F(Archives, MountedArchivesReserveTheScratchBuffers) {
    Write("a.arc", TwoEntries());
    mkdir((m_dir / "folder.arc").c_str(), 0755);
    // Opening a pipe for reading waits until a writer appears, so a search that tried to open this
    // one would hang the test. It has to be passed over by its file type.
    ASSERT_EQ(mkfifo((m_dir / "pipe.arc").c_str(), 0600), 0);
    Mount();
    EXPECT_EQ(g_FileArchiveSystem.GetEntries().size(), 2u) << "folder and pipe skipped";
    // The entries hold 10 and 90 bytes, far less than 1024, and an archive without entries gives
    // the same capacity.
    EXPECT_EQ(g_FileReadBuffer.Capacity(), 1024u);
    EXPECT_EQ(g_FileDecodeBuffer.Capacity(), 1024u);
    EXPECT_EQ(Log(), "");
}

TEST_F(Archives, LookupsAreCaseSensitive) {
    Write("a.arc", TwoEntries());
    Mount();
    EXPECT_TRUE(CheckFileExists("bin\\Scene.bin"));
    // Disk lookups do find a name in another case, but there is no bin folder on disk here, so the
    // archive alone answers.
    EXPECT_FALSE(CheckFileExists("BIN\\scene.bin"));
    EXPECT_EQ(g_FileArchiveSystem.ReadEntry("bin\\scene.bin"), nullptr);
}

TEST_F(Archives, TheKeyRestartsAtEveryEntry) {
    ArchiveImage image =
        Image({{"one", ToBytes("same bytes"), kTime}, {"two", ToBytes("same bytes"), kTime}});
    ASSERT_EQ(image.data.size(), 20u);
    // Both entries hold the same ten bytes, so their stored forms are equal only if the key starts
    // again at its first byte. If it ran on, the second entry would start at key byte 10 % 8 = 2.
    EXPECT_TRUE(std::equal(image.data.begin(), image.data.begin() + 10, image.data.begin() + 10));
    Write("a.arc", image);
    Mount();
    // Reading two, one, two shows that an entry decodes the same whatever was read before it.
    EXPECT_EQ(Load("two"), "same bytes");
    EXPECT_EQ(Load("one"), "same bytes");
    EXPECT_EQ(Load("two"), "same bytes");
}

TEST_F(Archives, AnEmptyDirectoryMountsAndAddsNothing) {
    Write("a.arc", Image({}));
    Mount();
    EXPECT_TRUE(g_FileArchiveSystem.GetEntries().empty());
    EXPECT_EQ(g_FileReadBuffer.Capacity(), 1024u) << "found one, refused none";
    EXPECT_EQ(Log(), "");
}

TEST_F(Archives, AnEmptyKeyMountsNothing) {
    qztools::PackOptions options;
    options.key = "";
    options.mask = kMask;
    Write("a.arc",
          qztools::Serialize(qztools::BuildArchive({{"x", ToBytes("xyz"), kTime}}, options)));
    g_FileArchiveSystem.Initialize("", false, true, kMask);
    EXPECT_FALSE(g_FileArchiveSystem.Exists("x"));
    EXPECT_EQ(Log(), "No archive key: no archive is mounted\n");
}

// Each case makes a malformed archive from TwoEntries; the mount gives `mounts`, with these
// entries left, and logs the reason.
struct MountCase {
    const char* what;
    // Called inside the loop, so each archive is built under its own SCOPED_TRACE.
    std::function<Bytes()> bytes;
    bool mounts;
    // A refusal does not take back records already entered, so a refused archive can still leave
    // names here.
    std::set<std::string> entries;
    // The start of the text after "refused: ", or null when the mount must log nothing.
    const char* reason;
};

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Header fields such as magic, count or dirStored take effect as soon as they are edited. The key
// and the records live inside the stored directory bytes, so a change to them must be followed by
// StoreDirectory or it never reaches the file.
Bytes Changed(const std::function<void(ArchiveImage&)>& change, bool plainDirectory = false) {
    ArchiveImage image = TwoEntries(plainDirectory);
    change(image);
    return qztools::Serialize(image);
}

// The plain directory cut to size, stored plain.
Bytes DirectoryCut(std::size_t size) {
    // The header's count stays at 2, so a shortened directory promises more records than it holds.
    return Changed([&](ArchiveImage& image) {
        Bytes dir = qztools::PlainDirectory(image);
        dir.resize(size);
        qztools::StoreDirectoryBytes(image, dir, kMask, true);
    });
}

TEST_F(Archives, MalformedArchivesAreRefusedAtTheirFault) {
    // 9 + 24 + 13 = 46. The second record adds 24 bytes and the 8 of z\packed, which makes the 78
    // bytes named in a case below. Cutting at 46 + 23 = 69 leaves its fixed part one byte short;
    // cutting at 46 + 24 + 7 = 77 leaves its name one byte short.
    const std::size_t firstRecordEnd = 9 + 24 + 13; // key, NUL, bin\Scene.bin's record
    const std::set<std::string> none;
    const std::set<std::string> first = {"bin\\Scene.bin"};
    // The cases follow the order of the checks: header, directory size, unpacking, key, then
    // records. Unpacking is limited to nine times the stored size. The densest LZSS group turns 17
    // bytes into 144, below 9 * 17 = 153, so a real stream stays under the limit and 9 * dirStored
    // + 1 is refused without decoding.
    const MountCase cases[] = {
        {"31 bytes", [] { return Cut(qztools::Serialize(TwoEntries()), 31); }, false, none,
         "shorter than its 32-byte header"},
        {"wrong magic", [] { return Changed([](ArchiveImage& i) { i.magic[0] = 'W'; }); }, false,
         none, "not an archive (wrong magic)"},
        {"directory beyond the file",
         [] { return Changed([](ArchiveImage& i) { i.dirStored = 0xFFFFFFF0u; }); }, false, none,
         "directory of 4294967280 bytes beyond the file's"},
        {"directory cut by the file's end",
         [] { return Cut(qztools::Serialize(TwoEntries(true)), 40); }, false, none,
         "directory of 78 bytes beyond the file's 40 bytes"},
        {"unpacked directory too large",
         [] { return Changed([](ArchiveImage& i) { i.dirUnpacked = 9 * i.dirStored + 1; }); },
         false, none, "directory cannot unpack from"},
        {"directory stream runs out",
         [] {
             return Changed([](ArchiveImage& i) {
                 // A zero here would mean a plain directory, and the case would then test
                 // something else.
                 ASSERT_NE(i.dirUnpacked, 0u);
                 // One byte more than the stream yields, but still within the nine-times limit, so
                 // the fault is found while decoding.
                 i.dirUnpacked += 1;
             });
         },
         false, none, "directory stream runs out"},
        {"no 00 after the key", [] { return DirectoryCut(8); }, false, none,
         "no end to the key within the directory"},
        {"no directory at all", [] { return DirectoryCut(0); }, false, none,
         "no end to the key within the directory"},
        {"another key",
         [] {
             return Changed([](ArchiveImage& i) {
                 // Differs from kKey in its last character only.
                 i.key = "TESTKEY2";
                 qztools::StoreDirectory(i, kMask, false);
             });
         },
         false, none, "another archive key"},
        {"count above the records present",
         [] { return Changed([](ArchiveImage& i) { i.count = 0xFFFFFFFFu; }); },
         false,
         {"bin\\Scene.bin", "z\\packed"},
         "record 2 of 4294967295 runs past the directory's end"},
        {"a record's 24 bytes past the end", [=] { return DirectoryCut(firstRecordEnd + 23); },
         false, first, "record 1 of 2 runs past"},
        {"a name past the end", [=] { return DirectoryCut(firstRecordEnd + 24 + 7); }, false, first,
         "the name of record 1 of 2 runs past"},
        {"a name length past the end",
         [] {
             return Changed([](ArchiveImage& i) {
                 // In 32 bits the name's start, 70, plus this length wraps to 69, which lies
                 // inside the 78-byte directory. A bounds check made on that sum would let the
                 // name through.
                 i.records[1].nameLength = 0xFFFFFFFFu;
                 qztools::StoreDirectory(i, kMask, false);
             });
         },
         false, first, "the name of record 1 of 2 runs past"},
        {"unused field set",
         [] { return Changed([](ArchiveImage& i) { i.unused = 0xDEADBEEF; }); },
         true,
         {"bin\\Scene.bin", "z\\packed"},
         nullptr},
    };
    for (const MountCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, because the checks below expect exactly one line, or none.
        qztest::WriteFile(m_dir / "log.txt", "");
        Bytes bytes = c.bytes();
        Write("x.arc", bytes);
        // Without a folder search this just clears the table and sets the key and mask. The
        // archive is then mounted by name, so the return value can be checked.
        g_FileArchiveSystem.Initialize(kKey, false, false, kMask);
        EXPECT_EQ(g_FileArchiveSystem.MountArchive("x.arc"), c.mounts);
        std::set<std::string> names;
        for (const auto& [name, entry] : g_FileArchiveSystem.GetEntries()) {
            names.insert(name);
        }
        EXPECT_EQ(names, c.entries);
        const std::string log = Log();
        if (c.reason != nullptr) {
            // rfind with position 0 can match only at the start of the log, so this is a "begins
            // with" test.
            EXPECT_EQ(log.rfind(std::string("Archive [x.arc] refused: ") + c.reason, 0), 0u) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// In each case the directory is sound, so the archive mounts and the name exists. The fault comes
// out when that entry is read, and the other entry must not suffer from it.
TEST_F(Archives, DamagedEntriesReadAsNull) {
    struct EntryCase {
        const char* what;
        std::function<Bytes()> bytes;
        const char* name;
        const char* reason;
    };
    const EntryCase cases[] = {
        {"offset past the end",
         [] {
             return Changed([](ArchiveImage& i) {
                 i.records[0].offset = 0xFFFFFF00u;
                 qztools::StoreDirectory(i, kMask, false);
             });
         },
         "bin\\Scene.bin", "it runs past the archive's end"},
        {"archive cut inside the entry",
         [] {
             Bytes b = qztools::Serialize(TwoEntries());
             // The last byte of the file belongs to z\packed, the last entry, so the cut leaves
             // bin\Scene.bin whole.
             return Cut(b, b.size() - 1);
         },
         "z\\packed", "it runs past the archive's end"},
        {"unpacked beyond nine times stored",
         [] {
             return Changed([](ArchiveImage& i) {
                 // The 90 letters pack into 12 bytes: a flag byte, one literal and five two-byte
                 // matches. The limit is then 108, and 109 is refused before decoding.
                 i.records[1].unpackedSize = 9 * i.records[1].storedSize + 1;
                 qztools::StoreDirectory(i, kMask, false);
             });
         },
         "z\\packed", "its unpacked size is beyond"},
        {"entry stream runs out",
         [] {
             return Changed([](ArchiveImage& i) {
                 // 91 is within the limit of 108, so the size check passes and the decoder itself
                 // finds the stream one byte short.
                 i.records[1].unpackedSize += 1;
                 qztools::StoreDirectory(i, kMask, false);
             });
         },
         "z\\packed", "its stream runs out"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write("x.arc", c.bytes());
        g_FileArchiveSystem.Initialize(kKey, false, true, kMask);
        ASSERT_TRUE(g_FileArchiveSystem.Exists(c.name));
        const std::string line =
            std::string("Archive entry [") + c.name + "] in [x.arc] cannot be read: " + c.reason;
        // Each kind has its own loader and its own place for the data, and all three must give
        // null.
        for (CQZFile::Kind kind :
             {CQZFile::Kind::Whole, CQZFile::Kind::Text, CQZFile::Kind::Temp}) {
            qztest::WriteFile(m_dir / "log.txt", "");
            CQZFile file;
            unsigned char* data = kind == CQZFile::Kind::Whole  ? file.Load(c.name)
                                  : kind == CQZFile::Kind::Text ? file.LoadText(c.name)
                                                                : file.LoadTemp(c.name);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(Log().rfind(line, 0), 0u) << Log();
            // The search starts after the archive system's text, so it finds a second mention of
            // the name, logged by the loader.
            EXPECT_NE(Log().find(c.name, line.size()), std::string::npos)
                << "and the loader's line";
        }
        // The other entry of the archive still reads.
        const char* other = std::string(c.name) == "z\\packed" ? "bin\\Scene.bin" : "z\\packed";
        EXPECT_EQ(Load(other), std::string(other) == "z\\packed" ? kPacked : kScene);
    }
}

TEST_F(Archives, EntriesReadBackFromBytesInMemory) {
    const Bytes bytes = qztools::Serialize(TwoEntries());
    CQZArchiveMemorySource source(bytes.data(), bytes.size());
    // A separate archive system, not the global one, but it still decodes into the shared scratch
    // buffers.
    CQZFileArchiveSystem archives;
    archives.Initialize(kKey, false, false, kMask);
    ASSERT_TRUE(archives.MountArchiveFrom("memory", source));
    unsigned char* temp = archives.ReadEntryFrom("z\\packed", CQZFile::Kind::Temp, source);
    EXPECT_EQ(Text(temp, archives.GetLastReadSize()), kPacked);
    // A temporary read returns the shared decode buffer itself. It is not the caller's to delete,
    // and its text is compared before the next read can overwrite it.
    EXPECT_EQ(temp, g_FileDecodeBuffer.Data());
    unsigned char* text = archives.ReadEntryFrom("bin\\Scene.bin", CQZFile::Kind::Text, source);
    EXPECT_EQ(Text(text, archives.GetLastReadSize()), kScene);
    // A text read is allocated with new[] and belongs to the caller.
    delete[] text;
    // The entry table came from the full source, but the bytes are taken from the source passed to
    // each call. This one lacks the last byte of z\packed, so the read gives null and there is
    // nothing to free.
    CQZArchiveMemorySource shorter(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(archives.ReadEntryFrom("z\\packed", CQZFile::Kind::Whole, shorter), nullptr);
}

TEST(XorCipher, KeyRepeatsAndRestartsOnEveryCall) {
    CQZXOREncryption cipher;
    unsigned char byte = 7;
    // Without a key the call fails and leaves the byte as it was.
    EXPECT_FALSE(cipher.Encrypt(&byte, 1)) << "no key yet";
    EXPECT_EQ(byte, 7);
    for (const char* key : {"K", "AB", "KEY", "TESTKEY1", "A LONGER KEY"}) {
        cipher.SetKey(key, static_cast<std::uint32_t>(std::strlen(key)));
        // 7, 8 and 9 lie on either side of the eight-character key's first repeat. Length 0 must
        // still succeed, although data() of an empty vector may be null.
        for (std::uint32_t length : {0u, 1u, 7u, 8u, 9u, 31u, 100u}) {
            Bytes data(length);
            for (std::uint32_t i = 0; i < length; ++i) {
                data[i] = static_cast<unsigned char>(i * 37);
            }
            const Bytes original = data;
            Bytes expected = data;
            for (std::uint32_t i = 0; i < length; ++i) {
                // The expected value is worked out independently: with "KEY", byte 4 is combined
                // with key[4 % 3], the 'E'.
                expected[i] ^= static_cast<unsigned char>(key[i % std::strlen(key)]);
            }
            EXPECT_TRUE(cipher.Encrypt(data.data(), length));
            EXPECT_EQ(data, expected) << key << " " << length;
            EXPECT_TRUE(cipher.Decrypt(data.data(), length));
            EXPECT_EQ(data, original) << "the same operation, from key byte 0 again";
        }
    }
}

} // namespace
