/*
 * Reads and writes whole files for the command-line tools, and prints a file as text made by a
 * caller's function. Writing goes through a temporary file and a rename, so the target does not
 * pass through a half-written state.
 */
#include "tools/common/ToolFiles.h"

#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qztools {

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        // Buffered bytes may fail only when they reach the file, so the flush comes before the
        // check. The scope then closes the file before it is renamed.
        file.flush();
        if (!file) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int DumpFile(const char* tool, const std::string& path, const Describer& describe) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        return ToolFailure(tool, path + ": cannot be read");
    }
    std::string text;
    std::string reason;
    // Nothing goes to stdout until describe has succeeded, so a refused file leaves no partial
    // dump.
    if (!describe(bytes, text, reason)) {
        return ToolFailure(tool, path + ": refused: " + reason);
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace qztools
