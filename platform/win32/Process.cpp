/*
 * Answers process-level calls through /proc, chdir and stderr.
 */
#include "platform/win32/Process.h"

#include "platform/win32/FileSystem.h"

#include <unistd.h>

#include <cstdio>

DWORD GetModuleFileNameA(HINSTANCE, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    ssize_t n = readlink("/proc/self/exe", buffer, size);
    if (n <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    // readlink adds no NUL and cuts without an error, so a full buffer counts as too small: with
    // size 10, a 10-byte path comes back as 9 bytes and a NUL, and the result is 10.
    if (static_cast<DWORD>(n) >= size) {
        buffer[size - 1] = '\0';
        return size;
    }
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

BOOL SetCurrentDirectoryA(const char* path) {
    if (path == nullptr || chdir(path) != 0) {
        return FALSE;
    }
    // The kept listings of relative folders described the old working folder.
    qzplatform::ForgetFolderListings();
    return TRUE;
}

void OutputDebugStringA(const char* text) {
    if (text != nullptr) {
        std::fputs(text, stderr);
    }
}
