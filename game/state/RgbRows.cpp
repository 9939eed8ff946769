#include "game/state/RgbRows.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

bool Is32Bit(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

std::uint32_t Load32(const unsigned char* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void Store32(unsigned char* p, std::uint32_t value) {
    std::memcpy(p, &value, 4);
}

// One row: each pixel a little-endian word 0xAARRGGBB, out as R, G, B; four pixels make three
// words.
void ReadRow(const unsigned char* in, unsigned char* out, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 12) {
        const std::uint32_t p0 = Load32(in);
        const std::uint32_t p1 = Load32(in + 4);
        const std::uint32_t p2 = Load32(in + 8);
        const std::uint32_t p3 = Load32(in + 12);
        Store32(out,
                (p0 >> 16 & 0xFF) | (p0 & 0xFF00) | (p0 & 0xFF) << 16 | (p1 >> 16 & 0xFF) << 24);
        Store32(out + 4,
                (p1 >> 8 & 0xFF) | (p1 & 0xFF) << 8 | (p2 & 0xFF0000) | (p2 & 0xFF00) << 16);
        Store32(out + 8, (p2 & 0xFF) | (p3 >> 8 & 0xFF00) | (p3 & 0xFF00) << 8 | (p3 & 0xFF) << 24);
    }
    for (; x < width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// One row: R, G, B in, each pixel out as the little-endian word 0xFFRRGGBB.
void WriteRow(const unsigned char* in, unsigned char* out, int width) {
    for (int x = 0; x < width; ++x, in += 3, out += 4) {
        Store32(out, 0xFF000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 |
                         std::uint32_t(in[2]));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle. Each store writes 16 bytes of which 12 are this step's; the other 4
// fall on the next two pixels, which the next step writes, so the loop stops two pixels early.
__attribute__((target("ssse3"))) void ReadRowShuffled(const unsigned char* in, unsigned char* out,
                                                      int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, in += 16, out += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, order));
    }
    ReadRow(in, out, width - x);
}

// Four pixels a shuffle. Each load reads 16 bytes of which 12 are this step's; the other 4
// belong to the next two pixels, so the loop stops two pixels early.
__attribute__((target("ssse3"))) void WriteRowShuffled(const unsigned char* in, unsigned char* out,
                                                       int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 6 <= width; x += 4, in += 12, out += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_shuffle_epi8(pixels, order), alpha));
    }
    WriteRow(in, out, width - x);
}

bool HasShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

bool ReadRgbRows(const void* bits, int pitch, D3DFORMAT format, int width, int height,
                 unsigned char* rgb, std::size_t rgbPitch) {
    if (!Is32Bit(format)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const auto* in = static_cast<const unsigned char*>(bits) + std::ptrdiff_t(y) * pitch;
        unsigned char* out = rgb + std::size_t(y) * rgbPitch;
#if defined(__x86_64__) || defined(__i386__)
        if (HasShuffle()) {
            ReadRowShuffled(in, out, width);
            continue;
        }
#endif
        ReadRow(in, out, width);
    }
    return true;
}

bool WriteRgbRows(void* bits, int pitch, D3DFORMAT format, int width, int height,
                  const unsigned char* rgb, std::size_t rgbPitch) {
    if (!Is32Bit(format)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        auto* out = static_cast<unsigned char*>(bits) + std::ptrdiff_t(y) * pitch;
        const unsigned char* in = rgb + std::size_t(y) * rgbPitch;
#if defined(__x86_64__) || defined(__i386__)
        if (HasShuffle()) {
            WriteRowShuffled(in, out, width);
            continue;
        }
#endif
        WriteRow(in, out, width);
    }
    return true;
}
