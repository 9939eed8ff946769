#pragma once
// Names from the command line (UTF-8) into code page 932, refusing what would not come back.

#include <string>

namespace qztools {

// False when some character has no code page 932 form that reads back as the same character
// (invalid UTF-8 included).
bool ToCp932Exact(const std::string& utf8, std::string& cp932);

} // namespace qztools
