#pragma once
// Code page 932 text for the host: window titles and message boxes go to SDL as UTF-8.

#include <string>
#include <string_view>

namespace qzplatform {

// Invalid or truncated bytes become U+FFFD; 0x5C stays '\'.
std::string Cp932ToUtf8(std::string_view cp932);

} // namespace qzplatform
