// Image file bytes into the graphics layer's decoding core: the header probe, then the decoded
// image converted into each of the five formats at its texture size. Whatever the bytes,
// nothing is read or written outside them, the texture is the image's size rounded up to
// powers of two within the limits, and what lies beyond the image is transparent black.

#include "platform/d3d9/Formats.h"
#include "platform/d3d9/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    D3DXIMAGE_INFO info{};
    if (!qzd3d9::ProbeImage(data, size, &info, &error)) {
        return 0;
    }
    if (info.Width == 0 || info.Height == 0 || info.Width > qzd3d9::kMaxTextureSide ||
        info.Height > qzd3d9::kMaxTextureSide) {
        std::abort();
    }
    qzd3d9::RgbaImage image;
    if (!qzd3d9::DecodeRgba(data, size, &image, nullptr, &error)) {
        return 0;
    }
    if (image.width != info.Width || image.height != info.Height ||
        image.rgba.size() != std::size_t{image.width} * image.height * 4) {
        std::abort();
    }
    const UINT w = qzd3d9::TextureSide(0, info.Width);
    const UINT h = qzd3d9::TextureSide(0, info.Height);
    if (w < info.Width || h < info.Height || (w & (w - 1)) != 0 || (h & (h - 1)) != 0 ||
        w >= 2 * info.Width + 1 || h >= 2 * info.Height + 1) {
        std::abort();
    }
    if (!qzd3d9::WithinTextureLimits(w, h, &error)) {
        return 0;
    }
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                             D3DFMT_X1R5G5B5}) {
        qzd3d9::PixelBuffer pixels;
        if (!qzd3d9::ConvertImage(image, nullptr, format, w, h, &pixels, &error) ||
            pixels.Width() != w || pixels.Height() != h) {
            std::abort();
        }
        // The padding is what a fresh buffer of the format holds.
        const qzd3d9::PixelBuffer fresh(1, 1, format);
        const UINT bpp = qzd3d9::BytesPerPixel(format);
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = y < info.Height ? info.Width : 0; x < w; ++x) {
                const std::uint8_t* p =
                    pixels.Data() + std::size_t{y} * static_cast<UINT>(pixels.Pitch()) + x * bpp;
                if (std::memcmp(p, fresh.Data(), bpp) != 0) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
