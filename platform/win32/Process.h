#pragma once
// Process-level calls: the module path, the working folder, debug output.

#include "platform/win32/WinTypes.h"

// The executable's path (readlink of /proc/self/exe); the instance is ignored. Returns the
// length written, 0 on failure; a path that does not fit is truncated and size is returned.
DWORD GetModuleFileNameA(HINSTANCE instance, char* buffer, DWORD size);
BOOL SetCurrentDirectoryA(const char* path);
// Goes to stderr.
void OutputDebugStringA(const char* text);
