#include "engine/file/QZFile.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// "ファイル[name]の読み込みに失敗\n" in code page 932.
std::string FailureLine(const std::string& name) {
    return "\x83\x74\x83\x40\x83\x43\x83\x8B[" + name +
           "]\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n";
}

std::string Bytes(const unsigned char* data, std::uint32_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

class ContentFiles : public testing::Test {
protected:
    void SetUp() override {
        mkdir(Game("").c_str(), 0755);
        SetApplicationFolder(Game(""));
        qzplatform::ForgetFolderListings();
        mkdir((Game("bin")).c_str(), 0755);
        qztest::WriteFile(Game("bin/Scene.bin"), "scene bytes");
        qztest::WriteFile(Game("empty.txt"), "");
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    }
    void TearDown() override {
        CQZSingleton<CQZLogManager>::Release();
        qzplatform::ForgetFolderListings();
        SetApplicationFolder("");
    }
    std::string Log() const { return qztest::ReadFile(Game("log.txt")); }
    // The game's folder lies inside the temporary one, so there is an outside to refuse.
    std::string Game(const std::string& name) const { return m_dir / ("game/" + name); }

    qztest::TempDir m_dir;
};

TEST_F(ContentFiles, LoadReadsTheWholeFile) {
    CQZFile file;
    unsigned char* data = file.Load("bin\\Scene.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(file.GetData(), data);
    EXPECT_EQ(Bytes(data, file.GetSize()), "scene bytes");
    EXPECT_EQ(GetLastDiskReadSize(), 11u);
    EXPECT_EQ(Log(), "");
}

TEST_F(ContentFiles, ACallerMayTakeTheBytes) {
    unsigned char* taken = nullptr;
    {
        CQZFile file;
        file.SetOwnsData(0);
        taken = file.Load("bin\\Scene.bin");
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[0], 's');
    delete[] taken;
}

TEST_F(ContentFiles, LoadTextAddsOneNul) {
    CQZFile file;
    unsigned char* data = file.LoadText("bin\\Scene.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(file.GetSize(), 11u);
    EXPECT_EQ(data[11], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "scene bytes");
}

TEST_F(ContentFiles, EmptyFiles) {
    CQZFile whole;
    ASSERT_NE(whole.Load("empty.txt"), nullptr);
    EXPECT_EQ(whole.GetSize(), 0u);
    CQZFile text;
    unsigned char* data = text.LoadText("empty.txt");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(text.GetSize(), 0u);
    EXPECT_EQ(data[0], 0);
    CQZFile temp;
    EXPECT_NE(temp.LoadTemp("empty.txt"), nullptr);
    EXPECT_EQ(temp.GetSize(), 0u);
    EXPECT_EQ(Log(), "");
}

TEST_F(ContentFiles, FailuresGiveNullAndOneLine) {
    struct Case {
        const char* what;
        std::string name;
        std::string log;
    };
    const Case cases[] = {
        {"missing", "bin\\none.bin", FailureLine("bin\\none.bin")},
        {"folder", "bin", FailureLine("bin")},
        {"refused", "..\\secret", "Refused file name [..\\secret]\n" + FailureLine("..\\secret")},
    };
    qztest::WriteFile(m_dir / "secret", "outside");
    for (const Case& c : cases) {
        for (CQZFile::Kind kind :
             {CQZFile::Kind::Whole, CQZFile::Kind::Text, CQZFile::Kind::Temp}) {
            CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
            CQZFile file;
            unsigned char* data = kind == CQZFile::Kind::Whole  ? file.Load(c.name.c_str())
                                  : kind == CQZFile::Kind::Text ? file.LoadText(c.name.c_str())
                                                                : file.LoadTemp(c.name.c_str());
            EXPECT_EQ(data, nullptr) << c.what;
            EXPECT_EQ(file.GetData(), nullptr) << c.what;
            EXPECT_EQ(Log(), c.log) << c.what;
        }
    }
}

TEST_F(ContentFiles, LetterCaseIsFoundOnDisk) {
    CQZFile file;
    ASSERT_NE(file.Load("BIN\\scene.bin"), nullptr);
    EXPECT_EQ(file.GetSize(), 11u);
}

TEST_F(ContentFiles, LoadTempSharesTheScratchBuffer) {
    // Grown by whatever loaded before; this case watches it grow from nothing.
    g_FileReadBuffer.Free();
    qztest::WriteFile(Game("big"), std::string(100, 'b'));
    qztest::WriteFile(Game("small"), "xyz");
    CQZFile first;
    unsigned char* a = first.LoadTemp("big");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first.GetOwnsData(), 0);
    EXPECT_EQ(a, g_FileReadBuffer.Data());
    CQZFile second;
    unsigned char* b = second.LoadTemp("small");
    // A smaller file reuses the array: the first result's bytes are gone.
    EXPECT_EQ(b, a);
    EXPECT_EQ(Bytes(a, 3), "xyz");
    EXPECT_EQ(second.GetSize(), 3u);
    qztest::WriteFile(Game("bigger"), std::string(200, 'c'));
    CQZFile third;
    unsigned char* c = third.LoadTemp("bigger");
    EXPECT_EQ(c, g_FileReadBuffer.Data());
    EXPECT_EQ(g_FileReadBuffer.Capacity(), 200u);
}

TEST_F(ContentFiles, ASecondLoadReplacesTheFirst) {
    CQZFile file;
    ASSERT_NE(file.Load("bin\\Scene.bin"), nullptr);
    // The first array is freed here, or the leak check says so.
    ASSERT_NE(file.LoadText("bin\\Scene.bin"), nullptr);
    ASSERT_EQ(file.OpenStream("bin\\Scene.bin"), false);
    ASSERT_NE(file.Load("bin\\Scene.bin"), nullptr);
    EXPECT_FALSE(file.IsStreamOpen());
}

TEST_F(ContentFiles, FilesOf4GiBAreRefused) {
    std::string path = Game("huge.bin");
    qztest::WriteFile(path, "");
    // Sparse: nothing is written.
    ASSERT_EQ(truncate(path.c_str(), 0x100000000LL), 0);
    CQZFile file;
    EXPECT_EQ(file.Load("huge.bin"), nullptr);
    EXPECT_EQ(ReadWholeFile("huge.bin"), nullptr);
    EXPECT_EQ(Log(), FailureLine("huge.bin"));
}

TEST_F(ContentFiles, OpenStream) {
    CQZFile file;
    EXPECT_FALSE(file.OpenStream("bin\\Scene.bin"));
    EXPECT_TRUE(file.IsStreamOpen());
    ASSERT_NE(file.GetStream(), nullptr);
    char buffer[6] = {};
    EXPECT_EQ(std::fread(buffer, 1, 5, file.GetStream()), 5u);
    EXPECT_STREQ(buffer, "scene");

    CQZFile missing;
    EXPECT_TRUE(missing.OpenStream("bin\\none.bin"));
    EXPECT_FALSE(missing.IsStreamOpen());
    EXPECT_EQ(missing.GetStream(), nullptr);
    CQZFile folder;
    EXPECT_TRUE(folder.OpenStream("bin"));
    EXPECT_EQ(Log(), "");
    CQZFile refused;
    EXPECT_TRUE(refused.OpenStream("C:\\bin\\Scene.bin"));
    EXPECT_EQ(Log(), "Refused file name [C:\\bin\\Scene.bin]\n");
}

TEST_F(ContentFiles, ExistenceTests) {
    struct Case {
        const char* name;
        bool file;
        bool folder;
        bool exists;
    };
    const Case cases[] = {
        {"bin\\Scene.bin", true, false, true},       {"bin", false, true, false},
        {"BIN\\SCENE.BIN", true, false, true},       {"bin\\none.bin", false, false, false},
        {"..\\bin\\Scene.bin", false, false, false}, {"C:\\Windows", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPathExists(c.name, false), c.file) << c.name;
        EXPECT_EQ(CheckPathExists(c.name, true), c.folder) << c.name;
        EXPECT_EQ(CheckFileExists(c.name), c.exists) << c.name;
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(ContentFiles, WholeFileReads) {
    unsigned char* whole = ReadWholeFile("bin\\Scene.bin");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(GetLastDiskReadSize(), 11u);
    delete[] whole;
    unsigned char* text = ReadWholeFileText("bin\\Scene.bin");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[11], 0);
    delete[] text;
    unsigned char* temp = ReadWholeFileTemp("bin\\Scene.bin");
    EXPECT_EQ(temp, g_FileReadBuffer.Data());
    EXPECT_EQ(GetLastDiskReadSize(), 11u);
    EXPECT_EQ(ReadWholeFileTemp("none"), nullptr);
    EXPECT_EQ(GetLastDiskReadSize(), 0u);
}

// A fresh system, as the global one is before the start-up: the global keeps the last read's
// size of whatever test read through it last, as the engine keeps it across Initialize.
TEST(ArchiveSystem, StartsEmpty) {
    CQZFileArchiveSystem system;
    EXPECT_FALSE(system.IsArchiveFirst());
    EXPECT_FALSE(system.Exists("bin\\Scene.bin"));
    EXPECT_EQ(system.ReadEntry("bin\\Scene.bin"), nullptr);
    EXPECT_EQ(system.ReadEntryText("bin\\Scene.bin"), nullptr);
    EXPECT_EQ(system.ReadEntryTemp("bin\\Scene.bin"), nullptr);
    EXPECT_EQ(system.GetLastReadSize(), 0u);
    // What the archive tests mount, they unmount again.
    EXPECT_FALSE(g_FileArchiveSystem.IsArchiveFirst());
    EXPECT_TRUE(g_FileArchiveSystem.GetEntries().empty());
}

} // namespace
