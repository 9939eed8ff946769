#include "game/state/SaveGame.h"

#include "platform/win32/FileSystem.h"

#include <boost/format.hpp>

#include <exception>

namespace {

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

bool IsValidSaveNamePattern(const std::string& pattern) {
    std::string path;
    return FormatPattern(pattern, 0, path) && IsSafeSavePath(path);
}

std::string GetSaveFilePath(int slot) {
    if (slot == -1) {
        return QuickSavePath();
    }
    std::string path;
    FormatPattern(SaveNamePattern(), slot, path);
    return path;
}
