/*
 * Runs the file layer against real files in temporary folders: mapping Windows names to host
 * paths, handle and stdio access, reads at an offset, listing by suffix and replacing a file as a
 * whole. Name mapping keeps folder listings between calls, and these are shared by the whole
 * process, so tests that add files behind its back must have them forgotten. The fixtures set up
 * the folder, and the tests compare both the returned status and what is left on disk.
 */
#include "platform/win32/FileSystem.h"
#include "platform/win32/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

using qzplatform::HostPathFor;
using qzplatform::PathStatus;

// The folder holds names that differ only in letter case, names outside ASCII and a link to a
// folder. Data.txt and DATA.txt can exist side by side only on a case-sensitive file system.
class HostPaths : public testing::Test {
protected:
    void SetUp() override {
        // Listings kept by an earlier test must not answer for this folder.
        qzplatform::ForgetFolderListings();
        mkdir((m_dir / "bin").c_str(), 0755);
        qztest::WriteFile(m_dir / "bin/Scene.bin", "scene");
        qztest::WriteFile(m_dir / "表.txt", "hyo");
        // ア is 83 41 ('A' as its trail) and ヂ is 83 61 ('a'): folding before conversion would
        // take one for the other.
        qztest::WriteFile(m_dir / "ヂ", "di");
        qztest::WriteFile(m_dir / "Data.txt", "1");
        qztest::WriteFile(m_dir / "DATA.txt", "2");
        // The relative target is resolved from the folder that holds the link, not from the
        // working folder.
        symlink("bin", (m_dir / "linked").c_str());
    }
    void TearDown() override { qzplatform::ForgetFolderListings(); }

    qztest::TempDir m_dir;
};

// Names missing from a kept listing are not looked for again, so the listings of the working
// folder must not outlive it.
TEST(HostPathsWorkingFolder, ChangingTheWorkingFolderForgetsItsListing) {
    qztest::TempDir first;
    qztest::TempDir second;
    qztest::WriteFile(second / "Config.xml", "x");
    // Declared after both folders, so it is destroyed before them, while they still exist.
    qztest::ScopedWorkingDir restore(first.Path());
    // This miss leaves a kept listing without the name. The same question after the change of
    // folder must be answered from the second folder.
    EXPECT_EQ(HostPathFor("", "config.xml").status, PathStatus::Missing);
    ASSERT_TRUE(SetCurrentDirectoryA(second.Path().c_str()));
    qzplatform::HostPath found = HostPathFor("", "config.xml");
    EXPECT_EQ(found.status, PathStatus::Ok);
    // With an empty root the path is relative to the working folder and carries the entry's real
    // letter case.
    EXPECT_EQ(found.path, "Config.xml");
}

// Names are resolved one component at a time. Found components take the spelling on disk, and from
// the first missing one on the name stays as asked: BIN\none.bin becomes bin/none.bin. A Missing
// result therefore still carries a full path.
TEST_F(HostPaths, MapsNamesUnderTheRoot) {
    struct Case {
        const char* what;
        std::string name;
        PathStatus status;
        std::string path; // under the root
    };
    // data.TXT matches both Data.txt and DATA.txt; 'A' (41) sorts before 'a' (61), so DATA.txt is
    // taken. The bytes 83 41 must not fold to 83 61, which is another character whose file does
    // exist.
    const Case cases[] = {
        {"exact", "bin\\Scene.bin", PathStatus::Ok, "bin/Scene.bin"},
        {"slash separator", "bin/Scene.bin", PathStatus::Ok, "bin/Scene.bin"},
        {"code page 932 name", "\x95\x5C.txt", PathStatus::Ok, "表.txt"},
        {"letter case folded", "BIN\\scene.BIN", PathStatus::Ok, "bin/Scene.bin"},
        {"smallest of several", "data.TXT", PathStatus::Ok, "DATA.txt"},
        {"trail bytes are not letters", "\x83\x41", PathStatus::Missing, "ア"},
        {"the file itself", "\x83\x61", PathStatus::Ok, "ヂ"},
        {"empty and dot components", "bin\\\\.\\Scene.bin", PathStatus::Ok, "bin/Scene.bin"},
        {"link followed", "linked\\Scene.bin", PathStatus::Ok, "linked/Scene.bin"},
        {"missing folder", "movie\\op.avi", PathStatus::Missing, "movie/op.avi"},
        {"missing file in a folder found by folding", "BIN\\none.bin", PathStatus::Missing,
         "bin/none.bin"},
        {"trailing separator", "bin\\", PathStatus::Ok, "bin"},
    };
    for (const Case& c : cases) {
        qzplatform::HostPath host = HostPathFor(m_dir.Path(), c.name);
        EXPECT_EQ(host.status, c.status) << c.what;
        EXPECT_EQ(host.path, m_dir / c.path) << c.what;
    }
}

