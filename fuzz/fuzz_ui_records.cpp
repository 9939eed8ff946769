// The UI's saved records. Input: a byte choosing the reader (even: the "WindowManager" record
// as a load checks it before rebuilding anything; odd: a render info's 117 bytes), then the
// payload. A record that reads must write back to exactly the bytes it read; the read error is
// expected; anything else escaping, and any sanitizer report, is a bug.

#include "presentation/ui/UIRenderInfo.h"
#include "presentation/ui/UIWindowRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void ExpectSameBytes(const QZLib::binary_ostream<256>& out, const std::uint8_t* read,
                     std::uint32_t size) {
    if (out.GetSize() != size || (size != 0 && std::memcmp(out.GetData(), read, size) != 0)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t* payload = data + 1;
    QZLib::binary_istream in(payload, static_cast<std::uint32_t>(size - 1));
    QZLib::binary_ostream<256> out;
    try {
        if (data[0] % 2 == 0) {
            const std::vector<UIWindowRecord> windows = ReadUIWindowManagerRecord(in);
            WriteUIWindowManagerRecord(out, windows);
        } else {
            CUIRenderInfo info;
            info.Read(in, 0);
            info.Write(out);
        }
    } catch (const QZLib::read_error&) {
        return 0;
    }
    ExpectSameBytes(out, payload, in.GetPosition());
    return 0;
}
