#include "tools/scenario/Cp932Text.h"

namespace qztools {

bool Utf8ToCp932Exact(std::string_view utf8, std::string& out, std::string& bad) {
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            bad = std::string(utf8);
            return false;
        }
    }
    out.append(utf8);
    return true;
}

bool Cp932CharToUtf8(std::string_view character, std::string& utf8) {
    if (character.size() != 1 || static_cast<unsigned char>(character[0]) >= 0x80) {
        return false;
    }
    utf8 = std::string(1, character[0]);
    return true;
}

} // namespace qztools
