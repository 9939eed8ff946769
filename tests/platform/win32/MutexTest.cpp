/*
 * Exercises named mutexes backed by a lock file, the name plus ".lock", in the runtime directory.
 * Most tests put a ScopedRuntimeDir in place first; the last one unsets XDG_RUNTIME_DIR to reach
 * the fallback folder under /tmp. GetLastError is read right after a create, because it tells a
 * new mutex from one that is already held.
 */
#include "platform/win32/Mutex.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Mutex, SecondHolderSeesItExists) {
    qztest::ScopedRuntimeDir runtime;
    HANDLE first = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // flock conflicts between two opens in one process, as between two processes.
    HANDLE second = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);

    // The file stays behind after the release, so the third create shows that the lock decides who
    // holds the mutex, not the presence of the file.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(qztest::FileExists(runtime.Path() + "Trial_Zelvo000.lock"));
    HANDLE third = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ReleaseMutex(third);
}

TEST(Mutex, LockFileIsPrivate) {
    qztest::ScopedRuntimeDir runtime;
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    ASSERT_NE(mutex, nullptr);
    struct stat st {};
    ASSERT_EQ(stat((runtime.Path() + "Trial_Zelvo000.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ReleaseMutex(mutex);
}

TEST(Mutex, PlantedLinkIsNotFollowed) {
    qztest::ScopedRuntimeDir runtime;
    qztest::TempDir elsewhere;
    std::string target = elsewhere / "victim";
    // The link's target does not exist, so an open that followed the link and created the file
    // would leave a "victim" behind.
    ASSERT_EQ(symlink(target.c_str(), (runtime.Path() + "Trial_Zelvo000.lock").c_str()), 0);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "Trial_Zelvo000");
    EXPECT_EQ(mutex, nullptr);
    EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(qztest::FileExists(target));
}

TEST(Mutex, NamesCannotLeaveTheFolder) {
    qztest::ScopedRuntimeDir runtime;
    // The name becomes part of a path, so an empty name, a slash and the dot entries are refused.
    for (const char* name : {"", "a/b", "..", "."}) {
        EXPECT_EQ(CreateMutexA(nullptr, TRUE, name), nullptr) << name;
        EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS) << name;
    }
}

TEST(Mutex, WithoutRuntimeDirUsesAPrivateTmpFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied before unsetenv, which may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    unsetenv("XDG_RUNTIME_DIR");

    std::string dir = qzplatform::LockDirectory();
    EXPECT_EQ(dir, "/tmp/qzgame-" + std::to_string(getuid()));
    struct stat st {};
    // lstat looks at the entry itself, so a link to a directory would fail the S_ISDIR check
    // below.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0022, 0u);
    EXPECT_EQ(st.st_uid, getuid());

    // A name no other test uses, since this folder is shared.
    std::string name = "qztest-" + std::to_string(getpid());
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_NE(mutex, nullptr);
    ReleaseMutex(mutex);
    unlink((dir + "/" + name + ".lock").c_str());

    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }
}

} // namespace
