/*
 * Converts every one-byte and two-byte code once, through UTF-8, into an array that CodeToUnicode
 * then indexes directly. Codes that fail to convert keep or receive 0.
 */
#include "platform/gdi/CodeTable.h"

#include "platform/win32/CodePage.h"

#include <memory>
#include <string>

namespace qzgdi {

namespace {

// Code page 932 lies wholly in the Basic Multilingual Plane.
char16_t DecodeOne(const std::string& utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    // The length of the UTF-8 text tells how many payload bits to join: E3 81 82 gives 0x3042.
    // Empty or longer text gives 0.
    switch (utf8.size()) {
    case 1:
        return p[0];
    case 2:
        return static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    case 3:
        return static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    default:
        return 0;
    }
}

char16_t Convert(const char* bytes, std::size_t size) {
    std::string utf8;
    if (!qzplatform::Cp932ToUtf8Exact(std::string_view(bytes, size), utf8)) {
        return 0;
    }
    return DecodeOne(utf8);
}

struct Table {
    Table() {
        for (int b = 1; b < 0x100; ++b) {
            // A lead byte alone is no character, so its entry stays 0.
            if (!qzplatform::IsLeadByte(static_cast<unsigned char>(b))) {
                const char c = static_cast<char>(b);
                units[b] = Convert(&c, 1);
            }
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!qzplatform::IsLeadByte(static_cast<unsigned char>(lead))) {
                continue;
            }
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                // 0x7F is never a trail byte in this code page.
                if (trail == 0x7F) {
                    continue;
                }
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                units[lead * 256 + trail] = Convert(pair, 2);
            }
        }
    }
    char16_t units[0x10000] = {};
};

} // namespace

char16_t CodeToUnicode(UINT code) {
    // Kept on the heap, as 65536 units are too large for a comfortable stack object.
    static const std::unique_ptr<Table> table = std::make_unique<Table>();
    return code < 0x10000 ? table->units[code] : 0;
}

} // namespace qzgdi
