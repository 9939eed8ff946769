#pragma once
// Code page 932 text for the scenario tools, through the runtime's own conversion.

#include <string>
#include <string_view>

namespace qztools {

// Appends the code page 932 form of utf8 to out. False when the text is not valid UTF-8 (bad
// stays empty) or holds a character the code page lacks (bad names it).
bool Utf8ToCp932Exact(std::string_view utf8, std::string& out, std::string& bad);

// The UTF-8 form of one code page 932 character (one or two bytes), when writing it as text
// gives back exactly these bytes; false for unassigned codes and for codes that another
// code stands for (NEC and IBM duplicates, for one).
bool Cp932CharToUtf8(std::string_view character, std::string& utf8);

} // namespace qztools
