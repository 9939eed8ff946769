/*
 * Names the save files and moves the whole game between them and the registered objects. The
 * pattern and quick-save path are checked when set, and GetSaveFilePath builds names from them.
 * Saving gathers every record in memory before writing the file. Loading reads and checks the file
 * first, then takes a snapshot of the running game, and only then lets objects change; if one
 * throws, the snapshot is loaded back.
 */
#include "game/state/SaveGame.h"

#include "engine/file/SaveData.h"
#include "game/state/SavedObject.h"
#include "game/state/StateLog.h"
#include "platform/win32/FileSystem.h"

#include <boost/format.hpp>

#include <exception>
#include <sstream>

namespace {

// A function-local static is built on first use, so code running during static initialisation can
// already call the getter or setter.
std::string& SaveNamePattern() {
    static std::string pattern = "save_%05d.sav";
    return pattern;
}

std::string& QuickSavePath() {
    static std::string path = "save\\q.sav";
    return path;
}

// The pattern formatted, or nothing when boost.format refuses it.
bool FormatPattern(const std::string& pattern, int slot, std::string& out) {
    // boost.format throws on a malformed pattern. The argument count is checked apart: "save.sav"
    // expects 0 and "%d_%d" expects 2, and both are refused. On failure out is left untouched.
    try {
        boost::format format(pattern);
        if (format.expected_args() != 1) {
            return false;
        }
        out = (format % slot).str();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const std::string& GetSaveNamePattern() {
    return SaveNamePattern();
}

const std::string& GetQuickSavePath() {
    return QuickSavePath();
}

bool SetSaveNamePattern(const std::string& pattern) {
    if (!IsValidSaveNamePattern(pattern)) {
        return false;
    }
    SaveNamePattern() = pattern;
    return true;
}

bool SetQuickSavePath(const std::string& path) {
    if (!IsSafeSavePath(path)) {
        return false;
    }
    QuickSavePath() = path;
    return true;
}

bool IsSafeSavePath(const std::string& path) {
    return qzplatform::IsAllowedContentName(path);
}

// The path check looks at the formatted name, not at the pattern text, and is skipped when
// formatting fails.
bool IsValidSaveNamePattern(const std::string& pattern) {
    std::string path;
    return FormatPattern(pattern, 0, path) && IsSafeSavePath(path);
}

std::string GetSaveFilePath(int slot) {
    if (slot == -1) {
        return QuickSavePath();
    }
    std::string path;
    // The result can be ignored because a pattern is stored only after it has formatted once;
    // should it fail, the path stays empty.
    FormatPattern(SaveNamePattern(), slot, path);
    return path;
}

namespace {

// Every registered key that data lacks, as "[name] id" text; empty when none is missing.
std::string MissingKeys(const SaveDataLoader3::SaveData& data) {
    std::string missing;
    for (const auto& entry : CSavedObjectRegistry<_tagSaveData>::Get().WalkOrder()) {
        const CSaveDataKey& key = entry.first;
        if (data.FindNode(key) == nullptr) {
            // Two missing keys come out as "[A] 0, [B] 2".
            missing += (missing.empty() ? "[" : ", [") + key.name + "] " + std::to_string(key.id);
        }
    }
    return missing;
}

// The file read and checked; false with the reason.
bool ReadLoadable(const std::string& path, SaveDataLoader3::SaveData& data, std::string& reason) {
    try {
        ReadSaveDataFile(path.c_str(), data);
    } catch (const SaveDataLoader3::read_error& e) {
        reason = e.what();
        return false;
    }
    // Checked before any object is touched, so a lacking record is found while refusing the file
    // still costs nothing.
    const std::string missing = MissingKeys(data);
    if (!missing.empty()) {
        reason = path + ": no record " + missing;
        return false;
    }
    return true;
}

// The registered objects' records as a container whose nodes hold read payloads, as a load
// takes them.
void TakeSnapshot(SaveDataLoader3::SaveData& snapshot) {
    // The records are written to bytes in memory and read back, turning writer payloads into ones
    // a reader can open. The length is passed along because the bytes may contain zeros.
    SaveDataLoader3::SaveData written;
    SaveRegisteredObjects(written);
    std::ostringstream bytes;
    written.Write(bytes);
    const std::string text = bytes.str();
    snapshot.ReadBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

} // namespace

// An object that throws while saving ends the attempt before the file is touched.
bool SaveGame(const std::string& path) {
    SaveDataLoader3::SaveData data;
    try {
        SaveRegisteredObjects(data);
    } catch (const std::exception& e) {
        WriteStateLog("Failed to save the game to [%s]: %s\n", path.c_str(), e.what());
        return false;
    }
    // The replacing write logs its own failure and keeps the old file.
    return WriteSaveDataFile(path.c_str(), data);
}

bool CanLoadGame(const std::string& path, std::string* reason) {
    SaveDataLoader3::SaveData data;
    std::string why;
    const bool loadable = ReadLoadable(path, data, why);
    // Written on success too, where the empty text clears whatever the caller had there.
    if (reason != nullptr) {
        *reason = why;
    }
    return loadable;
}

bool LoadGame(const std::string& path) {
    SaveDataLoader3::SaveData data;
    std::string reason;
    if (!ReadLoadable(path, data, reason)) {
        WriteStateLog("Failed to load the game: %s\n", reason.c_str());
        return false;
    }
    // Must come before LoadRegisteredObjects, whose hooks may already change objects. If the
    // snapshot fails the load is given up, since there would be no way back.
    SaveDataLoader3::SaveData snapshot;
    try {
        TakeSnapshot(snapshot);
    } catch (const std::exception& e) {
        WriteStateLog("Failed to load the game from [%s]: the running game cannot be kept (%s)\n",
                      path.c_str(), e.what());
        return false;
    }
    try {
        LoadRegisteredObjects(data);
        return true;
    } catch (const std::exception& e) {
        // Copied out because e ends with this handler, and the text is still needed after the
        // snapshot has been loaded.
        reason = e.what();
    }
    // Putting back is a full load, hooks included. BeforeLoad can therefore run twice on an object
    // with no AfterLoad between, and hooks have to tolerate that.
    try {
        LoadRegisteredObjects(snapshot);
    } catch (const std::exception& e) {
        // The return value is false here as well as after a successful return to the snapshot;
        // only the log tells the two apart.
        WriteStateLog("Failed to load the game from [%s]: %s; the game before it could not be put "
                      "back either: %s\n",
                      path.c_str(), reason.c_str(), e.what());
        return false;
    }
    WriteStateLog("Failed to load the game from [%s]: %s; the game goes on as it was\n",
                  path.c_str(), reason.c_str());
    return false;
}
