#include "platform/win32/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

namespace qzplatform {

std::string Cp932ToUtf8(std::string_view cp932) {
    // iconv_open is slow; one descriptor serves every call.
    static std::mutex mutex;
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::lock_guard<std::mutex> lock(mutex);

    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char c : cp932) {
            out += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : kReplacement;
        }
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(cp932.data());
    size_t inLeft = cp932.size();
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ: an invalid or unassigned byte; EINVAL: a lead byte cut off at the end.
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace qzplatform
