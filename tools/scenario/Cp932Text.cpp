#include "tools/scenario/Cp932Text.h"

#include "platform/win32/CodePage.h"

#include <cstdint>

namespace qztools {

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (next & 0x3F);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// One character through the runtime's own conversion, as the engine's Windows calls do it.
bool EncodeCharacter(std::string_view character, std::string& out) {
    WCHAR wide[4];
    int units = MultiByteToWideChar(CP_UTF8, 0, character.data(), int(character.size()), wide, 4);
    if (units <= 0) {
        return false;
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(CP_ACP, 0, wide, units, bytes, int(sizeof(bytes)), nullptr,
                                     &usedDefault);
    if (length <= 0 || usedDefault) {
        return false;
    }
    out.append(bytes, size_t(length));
    return true;
}

} // namespace

bool Utf8ToCp932Exact(std::string_view utf8, std::string& out, std::string& bad) {
    bad.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        size_t length = Utf8Length(utf8, i);
        if (length == 0) {
            return false;
        }
        std::string_view character = utf8.substr(i, length);
        if (length == 1) {
            // ASCII is the same in code page 932, '\' and '~' included.
            out += character[0];
        } else if (!EncodeCharacter(character, out)) {
            bad = std::string(character);
            return false;
        }
        i += length;
    }
    return true;
}

bool Cp932CharToUtf8(std::string_view character, std::string& utf8) {
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
        utf8 = std::string(1, character[0]);
        return true;
    }
    std::string text;
    std::string back;
    if (!qzplatform::Cp932ToUtf8Exact(character, text) || !EncodeCharacter(text, back) ||
        back != character) {
        return false;
    }
    utf8 = std::move(text);
    return true;
}

} // namespace qztools
