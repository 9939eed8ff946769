#include "platform/win32/Mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// A mutex handle owns the lock file's descriptor, or -1 when it holds nothing.
struct MutexHandle {
    int fd = -1;
};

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
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Another user may have planted the folder (or a link) first: use only our own.
    struct stat st {};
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
        t_lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    std::string dir = qzplatform::LockDirectory();
    if (dir.empty()) {
        std::fprintf(stderr,
                     "Instance lock: no safe folder for the lock file; running without it\n");
        t_lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    std::string path = dir + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "Instance lock: cannot open %s (%s); running without it\n",
                     path.c_str(), std::strerror(errno));
        t_lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) {
            t_lastError = ERROR_ALREADY_EXISTS;
            return new MutexHandle{};
        }
        std::fprintf(stderr, "Instance lock: cannot lock %s (%s); running without it\n",
                     path.c_str(), std::strerror(err));
        t_lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    t_lastError = ERROR_SUCCESS;
    return new MutexHandle{fd};
}

BOOL ReleaseMutex(HANDLE mutex) {
    return CloseHandle(mutex);
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    auto* mutex = static_cast<MutexHandle*>(handle);
    if (mutex->fd >= 0) {
        close(mutex->fd);
    }
    delete mutex;
    return TRUE;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}
