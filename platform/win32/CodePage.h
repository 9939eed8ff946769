#pragma once
// Code page 932 text on a host that speaks UTF-8: the lead-byte table, the two Windows
// conversion calls the engine makes and the conversions for window titles and file names.
// All of it runs over glibc's iconv with one descriptor per direction.

#include "platform/win32/WinTypes.h"

#include <array>
#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0; // the ANSI code page: 932 here, whatever the host locale says
constexpr UINT CP_UTF8 = 65001;

// As on Windows: a length of -1 takes the text up to and including its NUL; an output size of
// 0 asks for the count needed; a buffer that is too small gives 0. Invalid input becomes
// U+FFFD. Only CP_ACP and CP_UTF8 are known; flags are ignored.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out,
                        int outSize);
// A character the code page lacks becomes defaultChar (null: '?'), and *usedDefault is set.
// glibc's CP932 table is kept as it is: U+00A5 gives 0x5C and U+203E gives 0x7E.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out,
                        int outSize, const char* defaultChar, BOOL* usedDefault);

using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD CT_CTYPE3 = 4;
constexpr WORD C3_HALFWIDTH = 0x0040;
constexpr WORD C3_FULLWIDTH = 0x0080;

// Only CT_CTYPE3, and only its width bits: one word per character, a lead byte and the byte
// after it (unless that is the end or a NUL) being one, C3_FULLWIDTH for a double-byte
// character and C3_HALFWIDTH for any single byte (ASCII, half-width katakana, a lone lead
// byte). Every locale is code page 932. A length of -1 takes the text up to its NUL; the text
// may hold NULs otherwise, each a character of its own. FALSE, nothing written, for another
// type, a null text or output, or a length below -1.
BOOL GetStringTypeExA(LCID locale, DWORD infoType, const char* text, int length, WORD* types);

namespace qzplatform {

namespace detail {
constexpr std::array<bool, 256> MakeLeadByteTable() {
    std::array<bool, 256> table{};
    for (int c = 0x81; c <= 0x9F; ++c) {
        table[c] = true;
    }
    for (int c = 0xE0; c <= 0xFC; ++c) {
        table[c] = true;
    }
    return table;
}
inline constexpr std::array<bool, 256> kLeadByte = MakeLeadByteTable();
} // namespace detail

// Whether the byte starts a two-byte character of code page 932. Every walk over such text
// skips the byte after a lead byte, whatever that byte is.
constexpr bool IsLeadByte(unsigned char c) {
    return detail::kLeadByte[c];
}

// Invalid or truncated bytes become U+FFFD; 0x5C stays '\'.
std::string Cp932ToUtf8(std::string_view cp932);
// False, with out unspecified, when any byte has no mapping (unassigned codes such as A0 or
// 85 40, a lead byte at the end).
bool Cp932ToUtf8Exact(std::string_view cp932, std::string& out);

} // namespace qzplatform
