// Parts render-info bytes into the engine's parts table, read as stored and flipped. Whatever
// the bytes, nothing reads past them, and a table that is accepted saves to bytes that read
// back to the same values, bit for bit.

#include "engine/render/PartsRenderInfo3.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameParts(const CPartsInfo3& a, const CPartsInfo3& b) {
    const float x[] = {a.p0, a.p1, a.p2, a.p3, a.tu0, a.tv0, a.tu1, a.tv1, a.u0, a.v0, a.u1, a.v1};
    const float y[] = {b.p0, b.p1, b.p2, b.p3, b.tu0, b.tv0, b.tu1, b.tv1, b.u0, b.v0, b.u1, b.v1};
    for (std::size_t i = 0; i < 12; ++i) {
        // A division that gives NaN gives the same NaN again.
        if (!SameBits(x[i], y[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::uint8_t flip : {0, 1}) {
        CPartsRenderInfo3 table;
        if (table.LoadFromMemory(data, size, 256.0f, 128.0f, flip, "fuzz.parts") == 0) {
            if (table.GetCount() != 0) {
                std::abort();
            }
            continue;
        }
        if (size < kPartsFileHeadSize + kPartsRecordSize * table.GetCount()) {
            std::abort();
        }
        QZLib::binary_ostream<256> saved;
        table.SaveToMemory(saved);
        // Saved values are the stored ones, flipped included, so they read back unflipped.
        CPartsRenderInfo3 again;
        if (again.LoadFromMemory(saved.GetData(), saved.GetSize(), 256.0f, 128.0f, 0,
                                 "saved.parts") != 1 ||
            again.GetCount() != table.GetCount()) {
            std::abort();
        }
        for (std::size_t i = 0; i < table.GetCount(); ++i) {
            if (!SameParts(*table.Get(i), *again.Get(i))) {
                std::abort();
            }
        }
    }
    return 0;
}
