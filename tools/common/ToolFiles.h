#pragma once
// Files of the tools: output written whole or not at all, input read at once, and the dump
// commands that read a file back through the engine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qztools {

// Writes the bytes to a temporary file beside path and renames it over path; on any failure
// path is left as it was and the temporary file removed.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size);
inline bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Reads path and hands its bytes to describe: its text on stdout and 0, or one line
// "tool: path: refused: reason" (or "cannot be read") on stderr and 1.
using Describer = std::function<bool(const std::vector<std::uint8_t>& bytes, std::string& text,
                                     std::string& reason)>;
int DumpFile(const char* tool, const std::string& path, const Describer& describe);

} // namespace qztools