TEST_F(HostPaths, RefusesNamesThatLeaveTheFolder) {
    // A ".." component is refused even where the name would stay inside the folder, as in a\..\b.
    // The length of 5 keeps the NUL in the string, so the part behind it is seen. Unfinished and
    // unassigned characters are refused rather than replaced.
    const std::string cases[] = {
        "",
        "C:\\x",
        "\\\\srv\\s",
        "\\etc\\passwd",
        "/etc/passwd",
        "..\\..\\etc\\passwd",
        "a\\..\\b",
        "..",
        "file:stream",
        std::string("bin\0x", 5),
        "a\x81",
        "\x85\x40",
        "\x81/x", // a lead byte takes the slash, and 81 2F is no character
    };
    for (const std::string& name : cases) {
        qzplatform::HostPath host = HostPathFor(m_dir.Path(), name);
        EXPECT_EQ(host.status, PathStatus::Refused) << name;
        // A refused name comes with no path at all, unlike a missing one.
        EXPECT_TRUE(host.path.empty()) << name;
    }
}

TEST_F(HostPaths, ForgottenListingsFindNewFiles) {
    EXPECT_EQ(HostPathFor(m_dir.Path(), "NEW.txt").status, PathStatus::Missing);
    qztest::WriteFile(m_dir / "new.txt", "n");
    // The miss above kept a listing without new.txt, and the file was then created without the
    // mapping knowing. Misses are answered from that listing until it is dropped.
    qzplatform::ForgetFolderListings();
    qzplatform::HostPath host = HostPathFor(m_dir.Path(), "NEW.txt");
    EXPECT_EQ(host.status, PathStatus::Ok);
    EXPECT_EQ(host.path, m_dir / "new.txt");
}

// Hits, unlike misses, are checked against the disk: no listing is forgotten here, yet after the
// rename the kept Scene.bin is gone and a new look finds scene.BIN.
TEST_F(HostPaths, AKeptEntryThatWentAwayIsLookedForAgain) {
    ASSERT_EQ(HostPathFor(m_dir.Path(), "bin\\SCENE.bin").status, PathStatus::Ok);
    ASSERT_EQ(rename((m_dir / "bin/Scene.bin").c_str(), (m_dir / "bin/scene.BIN").c_str()), 0);
    qzplatform::HostPath host = HostPathFor(m_dir.Path(), "bin\\SCENE.bin");
    EXPECT_EQ(host.status, PathStatus::Ok);
    EXPECT_EQ(host.path, m_dir / "bin/scene.BIN");
}

class Files : public testing::Test {
protected:
    qztest::TempDir m_dir;
};

// A read that reaches the end succeeds with a smaller count: of 5 bytes the first call takes 3,
// and the second asks for 8 and gets 2.
TEST_F(Files, ReadWholeAndShortAtTheEnd) {
    qztest::WriteFile(m_dir / "a", "hello");
    HANDLE file = CreateFileA((m_dir / "a").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 7 so that the zero for the upper half of the size has to be written by the call.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 5u);
    EXPECT_EQ(high, 0u);
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 3, &read, nullptr));
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(ReadFile(file, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    // Four bytes back from the end of 5 is position 1. A move to before the start fails instead of
    // stopping at 0.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 1u);
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // Starts at 9 to show that a failed write still sets the count to 0.
    DWORD written = 9;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr)) << "opened for reading";
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

