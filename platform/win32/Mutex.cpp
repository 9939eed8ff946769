/*
 * Lets one process at a time hold a named lock. CreateMutexA checks the name, finds the folder
 * through LockDirectory, opens the lock file and tries to lock it without waiting. The lock lives
 * as long as the descriptor in the returned handle, so the caller must keep that handle for as
 * long as it wants to be the only instance. Callers tell the outcomes apart by the handle together
 * with GetLastError().
 */
#include "platform/win32/Mutex.h"

#include "platform/win32/Handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using MutexHandle = qzplatform::KernelHandle;

// The name becomes part of one file name, so a '/' would move the lock file to another folder.
bool SafeName(const char* name) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/') {
            return false;
        }
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

namespace qzplatform {

std::string LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return runtime;
    }
    uid_t uid = getuid();
    std::string dir = "/tmp/qzgame-" + std::to_string(uid);
    // An existing folder is fine at this point; the checks below decide whether it is used.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Another user may have planted the folder (or a link) first: use only our own.
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {};
    }
    return dir;
}

} // namespace qzplatform

HANDLE CreateMutexA(void*, BOOL, const char* name) {
    if (!SafeName(name)) {
        std::fprintf(stderr, "Instance lock: unusable name\n");
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string dir = qzplatform::LockDirectory();
    if (dir.empty()) {
        std::fprintf(stderr,
                     "Instance lock: no safe folder for the lock file; running without it\n");
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string path = dir + "/" + name + ".lock";
    // Close-on-exec matters for the lock: a started program that inherited the descriptor would
    // keep the lock held after this process ends.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "Instance lock: cannot open %s (%s); running without it\n",
                     path.c_str(), std::strerror(errno));
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The kernel drops the lock when the descriptor closes, even after a crash, so a leftover lock
    // file blocks nobody.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return new MutexHandle{};
        }
        std::fprintf(stderr, "Instance lock: cannot lock %s (%s); running without it\n",
                     path.c_str(), std::strerror(err));
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Clears an older ERROR_ALREADY_EXISTS, which the caller would otherwise take for this call's
    // answer.
    SetLastError(ERROR_SUCCESS);
    return new MutexHandle{fd};
}

BOOL ReleaseMutex(HANDLE mutex) {
    return CloseHandle(mutex);
}
