#pragma once
// Path helpers over code-page-932 names with '\' separators. They never see a host path: a
// walk skips the byte after every lead byte, which would swallow a '/' inside UTF-8 text.

#include <string>

// Everything up to and including the last '\' (a trail byte is not one); the path unchanged
// when there is none, or only at index 0.
std::string GetFolderOfPath(const std::string& path);
// The text after the last '.', unchanged in case; empty when there is no dot or it stands at
// index 0 or 1 (so "a.ogg" has none).
std::string GetFileExtension(const std::string& path);
// Every '/' that is not a trail byte becomes '\'.
std::string NormalizePathSeparators(const std::string& path);
// Cuts the last folder off folder ("C:\game\" gives "C:\"). True when nothing could be
// removed: an empty folder, a root, or a network path down to its share.
bool MoveToParentFolder(std::string& folder);
// base joined with relative, after "..\" (up one folder, never above the root), ".\" and
// leading '\' are taken off relative. A relative path holding ':' or starting with two
// backslashes is returned as it is.
std::string CombinePath(const std::string& base, const std::string& relative);
