// The one translation unit that holds the image decoders. PNG, BMP and TGA go through the
// only loaders of stb_image compiled in: the packaged stb_image predates its later security
// fixes, whose faults lie in the other loaders (GIF among them) and in the load-time vertical
// flip, which is never turned on here. Its JPEG loader writes past a Huffman table that claims
// more than 256 codes (found by fuzzing this target), so JPEG goes through libjpeg-turbo.

#include "platform/d3d9/ImageDecode.h"

#include "platform/d3d9/Formats.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qzd3d9 {

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// Copies the text of stbi_failure_reason into a string, with a general sentence when stb_image
// kept none, so the caller has a reason to report either way.
std::string Reason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "the image does not decode";
}

// The file's kind from its first bytes; a file that starts like none of the others and that
// the decoder takes is a TGA, which has no signature.
D3DXIMAGE_FILEFORMAT FileFormatOf(const unsigned char* b, size_t size) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof kPng && std::memcmp(b, kPng, sizeof kPng) == 0) {
        return D3DXIFF_PNG;
    }
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
        return D3DXIFF_JPG;
    }
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') {
        return D3DXIFF_BMP;
    }
    return D3DXIFF_TGA;
}

// Tests the same two bytes as the JPEG case of FileFormatOf. The two must stay in step, or a file
// would go through one decoder and be reported as another kind.
bool IsJpeg(const unsigned char* b, size_t size) {
    return size >= 2 && b[0] == 0xFF && b[1] == 0xD8;
}

// libjpeg reports a fault by calling error_exit, which must not return: it jumps back to the
// call that set the jump, with the reason kept. The functions that set it hold no object with
// a destructor.
struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and JpegFailed
    // casts that pointer to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    // JMSG_LENGTH_MAX is the size libjpeg's format_message expects of its buffer.
    char reason[JMSG_LENGTH_MAX];
};

void JpegFailed(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->reason);
    std::longjmp(error->back, 1);
}

// Warnings (a corrupt but readable stream) are not kept.
void JpegWarning(j_common_ptr, int) {}

struct JpegHeader {
    unsigned width = 0;
    unsigned height = 0;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
};

// The header, or the reason in error->reason. With rgba, the image decoded as 8-bit RGBA
// into a malloc'd block the caller frees (null on failure).
bool ReadJpeg(const unsigned char* bytes, size_t size, JpegHeader* header, unsigned char** rgba,
              JpegError* error) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error->manager);
    error->manager.error_exit = &JpegFailed;
    error->manager.emit_message = &JpegWarning;
    error->reason[0] = '\0';
    // Volatile because it changes between setjmp and a possible longjmp. An ordinary local changed
    // there has an indeterminate value after the jump, and the free below would act on it.
    unsigned char* volatile pixels = nullptr;
    // The first pass returns 0 and goes on. A fault in a later libjpeg call lands here with 1,
    // where pixels is still null if the fault came before the allocation, and freeing null does
    // nothing.
    if (setjmp(error->back) != 0) {
        std::free(pixels);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The error manager has to be in info.err before this call, because creating the decompressor
    // can itself report a fault.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    header->width = info.image_width;
    header->height = info.image_height;
    header->components = info.num_components;
    header->space = info.jpeg_color_space;
    // ProbeImage passes null and stops at the header; DecodeRgba passes a pointer and gets the
    // pixels. A CMYK or YCCK file therefore probes well and is refused only when it is decoded.
    if (rgba != nullptr) {
        if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
            std::snprintf(error->reason, sizeof error->reason, "CMYK JPEG images are not read");
            jpeg_destroy_decompress(&info);
            return false;
        }
        // A libjpeg-turbo extension: four bytes per pixel with alpha filled as 255, the same
        // layout stb_image gives for four channels. It must be set before jpeg_start_decompress,
        // which fixes the output format.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        const size_t row = size_t{info.output_width} * 4;
        // DecodeRgba has already held the header to the texture limits, so on that path this asks
        // for at most 2^24 texels of 4 bytes, 64 MiB.
        pixels = static_cast<unsigned char*>(std::malloc(row * info.output_height));
        if (pixels == nullptr) {
            std::snprintf(error->reason, sizeof error->reason, "out of memory");
            jpeg_destroy_decompress(&info);
            return false;
        }
        // The library advances output_scanline by the rows it delivered, so the row address is
        // worked out afresh on each pass.
        while (info.output_scanline < info.output_height) {
            JSAMPROW line = pixels + row * info.output_scanline;
            jpeg_read_scanlines(&info, &line, 1);
        }
        // This can still report a fault, which frees pixels in the branch above. That is why the
        // caller's pointer is set only afterwards, when ownership passes over.
        jpeg_finish_decompress(&info);
        *rgba = pixels;
    }
    jpeg_destroy_decompress(&info);
    return true;
}

