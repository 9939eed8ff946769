#pragma once
// Image files (PNG, JPEG, BMP, TGA) to pixels, without a device: what a file's header says,
// the checks made before anything is decoded or allocated, and the decoded image converted
// into one of the layer's colour formats. The D3DX image functions stand on it.

#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qzd3d9 {

// The layer's texture limits: a side and a texel count. Images and the textures made of them
// are refused beyond them.
constexpr UINT kMaxTextureSide = 8192;
constexpr std::uint64_t kMaxTexels = std::uint64_t{1} << 24;

// Width, height and the format of the file (A8R8G8B8 with an alpha channel, else X8R8G8B8),
// from the header alone. False with the decoder's reason, or when the image is beyond the
// texture limits.
bool ProbeImage(const void* bytes, size_t size, D3DXIMAGE_INFO* info, std::string* error);

// False with a reason when a width x height image or texture is beyond the limits.
bool WithinTextureLimits(UINT width, UINT height, std::string* error);

// A texture side for an image side: 0 and D3DX_DEFAULT ask for the image's, rounded up to a
// power of two; any other value is kept.
UINT TextureSide(UINT asked, UINT imageSide);

// The formats the layer can make textures and surfaces in.
bool IsImageFormat(D3DFORMAT format);

// Bytes the decoder made, kept where it made them.
class DecodedBytes {
public:
    DecodedBytes() = default;
    DecodedBytes(std::uint8_t* bytes, size_t size);
    DecodedBytes(DecodedBytes&&) noexcept = default;
    DecodedBytes& operator=(DecodedBytes&&) noexcept = default;
    const std::uint8_t* data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const std::uint8_t& operator[](size_t i) const { return m_bytes.get()[i]; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t, Free> m_bytes;
    size_t m_size = 0;
};

// Decoded pixels, 8-bit R, G, B, A in memory order; an image without alpha has 255, a grey
// one r = g = b.
struct RgbaImage {
    UINT width = 0;
    UINT height = 0;
    DecodedBytes rgba;
};
// Probes, checks the limits, then decodes. False with the reason.
bool DecodeRgba(const void* bytes, size_t size, RgbaImage* out, D3DXIMAGE_INFO* info,
                std::string* error);

// The part of the image at source (the whole image when null; it must lie inside) into a new
// width x height buffer of an image format, its top-left corner at the buffer's: clipped or
// padded, never scaled; the padding is transparent black (the unused bits of an X format
// set). Conversion without premultiplication: 5- and 6-bit fields keep the top bits, the
// A1R5G5B5 alpha bit is set for alpha 128 and above.
bool ConvertImage(const RgbaImage& image, const RECT* source, D3DFORMAT format, UINT width,
                  UINT height, PixelBuffer* out, std::string* error);
// The same into pixels already there (a locked rectangle), each of them written.
bool ConvertImageInto(const RgbaImage& image, const RECT* source, D3DFORMAT format, void* bits,
                      INT pitch, UINT width, UINT height, std::string* error);

// One pixel of a format from 8-bit r, g, b, a, as ConvertImage writes it.
void StoreImagePixel(D3DFORMAT format, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a, std::uint8_t* out);

} // namespace qzd3d9
