/*
 * Converts text between code page 932, UTF-8 and UTF-16 through iconv, behind two Windows-style
 * calls and two helpers that give UTF-8. Convert does the work: it picks the shared descriptor for
 * the pair of encodings, locks it and builds the whole result as bytes in a std::string. The
 * Windows-style calls first map the code page number to an encoding, then let Deliver turn those
 * bytes into a count or a filled buffer. Sorting characters by width needs no descriptor and works
 * from the lead-byte table alone.
 */
#include "platform/win32/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

enum class Encoding { Cp932, Utf8, Utf16 };

const char* IconvName(Encoding e) {
    switch (e) {
    case Encoding::Cp932:
        return "CP932";
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf16:
        // The byte order is spelled out because plain "UTF-16" makes glibc put a byte order mark
        // in front of the output.
        return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    }
    return "";
}

// iconv_open is slow; each direction opens its descriptor once. A descriptor keeps shift
// state, so a call holds its lock from the reset to the last byte.
struct Direction {
    Direction(Encoding from, Encoding to) : cd(iconv_open(IconvName(to), IconvName(from))) {}
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool Usable() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd;
    std::mutex mutex;
};

Direction& DirectionFor(Encoding from, Encoding to) {
    // The first call opens all five descriptors, and the language makes that initialization
    // thread-safe. From UTF-8 the answer is the UTF-16 direction whatever the target, so a new
    // pair needs both a descriptor and a branch here.
    static Direction cp932ToUtf8(Encoding::Cp932, Encoding::Utf8);
    static Direction cp932ToUtf16(Encoding::Cp932, Encoding::Utf16);
    static Direction utf8ToUtf16(Encoding::Utf8, Encoding::Utf16);
    static Direction utf16ToCp932(Encoding::Utf16, Encoding::Cp932);
    static Direction utf16ToUtf8(Encoding::Utf16, Encoding::Utf8);
    if (from == Encoding::Cp932) {
        return to == Encoding::Utf8 ? cp932ToUtf8 : cp932ToUtf16;
    }
    if (from == Encoding::Utf8) {
        return utf8ToUtf16;
    }
    return to == Encoding::Cp932 ? utf16ToCp932 : utf16ToUtf8;
}

bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Bytes of input that make up the character iconv stopped at.
size_t BadUnitLength(Encoding from, const char* in, size_t left) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    switch (from) {
    case Encoding::Cp932:
        // A lead byte followed by something that cannot be a trail byte is skipped alone, so in 81
        // 20 the space survives. An unassigned pair such as 85 40 is skipped whole and gives one
        // replacement, not two.
        return (left >= 2 && qzplatform::IsLeadByte(p[0]) && IsTrailByte(p[1])) ? 2 : 1;
    case Encoding::Utf8:
        return 1;
    case Encoding::Utf16: {
        if (left < 2) {
            // Half a unit at the end: skipping 2 here would make the caller's remaining count
            // wrap.
            return left;
        }
        char16_t unit;
        std::memcpy(&unit, in, 2);
        if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
            char16_t next;
            std::memcpy(&next, in + 2, 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // A surrogate pair is one character and takes one replacement: D83D DE00 gives a
                // single '?' in code page 932.
                return 4;
            }
        }
        return 2;
    }
    }
    return 1;
}