// Each pixel of a row from 8-bit RGBA, the format chosen once for the whole row.
template <D3DFORMAT kFormat>
void StoreRow(const std::uint8_t* from, UINT pixels, std::uint8_t* to) {
    // Known at compile time, so StoreImagePixel's switch can fold away inside the loop. Output
    // advances by 4 or 2 bytes, input by 4.
    constexpr UINT kBytes = kFormat == D3DFMT_A8R8G8B8 || kFormat == D3DFMT_X8R8G8B8 ? 4 : 2;
    for (UINT i = 0; i < pixels; ++i, from += 4, to += kBytes) {
        StoreImagePixel(kFormat, from[0], from[1], from[2], from[3], to);
    }
}

// The 32-bit formats as whole words: r and b trade places (the words are little-endian).
template <std::uint32_t kOrAlpha>
void StoreRow32(const std::uint8_t* from, UINT pixels, std::uint8_t* to) {
    UINT i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: whole images pass through here.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOrAlpha));
    for (; i + 4 <= pixels; i += 4) {
        // The unaligned load and store are needed because a clipped source or a caller's locked
        // rows can start at an address that is not a multiple of 16.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t{i} * 4));
        const __m128i swapped =
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                         _mm_and_si128(_mm_srli_epi32(v, 16), low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t{i} * 4),
                         _mm_or_si128(_mm_or_si128(_mm_and_si128(v, keep), swapped), alpha));
    }
#endif
    // Finishes the last 0 to 3 pixels after the vector loop, or does the whole row where SSE2 is
    // absent. The two loops must give the same bytes.
    for (; i < pixels; ++i) {
        std::uint32_t v;
        std::memcpy(&v, from + size_t{i} * 4, 4);
        v = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu) | kOrAlpha;
        std::memcpy(to + size_t{i} * 4, &v, 4);
    }
}

// Picks the row writer once per row. A format outside these five writes nothing, so a colour
// format newly accepted by IsImageFormat needs a case here and in StoreImagePixel.
void StoreRow(D3DFORMAT format, const std::uint8_t* from, UINT pixels, std::uint8_t* to) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return StoreRow32<0>(from, pixels, to);
    case D3DFMT_X8R8G8B8:
        return StoreRow32<0xFF000000u>(from, pixels, to);
    case D3DFMT_R5G6B5:
        return StoreRow<D3DFMT_R5G6B5>(from, pixels, to);
    case D3DFMT_A1R5G5B5:
        return StoreRow<D3DFMT_A1R5G5B5>(from, pixels, to);
    case D3DFMT_X1R5G5B5:
        return StoreRow<D3DFMT_X1R5G5B5>(from, pixels, to);
    default:
        return;
    }
}

} // namespace

