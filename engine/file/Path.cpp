/*
 * Cuts, joins and normalizes path strings in memory, without touching the disk. The separator
 * scans run forward from the first byte, because a double-byte character may end in 0x5C, the
 * value of '\', and only the lead byte before it tells the two apart. CombinePath ties the rest
 * together: it normalizes both parts, then lets MoveToParentFolder shorten the base for each
 * leading "..\".
 */
#include "engine/file/Path.h"

#include "platform/win32/CodePage.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsLead(char c) {
    return qzplatform::IsLeadByte(static_cast<unsigned char>(c));
}

// Whether the last character is a separator; a trail byte is none.
bool EndsWithSeparator(const std::string& path) {
    bool ends = false;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        if (IsLead(path[i])) {
            // A lead byte at the very end only runs the index past the size, which ends the loop.
            ++i;
            ends = false;
            continue;
        }
        ends = IsSeparator(path[i]);
    }
    return ends;
}

} // namespace

std::string GetFolderOfPath(const std::string& path) {
    std::string::size_type last = std::string::npos;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        if (IsLead(path[i])) {
            ++i;
        } else if (path[i] == '\\') {
            last = i;
        }
    }
    if (last == std::string::npos || last == 0) {
        return path;
    }
    return path.substr(0, last + 1);
}

std::string GetFileExtension(const std::string& path) {
    // Searching backward works for a dot: 0x2E lies below the trail bytes, which start at 0x40.
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || dot <= 1) {
        return {};
    }
    return path.substr(dot + 1);
}

std::string NormalizePathSeparators(const std::string& path) {
    std::string out = path;
    for (std::string::size_type i = 0; i < out.size(); ++i) {
        if (IsLead(out[i])) {
            ++i;
        } else if (out[i] == '/') {
            out[i] = '\\';
        }
    }
    return out;
}

bool MoveToParentFolder(std::string& folder) {
    if (folder.empty()) {
        return true;
    }
    std::string::size_type i = 0;
    if (folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\') {
        // The server name is never taken off.
        i = 2;
        while (i < folder.size() && !IsSeparator(folder[i])) {
            i += IsLead(folder[i]) ? 2 : 1;
        }
        if (i >= folder.size()) {
            return true;
        }
        ++i;
    }
    // The last two separators decide the cut. In "\\srv\share\" the scan starts behind the server,
    // at 6, and finds only the one at 11, so there is no second to cut back to.
    std::string::size_type last = std::string::npos;
    std::string::size_type secondLast = std::string::npos;
    for (; i < folder.size(); ++i) {
        if (IsLead(folder[i])) {
            ++i;
        } else if (IsSeparator(folder[i])) {
            secondLast = last;
            last = i;
        }
    }
    // Without a final separator only the text after the last one goes: "C:\game\a" becomes
    // "C:\game\".
    if (!EndsWithSeparator(folder)) {
        if (last == std::string::npos) {
            folder += '\\';
        } else {
            folder.erase(last + 1);
        }
        return false;
    }
    if (secondLast == std::string::npos) {
        return true;
    }
    folder.erase(secondLast + 1);
    return false;
}

std::string CombinePath(const std::string& base, const std::string& relative) {
    std::string folder = NormalizePathSeparators(base);
    std::string rest = NormalizePathSeparators(relative);
    if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
        return rest;
    }
    if (!EndsWithSeparator(folder)) {
        folder += '\\';
    }
    if (rest.find(':') != std::string::npos) {
        return rest;
    }
    std::string::size_type start = 0;
    // start grows only by what was matched, so it never passes rest.size(), where compare would
    // throw. Base "C:\game" with "..\a.dat" shrinks the folder to "C:\" and gives "C:\a.dat".
    for (;;) {
        if (rest.compare(start, 3, "..\\") == 0) {
            MoveToParentFolder(folder);
            start += 3;
        } else if (rest.compare(start, 2, ".\\") == 0) {
            start += 2;
        } else if (start < rest.size() && rest[start] == '\\') {
            ++start;
        } else {
            break;
        }
    }
    return folder + rest.substr(start);
}
