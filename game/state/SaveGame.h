#pragma once
// Save file names: the save-name pattern (a boost.format pattern with one integer argument)
// and the quick-save path, both relative to the working folder. The system settings script
// may replace them; what it gives is checked first, since a content file must not be able to
// make every save throw or point saves outside the game folder.

#include <string>

// Defaults "save_%05d.sav" and "save\q.sav".
const std::string& GetSaveNamePattern();
const std::string& GetQuickSavePath();
// False, with nothing changed, for a pattern IsValidSaveNamePattern refuses.
bool SetSaveNamePattern(const std::string& pattern);
// False, with nothing changed, for a path IsSafeSavePath refuses.
bool SetQuickSavePath(const std::string& path);

// A relative content path: not empty, no drive, no leading separator, no ".." component
// (separators found as the file layer finds them, never a trail byte).
bool IsSafeSavePath(const std::string& path);
// Exactly one argument, formats with 0 without error, and the result is a safe path.
bool IsValidSaveNamePattern(const std::string& pattern);

// Slot -1: the quick-save path; any other slot: the pattern formatted with the slot number
// (slot 3 gives "save_00003.sav" by default).
std::string GetSaveFilePath(int slot);