// Takes ownership of bytes, which must come from malloc; size is only recorded, not checked
// against the block.
DecodedBytes::DecodedBytes(std::uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

// Both decoders allocate with malloc.
void DecodedBytes::Free::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

bool ProbeImage(const void* bytes, size_t size, D3DXIMAGE_INFO* info, std::string* error) {
    if (bytes == nullptr || size == 0) {
        return Fail(error, "the image file is empty");
    }
    // The decoder takes its lengths as int.
    if (size > static_cast<size_t>(INT_MAX)) {
        return Fail(error, "the image file is larger than 2 GiB");
    }
    const auto* b = static_cast<const stbi_uc*>(bytes);
    int width = 0, height = 0, channels = 0;
    if (IsJpeg(b, size)) {
        JpegHeader header;
        JpegError jpeg;
        if (!ReadJpeg(b, size, &header, nullptr, &jpeg)) {
            return Fail(error, jpeg.reason);
        }
        // A side above INT_MAX would turn negative in the cast. Clamped, it stays positive and is
        // refused by the limits below with a proper reason.
        width = static_cast<int>(std::min<unsigned>(header.width, INT_MAX));
        height = static_cast<int>(std::min<unsigned>(header.height, INT_MAX));
        // JPEG carries no alpha, so it is reported like a three-channel image, grey files
        // included.
        channels = 3;
    } else if (stbi_info_from_memory(b, static_cast<int>(size), &width, &height, &channels) == 0) {
        return Fail(error, Reason());
    }
    // Must come before the casts to UINT, which would turn a negative side into a huge one.
    if (width <= 0 || height <= 0) {
        return Fail(error, "the image has no pixels");
    }
    // Nothing the layer cannot make is decoded or allocated for.
    if (!WithinTextureLimits(static_cast<UINT>(width), static_cast<UINT>(height), error)) {
        return false;
    }
    D3DXIMAGE_INFO result{};
    result.Width = static_cast<UINT>(width);
    result.Height = static_cast<UINT>(height);
    result.Depth = 1;
    result.MipLevels = 1;
    // stb_image counts 1 for grey, 2 for grey with alpha, 3 for RGB and 4 for RGBA, so the even
    // counts have an alpha channel.
    result.Format = channels == 2 || channels == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    result.ResourceType = D3DRTYPE_TEXTURE;
    result.ImageFileFormat = FileFormatOf(b, size);
    if (info != nullptr) {
        *info = result;
    }
    return true;
}

// Both sides and their product count: 8192 x 2048 is exactly 2^24 texels and passes, while 8192 x
// 2049 is refused although each side is allowed. The product is taken in 64 bits so that it cannot
// wrap for large sides.
bool WithinTextureLimits(UINT width, UINT height, std::string* error) {
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        std::uint64_t{width} * height > kMaxTexels) {
        return Fail(error, std::to_string(width) + "x" + std::to_string(height) +
                               " is beyond the texture limits (sides up to " +
                               std::to_string(kMaxTextureSide) + ", " +
                               std::to_string(kMaxTexels) + " texels)");
    }
    return true;
}

// With 0 or D3DX_DEFAULT an image side of 300 gives 512, while an explicit 300 stays 300. The
// limits are not applied here.
UINT TextureSide(UINT asked, UINT imageSide) {
    return asked == 0 || asked == D3DX_DEFAULT ? RoundUpToPow2(imageSide) : asked;
}

bool IsImageFormat(D3DFORMAT format) {
    return IsColorFormat(format);
}