// The 13 old bytes must be gone before the write, or the file would hold "ab" followed by the old
// tail. OPEN_EXISTING refuses a missing name, CREATE_NEW an existing one.
TEST_F(Files, CreateAlwaysTruncatesAndOpenExistingNeedsTheFile) {
    qztest::WriteFile(m_dir / "a", "long contents");
    HANDLE file = CreateFileA((m_dir / "a").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "ab", 2, &written, nullptr));
    EXPECT_EQ(written, 2u);
    CloseHandle(file);
    EXPECT_EQ(qztest::ReadFile(m_dir / "a"), "ab");

    EXPECT_EQ(
        CreateFileA((m_dir / "none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    // The error code has to be read before the next call, which may replace it.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileA((m_dir / "a").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(Files, OnlyRegularFilesOpen) {
    mkdir((m_dir / "dir").c_str(), 0755);
    // Opening a pipe for reading normally waits for a writer. There is none here, so an open that
    // waits would hang the test.
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"dir", "pipe"}) {
        std::string path = m_dir / name;
        EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << name;
        EXPECT_EQ(qzplatform::OpenStdioFile(path.c_str(), "rb"), nullptr) << name;
    }
    EXPECT_EQ(GetFileAttributesA((m_dir / "dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((m_dir / "none").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Files, StdioModes) {
    std::string path = m_dir / "log";
    std::FILE* file = qzplatform::OpenStdioFile(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("one\n", file);
    std::fclose(file);
    // "a+" keeps what "w" wrote and adds to it.
    file = qzplatform::OpenStdioFile(path.c_str(), "a+");
    ASSERT_NE(file, nullptr);
    std::fputs("two\n", file);
    std::fclose(file);
    EXPECT_EQ(qztest::ReadFile(path), "one\ntwo\n");
    file = qzplatform::OpenStdioFile(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char line[8] = {};
    EXPECT_NE(std::fgets(line, sizeof(line), file), nullptr);
    EXPECT_STREQ(line, "one\n");
    std::fclose(file);
    EXPECT_EQ(qzplatform::OpenStdioFile((m_dir / "none").c_str(), "rb"), nullptr);
    // An unknown mode gives null, just as a missing file does, although this file exists.
    EXPECT_EQ(qzplatform::OpenStdioFile(path.c_str(), "x"), nullptr);
}

// Returns INVALID_HANDLE_VALUE on failure; otherwise the caller owns the handle and closes it.
HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ReadFileAt is all or nothing, where ReadFile may return fewer bytes. The plain read near the end
// must still begin at "01", which shows that the offset reads did not move the file position.
TEST_F(Files, ReadAtAnOffsetLeavesThePositionAlone) {
    qztest::WriteFile(m_dir / "a", "0123456789");
    HANDLE file = OpenForReading(m_dir / "a");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    EXPECT_TRUE(qzplatform::ReadFileAt(file, 6, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // Zero bytes at the very end is a valid request. Four bytes from 7 would need 11 of the 10
    // there are.
    EXPECT_TRUE(qzplatform::ReadFileAt(file, 10, buffer, 0));
    EXPECT_FALSE(qzplatform::ReadFileAt(file, 7, buffer, 4)) << "the file ends first";
    // The sum of offset and size wraps around to 2, which would pass a plain comparison with the
    // file size.
    EXPECT_FALSE(qzplatform::ReadFileAt(file, UINT64_MAX - 1, buffer, 4));
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, 2), "01");
    CloseHandle(file);
    EXPECT_FALSE(qzplatform::ReadFileAt(INVALID_HANDLE_VALUE, 0, buffer, 1));
}

TEST_F(Files, ReadAtAnOffsetPastFourGiB) {
    const std::string path = m_dir / "big";
    // Above 32 bits: cut to its low half, the offset would be 1 GiB + 3, inside the hole, and the
    // read would return zeros instead of "far".
    const std::uint64_t offset = (5ull << 30) + 3;
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "far", 3, static_cast<off_t>(offset)), 3); // sparse: no real space
        close(fd);
    }
    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[3] = {};
    EXPECT_TRUE(qzplatform::ReadFileAt(file, offset, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "far");
    // One byte further on only 2 of the 3 bytes remain.
    EXPECT_FALSE(qzplatform::ReadFileAt(file, offset + 1, buffer, 3));
    CloseHandle(file);
}

// The suffix matches in any letter case but must end the name, so data.arc.txt and arc drop out.
// link.arc stays because its target is a regular file; the dangling link, the folder and the pipe
// do not.
TEST_F(Files, ArchiveListingKeepsRegularFilesInFolderOrder) {
    for (const char* name :
         {"b.arc", "a.arc", "A.ARC", "_x.arc", "c.Arc", "data.arc.txt", "arc", "target.bin"}) {
        qztest::WriteFile(m_dir / name, "x");
    }
    mkdir((m_dir / "folder.arc").c_str(), 0755);
    ASSERT_EQ(mkfifo((m_dir / "pipe.arc").c_str(), 0600), 0);
    symlink("target.bin", (m_dir / "link.arc").c_str());
    symlink("missing.bin", (m_dir / "dangling.arc").c_str());
    // Upper-cased, '_' (5F) sorts after the letters; equal names fall back to the raw bytes.
    std::vector<std::string> expected{"A.ARC", "a.arc", "b.arc", "c.Arc", "link.arc", "_x.arc"};
    EXPECT_EQ(qzplatform::ListFilesWithSuffix(m_dir.Path(), ".arc"), expected);
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(qzplatform::ListFilesWithSuffix(m_dir / "none", ".arc").empty());
}

// Starts each test with an old save in place, so that a failed write can be told from a successful
// one by the content left behind.
class ReplacingWrite : public testing::Test {
protected:
    void SetUp() override { qztest::WriteFile(Target(), "the old save"); }
    std::string Target() const { return m_dir / "save.sav"; }
    // Must match the name WriteFileReplacing uses for its temporary file, or the checks for
    // leftovers would look in the wrong place.
    std::string Temp() const { return Target() + ".tmp"; }

    qztest::TempDir m_dir;
};

TEST_F(ReplacingWrite, ReplacesTheFileAndLeavesNoTemp) {
    EXPECT_TRUE(qzplatform::WriteFileReplacing(Target(), "new", 3));
    EXPECT_EQ(qztest::ReadFile(Target()), "new");
    EXPECT_FALSE(qztest::FileExists(Temp()));
    // A temp file an interrupted write left behind is written over.
    qztest::WriteFile(Temp(), "stale and longer");
    // Writing nothing is a success that leaves an empty file. The longer stale content must be cut
    // off, or it would end up in the save.
    EXPECT_TRUE(qzplatform::WriteFileReplacing(Target(), "", 0));
    EXPECT_EQ(qztest::ReadFile(Target()), "");
    EXPECT_FALSE(qztest::FileExists(Temp()));
}

TEST_F(ReplacingWrite, FailuresKeepTheOldFile) {
    // The missing parent folder is an error and is not created.
    EXPECT_FALSE(qzplatform::WriteFileReplacing(m_dir / "none/save.sav", "new", 3));
    EXPECT_FALSE(qztest::FileExists(m_dir / "none"));

    // A folder under the temporary name keeps the new content from being written. Clearing up
    // after the failure must leave it alone.
    mkdir(Temp().c_str(), 0755);
    EXPECT_FALSE(qzplatform::WriteFileReplacing(Target(), "new", 3));
    EXPECT_EQ(qztest::ReadFile(Target()), "the old save");
    struct stat st {};
    EXPECT_EQ(stat(Temp().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "a folder in the way is not removed";
}

TEST_F(ReplacingWrite, AWriteCutShortKeepsTheOldFile) {
    // Permissions do not stop root, a file size limit does: the write fails with EFBIG.
    const std::string big(64 * 1024, 'n');
    // The size limit is set in a child process, so it cannot affect the rest of the test run. Both
    // processes see the same files, which lets the parent check the result.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error that can be handled.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes against 64 KiB of data: the write gets started but cannot finish.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors and exit handlers, so the child does not clear away the folder
        // the parent still needs. The exit code is 0 for a reported success and 1 for a failure.
        _exit(qzplatform::WriteFileReplacing(Target(), big.data(), big.size()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a child that returned from one killed by a signal, whose exit status would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the cut write is reported";
    EXPECT_EQ(qztest::ReadFile(Target()), "the old save");
    EXPECT_FALSE(qztest::FileExists(Temp()));
}

} // namespace
