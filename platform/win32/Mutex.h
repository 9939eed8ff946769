#pragma once
// The single-instance mutex: an exclusive flock on "<dir>/<name>.lock", where dir is
// $XDG_RUNTIME_DIR, else a private per-user folder under /tmp.

#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

#include <string>

// Only a named, initially owned mutex is supported. When another holder has the lock the
// result is a handle that holds nothing and GetLastError() is ERROR_ALREADY_EXISTS. A lock
// file that cannot be opened gives one stderr line and null with another error code.
HANDLE CreateMutexA(void* securityAttributes, BOOL initialOwner, const char* name);
// Closes the lock's descriptor (the lock file stays) and frees the handle.
BOOL ReleaseMutex(HANDLE mutex);

namespace qzplatform {

// The folder the lock files live in, made if needed; empty when no safe folder is available.
std::string LockDirectory();

} // namespace qzplatform
