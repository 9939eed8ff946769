#pragma once
// Output files of the tools, written whole or not at all.

#include <cstddef>
#include <string>

namespace qztools {

// Writes the bytes to a temporary file beside path and renames it over path; on any failure
// path is left as it was and the temporary file removed.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size);

} // namespace qztools
