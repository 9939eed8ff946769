#pragma once
// Files: the one road from a content name (code page 932, '\' separators) to a host path, and
// the Win32 file calls the engine makes, on host paths.

#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Sharing, security and flags have no meaning here and are ignored; every descriptor is
// opened close-on-exec. GENERIC_READ with GENERIC_WRITE opens for both. A folder cannot be
// opened. Failure: INVALID_HANDLE_VALUE.
HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Reads until size bytes are in or the file ends; *read tells how many (fewer only at the end).
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
// Writes all size bytes or fails; *written tells how many went out.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void* overlapped);
// The low 32 bits of the size; the high ones go to *high when it is given.
DWORD GetFileSize(HANDLE file, DWORD* high);
// The new position's low 32 bits, or INVALID_SET_FILE_POINTER (position unchanged).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL (links followed), or INVALID_FILE_ATTRIBUTES.
DWORD GetFileAttributesA(const char* path);

namespace qzplatform {

enum class PathStatus {
    Ok,      // the path exists
    Missing, // nothing there; the path is where the name would be created
    Refused, // the name may not leave the game folder or cannot be converted; no path
};

struct HostPath {
    PathStatus status = PathStatus::Refused;
    std::string path;
};

// Maps a content name under root (a host folder ending in '/', or empty for the working
// folder). Both separators split the name, except as the second byte of a two-byte
// character. Refused: an empty name, a leading separator, ':' anywhere, a ".." component, a
// NUL byte, a lead byte at the end, a component code page 932 cannot convert. When the exact
// path is missing, each component is also looked for with ASCII letters folded (compared on
// the UTF-8 names; the bytewise smallest wins). Folder listings for that search are kept.
HostPath HostPathFor(const std::string& root, std::string_view name);
// Whether HostPathFor would take the name at all: the refusals above, without touching the disk.
bool IsAllowedContentName(std::string_view name);
// Drops the kept folder listings, so a file since made under other letter case is found.
void ForgetFolderListings();

// An existing regular file opened for reading, with its size from the same fstat: two calls,
// where CreateFileA and GetFileSize take five. The descriptor stays non-blocking, which a
// regular file ignores. INVALID_HANDLE_VALUE on failure.
HANDLE OpenFileForReading(const std::string& path, std::uint64_t* size);

// Exactly size bytes at the 64-bit offset, leaving the file position alone (pread). False when
// the file ends first or a read fails.
bool ReadFileAt(HANDLE file, std::uint64_t offset, void* buffer, std::uint32_t size);

// The regular files (links followed) directly in folder (empty: the working folder) whose
// names end in suffix in any letter case, as Windows matches "*.arc". Sorted as an NTFS folder
// gives ASCII names: ASCII letters upper-cased, ties by the raw bytes.
std::vector<std::string> ListFilesWithSuffix(const std::string& folder, std::string_view suffix);

// Makes data the whole contents of path without a moment in which path holds part of it:
// writes "<path>.tmp" in the same folder, fsyncs and closes it, then renames it over path.
// On any failure the temp file is removed, path is left as it was, and the result is false.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size);

// fopen's modes ("rb", "w", "a+" ...), close-on-exec. Anything but a regular file is refused
// (errno EISDIR for a folder).
std::FILE* OpenStdioFile(const char* path, const char* mode);

} // namespace qzplatform
