#pragma once
// Whole files in and out for the writers: read at once, written through a temporary file so
// a failed write leaves nothing behind.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qztools {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// False, with nothing at path changed, when the file cannot be written.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Reads path and hands its bytes to describe: its text on stdout and 0, or one line
// "tool: path: refused: reason" (or "cannot be read") on stderr and 1.
using Describer = std::function<bool(const std::vector<std::uint8_t>& bytes, std::string& text,
                                     std::string& reason)>;
int DumpFile(const char* tool, const std::string& path, const Describer& describe);

} // namespace qztools