// Converts the whole input. A character that cannot be converted is replaced by the bytes of
// replacement (already in the target encoding), or fails the call when there is none.
bool Convert(Encoding from, Encoding to, const char* data, size_t size, std::string& out,
             const std::string_view* replacement, bool* replaced) {
    out.clear();
    Direction& direction = DirectionFor(from, to);
    if (!direction.Usable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(direction.mutex);
    iconv(direction.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char buffer[512];
    // Empty input skips the loop and succeeds with an empty result.
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(direction.cd, &in, &inLeft, &dst, &dstLeft);
        // Appended before the result is looked at, because iconv also leaves good output in the
        // buffer when it stops early. A replacement added below then lands after the text that
        // preceded the bad character.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        // The buffer is merely full; in and inLeft already point past what was converted, so the
        // next round goes on from there.
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ: invalid or unmappable; EINVAL: a character cut off at the end.
        if (replacement == nullptr) {
            return false;
        }
        out.append(replacement->data(), replacement->size());
        if (replaced != nullptr) {
            *replaced = true;
        }
        size_t skip = BadUnitLength(from, in, inLeft);
        in += skip;
        // The skip is at least 1 and at most inLeft, so the loop makes progress and the count
        // cannot wrap.
        inLeft -= skip;
        iconv(direction.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

const char kUtf8Replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// U+FFFD as two bytes in the host's order, matching the byte order IconvName picks.
std::string Utf16Replacement() {
    char16_t unit = 0xFFFD;
    return std::string(reinterpret_cast<const char*>(&unit), sizeof(unit));
}

// On false, *encoding is left unset, so callers must test the result before using it.
bool EncodingOf(UINT codePage, Encoding* encoding) {
    if (codePage == CP_ACP) {
        *encoding = Encoding::Cp932;
        return true;
    }
    if (codePage == CP_UTF8) {
        *encoding = Encoding::Utf8;
        return true;
    }
    return false;
}

// Windows' answer for the converted units: the count, or 0 when the buffer is too small.
template <class Unit>
int Deliver(const std::string& bytes, Unit* out, int outSize) {
    // Counts are in units of the output type: 6 bytes are 3 units for a two-byte Unit and 6 for
    // char.
    size_t units = bytes.size() / sizeof(Unit);
    if (units > static_cast<size_t>(INT32_MAX)) {
        return 0;
    }
    // Asking for the size comes before the test of out, so a null buffer is accepted here.
    if (outSize == 0) {
        return static_cast<int>(units);
    }
    if (out == nullptr || units > static_cast<size_t>(outSize)) {
        return 0;
    }
    std::memcpy(out, bytes.data(), units * sizeof(Unit));
    return static_cast<int>(units);
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int length, WCHAR* out,
                        int outSize) {
    Encoding from;
    if (text == nullptr || length == 0 || length < -1 || outSize < 0 ||
        !EncodingOf(codePage, &from)) {
        return 0;
    }
    // The NUL is converted and counted too: "abc" with length -1 gives 4, with length 3 it gives
    // 3.
    size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::string bytes;
    const std::string replacement = Utf16Replacement();
    const std::string_view view = replacement;
    // With a replacement given, Convert fails only when the descriptor could not be opened; bytes
    // is then empty and Deliver returns 0.
    Convert(from, Encoding::Utf16, text, size, bytes, &view, nullptr);
    return Deliver(bytes, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault) {
    Encoding to;
    if (usedDefault != nullptr) {
        *usedDefault = FALSE;
    }
    if (text == nullptr || length == 0 || length < -1 || outSize < 0 ||
        !EncodingOf(codePage, &to)) {
        return 0;
    }
    size_t units = static_cast<size_t>(length);
    if (length == -1) {
        units = std::char_traits<char16_t>::length(text) + 1;
    }
    // For UTF-8 the caller's defaultChar is ignored; for code page 932 just its first byte is
    // used.
    std::string_view replacement = kUtf8Replacement;
    if (to == Encoding::Cp932) {
        replacement = (defaultChar != nullptr && *defaultChar != '\0')
                          ? std::string_view(defaultChar, 1)
                          : std::string_view("?");
    }
    std::string bytes;
    bool replaced = false;
    Convert(Encoding::Utf16, to, reinterpret_cast<const char*>(text), units * sizeof(WCHAR), bytes,
            &replacement, &replaced);
    // For CP_UTF8 the flag stays FALSE, even when a lone surrogate became U+FFFD.
    if (usedDefault != nullptr && to == Encoding::Cp932) {
        *usedDefault = replaced ? TRUE : FALSE;
    }
    return Deliver(bytes, out, outSize);
}

BOOL GetStringTypeExA(LCID, DWORD infoType, const char* text, int length, WORD* types) {
    if (infoType != CT_CTYPE3 || text == nullptr || types == nullptr || length < -1) {
        return FALSE;
    }
    const size_t size = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t k = 0;
    // i counts bytes and k characters: 82 A0 41 writes two words, full width then half width.
    for (size_t i = 0; i < size; ++i, ++k) {
        if (qzplatform::IsLeadByte(bytes[i]) && i + 1 < size && bytes[i + 1] != 0) {
            types[k] = C3_FULLWIDTH;
            ++i;
        } else {
            types[k] = C3_HALFWIDTH;
        }
    }
    return TRUE;
}

namespace qzplatform {

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    const std::string_view replacement = kUtf8Replacement;
    // False here means no descriptor, not bad text, since bad text is replaced.
    if (!Convert(Encoding::Cp932, Encoding::Utf8, cp932.data(), cp932.size(), out, &replacement,
                 nullptr)) {
        // No converter on this machine: keep what is ASCII.
        out.clear();
        for (char c : cp932) {
            out += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : kUtf8Replacement;
        }
    }
    return out;
}

bool Cp932ToUtf8Exact(std::string_view cp932, std::string& out) {
    // Pure ASCII is copied as it is, which takes no lock and works without a converter.
    bool ascii = true;
    for (char c : cp932) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out.assign(cp932);
        return true;
    }
    return Convert(Encoding::Cp932, Encoding::Utf8, cp932.data(), cp932.size(), out, nullptr,
                   nullptr);
}

} // namespace qzplatform
