/*
 * Answers which pixel formats the layer supports and in which role, and repairs the alpha bits of
 * formats that leave them undefined. BytesPerPixel is the root of the colour checks: IsColorFormat
 * and, through it, CheckFormat accept exactly the formats it gives a size.
 */
#include "platform/d3d9/Formats.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qzd3d9 {

UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        return 2;
    default:
        // Zero doubles as the mark of a non-colour format, depth formats included.
        return 0;
    }
}

bool IsColorFormat(D3DFORMAT format) {
    return BytesPerPixel(format) != 0;
}

bool IsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8;
}

bool HasUnusedAlphaBits(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_X1R5G5B5;
}

// Sets the unused bits to opaque in place, for one row of pixels; other formats are left
// untouched.
void FillUnusedAlpha(D3DFORMAT format, void* row, UINT pixels) {
    auto* bytes = static_cast<std::uint8_t*>(row);
    if (format == D3DFMT_X8R8G8B8) {
        UINT i = 0;
#if defined(__SSE2__)
        // Four pixels at a time: read-backs of whole targets pass through here.
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; i + 4 <= pixels; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(bytes + std::size_t(i) * 4);
            _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), alpha));
        }
#endif
        // Finishes what the four-wide loop left, or the whole row without SSE2: of 10 pixels, the
        // last 2.
        for (; i < pixels; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, bytes + std::size_t(i) * 4, 4);
            pixel |= 0xFF000000u;
            std::memcpy(bytes + std::size_t(i) * 4, &pixel, 4);
        }
    } else if (format == D3DFMT_X1R5G5B5) {
        for (UINT i = 0; i < pixels; ++i) {
            // The pixel's high byte comes second in little-endian order, and 0x80 there is bit 15,
            // the unused one.
            bytes[i * 2 + 1] |= 0x80;
        }
    }
}

HRESULT CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        // Depth formats are offered for surfaces only, so a depth texture is refused.
        return type == D3DRTYPE_SURFACE && IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_SURFACE) {
        return D3DERR_NOTAVAILABLE;
    }
    return IsColorFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

bool IsBackBufferFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

UINT RoundUpToPow2(UINT value) {
    UINT result = 1;
    // The upper bound stops the shift before it would overflow to 0 and loop forever. 5 gives 8, 8
    // stays 8, 0 gives 1, and anything above 0x80000000 gives 0x80000000.
    while (result < value && result < 0x80000000u) {
        result <<= 1;
    }
    return result;
}

} // namespace qzd3d9
