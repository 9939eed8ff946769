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

// Every registered saved object's record into the file, through a temporary file and a rename:
// a failed save keeps the old file. False, with one log line naming the file, on any error.
bool SaveGame(const std::string& path);
// The file reads as a container and holds a record for every registered key; extra records
// are ignored. Nothing is logged and nothing changes; the reason goes to reason when given.
bool CanLoadGame(const std::string& path, std::string* reason = nullptr);
// The checks of CanLoadGame, then every before-load hook, every load and every after-load
// hook. A record that fails part-way puts back the state from before the load, so no mix of
// two games is left. False, with one log line naming the file (and the record), on any error.
bool LoadGame(const std::string& path);