bool DecodeRgba(const void* bytes, size_t size, RgbaImage* out, D3DXIMAGE_INFO* info,
                std::string* error) {
    D3DXIMAGE_INFO probed{};
    if (!ProbeImage(bytes, size, &probed, error)) {
        return false;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* decoded = nullptr;
    const auto* b = static_cast<const stbi_uc*>(bytes);
    if (IsJpeg(b, size)) {
        JpegHeader header;
        JpegError jpeg;
        if (!ReadJpeg(b, size, &header, &decoded, &jpeg)) {
            return Fail(error, jpeg.reason);
        }
        width = static_cast<int>(header.width);
        height = static_cast<int>(header.height);
    } else {
        // The final 4 asks for RGBA whatever the file holds; channels still receives the file's
        // own count and is not used.
        decoded = stbi_load_from_memory(b, static_cast<int>(size), &width, &height, &channels, 4);
        if (decoded == nullptr) {
            return Fail(error, Reason());
        }
    }
    // Takes ownership before the size check, so the early return below frees the block. The byte
    // count rests on the probed size, which that check then confirms.
    DecodedBytes pixels(decoded, size_t{probed.Width} * probed.Height * 4);
    if (static_cast<UINT>(width) != probed.Width || static_cast<UINT>(height) != probed.Height) {
        return Fail(error, "the image's size differs from its header's");
    }
    // Written only after every check has passed, so a failed call leaves the caller's image as it
    // was.
    out->width = probed.Width;
    out->height = probed.Height;
    out->rgba = std::move(pixels);
    if (info != nullptr) {
        *info = probed;
    }
    return true;
}

// Writes 4 bytes for the 32-bit formats and 2 for the 16-bit ones, low byte first, and nothing for
// others. With r, g, b = 255, 128, 8, R5G6B5 packs 31, 32, 1 into 0xFC01; the 5-bit formats pack
// 31, 16, 1 into 0x7E01, or 0xFE01 with the top bit set.
void StoreImagePixel(D3DFORMAT format, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a, std::uint8_t* out) {
    std::uint16_t v = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = format == D3DFMT_X8R8G8B8 ? 0xFF : a;
        return;
    case D3DFMT_R5G6B5:
        v = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        v = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        if (format == D3DFMT_X1R5G5B5 || a >= 128) {
            v |= 0x8000;
        }
        break;
    default:
        return;
    }
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

bool ConvertImageInto(const RgbaImage& image, const RECT* source, D3DFORMAT format, void* bits,
                      INT pitch, UINT width, UINT height, std::string* error) {
    if (!IsImageFormat(format)) {
        return Fail(error, "format " + std::to_string(format) + " is not an image format");
    }
    // The limits come before the pitch check so that width * bpp stays small enough not to wrap.
    if (bits == nullptr || !WithinTextureLimits(width, height, error)) {
        return false;
    }
    const UINT bpp = BytesPerPixel(format);
    if (pitch < 0 || static_cast<UINT>(pitch) < width * bpp) {
        return Fail(error, "the rows are shorter than the width");
    }
    RECT r{0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
    if (source != nullptr) {
        // A rectangle that is empty, reversed or outside the image is refused, never clipped; the
        // row addresses below rely on this.
        if (source->left < 0 || source->top < 0 || source->left >= source->right ||
            source->top >= source->bottom || source->right > r.right ||
            source->bottom > r.bottom) {
            return Fail(error, "the source rectangle leaves the image");
        }
        r = *source;
    }
    // The copied part is the smaller of source and target. A 100 x 50 image into 128 x 64 copies
    // 100 pixels in rows 0 to 49 and pads 28 after them, then pads all 128 in rows 50 to 63.
    const UINT w = std::min(width, static_cast<UINT>(r.right - r.left));
    const UINT h = std::min(height, static_cast<UINT>(r.bottom - r.top));
    for (UINT y = 0; y < height; ++y) {
        // Steps by pitch, not by width, so in a locked rectangle the bytes between rows are left
        // alone.
        std::uint8_t* to = static_cast<std::uint8_t*>(bits) + size_t{y} * static_cast<UINT>(pitch);
        UINT x = 0;
        if (y < h) {
            const std::uint8_t* from =
                image.rgba.data() +
                (size_t{static_cast<UINT>(r.top) + y} * image.width + static_cast<UINT>(r.left)) *
                    4;
            StoreRow(format, from, w, to);
            x = w;
            to += size_t{w} * bpp;
        }
        // Transparent black, the unused bits of an opaque format set as everywhere else.
        std::memset(to, 0, size_t{width - x} * bpp);
        // Has to follow the memset, which would clear these bits again. When the image fills the
        // row, both are given a length of zero.
        FillUnusedAlpha(format, to, width - x);
    }
    return true;
}

bool ConvertImage(const RgbaImage& image, const RECT* source, D3DFORMAT format, UINT width,
                  UINT height, PixelBuffer* out, std::string* error) {
    // Checked before the buffer is allocated. For a wrong format the call below supplies the
    // reason; for a wrong size WithinTextureLimits has just written it, and the null bits make the
    // call return false without replacing it.
    if (!IsImageFormat(format) || !WithinTextureLimits(width, height, error)) {
        return ConvertImageInto(image, source, format, nullptr, 0, width, height, error);
    }
    // Filled aside and moved into out at the end, so a refused source rectangle leaves the
    // caller's buffer unchanged.
    PixelBuffer pixels(width, height, format);
    if (!ConvertImageInto(image, source, format, pixels.Data(), pixels.Pitch(), width, height,
                          error)) {
        return false;
    }
    *out = std::move(pixels);
    return true;
}

} // namespace qzd3d9
