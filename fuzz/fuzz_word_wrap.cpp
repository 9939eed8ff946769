// Bytes as code page 932 text through both wraps: the first eight bytes give the line width
// and the pull-back width, the next byte picks set edits, the rest is the text. Besides any
// sanitizer report, a wrap that loses or invents a byte of the text aborts: the plain wrap
// only adds and moves breaks, the named wrap also adds one 2-byte indent per break it makes.

#include "game/novel/WordWrapManager.h"
#include "platform/win32/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int32_t Word(const uint8_t* data) {
    int32_t value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

std::string WithoutNewlines(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

size_t Newlines(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        count += c == '\n';
    }
    return count;
}

// Newlines that are the second byte of a character: they stay inside it.
size_t TrailNewlines(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        if (qzplatform::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) {
            count += text[at + 1] == '\n';
            at += 2;
        } else {
            ++at;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) {
        return 0;
    }
    CAppWordWrapManager wrap;
    // Signed and huge widths exercise the clamping; small ones make lines close.
    int32_t width = Word(data);
    int32_t pullBack = Word(data + 4);
    wrap.SetWidths(width & 0x100 ? int64_t(width) * 2 : width % 32,
                   pullBack & 0x100 ? int64_t(pullBack) * 2 : pullBack % 32);
    std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);
    if (data[8] & 1) {
        wrap.AddNotHeadString(text.substr(0, 8));
    }
    if (data[8] & 2) {
        wrap.AddNotTailString(text.substr(0, 8));
    }
    if (data[8] & 4) {
        wrap.ClearNotHeadString();
    }
    text = text.substr(0, text.find('\0'));
    const std::string bytes = WithoutNewlines(text);

    const std::string plain = wrap.Wrap(text);
    if (WithoutNewlines(plain) != bytes) {
        std::abort();
    }
    const std::string named = wrap.WrapNamed(text);
    size_t breaks = Newlines(named) - TrailNewlines(text);
    if (WithoutNewlines(named).size() != bytes.size() + 2 * breaks) {
        std::abort();
    }
    return 0;
}
