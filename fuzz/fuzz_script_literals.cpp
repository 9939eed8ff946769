// Script text through the Shift-JIS literal pass: it reads nothing past the input, and taking
// the bytes it reports as inserted out again gives the input back.

#include "platform/win32/CodePage.h"
#include "presentation/script/ShiftJisLiterals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<std::size_t> inserted;
    const std::string out = EscapeShiftJisLiterals(source, &inserted);
    if (out.size() != source.size() + inserted.size()) {
        std::abort();
    }
    std::string back;
    back.reserve(source.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (next < inserted.size() && inserted[next] == i) {
            // Always the double of a trail byte 0x5C after its lead byte.
            if (i < 2 || out[i] != '\\' || out[i - 1] != '\\' ||
                !qzplatform::IsLeadByte(static_cast<unsigned char>(out[i - 2]))) {
                std::abort();
            }
            ++next;
            continue;
        }
        back.push_back(out[i]);
    }
    if (next != inserted.size() || back != source) {
        std::abort();
    }
    return 0;
}
