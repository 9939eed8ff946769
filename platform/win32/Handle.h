#pragma once
// Kernel object handles of this layer (instance locks and open files) and the thread's last
// error code.

#include "platform/win32/WinTypes.h"

// Closes a mutex or file handle and frees it.
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);

namespace qzplatform {

// Every handle this layer gives out owns one descriptor, or -1 when it holds nothing (the
// handle of a lock someone else holds).
struct KernelHandle {
    int fd = -1;
};

} // namespace qzplatform
