#pragma once
// The application folder: the executable's folder as a host path ending in '/'. The log, the
// content and the save files all live beside the program.

#include <string>

// Empty until SetCurrentDirectoryToExeDir (or a test) sets it.
const std::string& GetApplicationFolder();
// For tests, which point the program's folder at a temporary one. A '/' is appended if missing.
void SetApplicationFolder(const std::string& folder);
// Makes the executable's folder the working folder and remembers it.
void SetCurrentDirectoryToExeDir();
