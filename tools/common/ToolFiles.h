#pragma once
// Whole files in and out for the writers: read at once, written through a temporary file so
// a failed write leaves nothing behind.

#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// False, with nothing at path changed, when the file cannot be written.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace qztools
