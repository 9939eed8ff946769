#include "tools/common/ToolFiles.h"

#include "tools/common/ToolArgs.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qztools {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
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

int DumpFile(const char* tool, const std::string& path, const Describer& describe) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        return ToolFailure(tool, path + ": cannot be read");
    }
    std::string text;
    std::string reason;
    if (!describe(bytes, text, reason)) {
        return ToolFailure(tool, path + ": refused: " + reason);
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace qztools
