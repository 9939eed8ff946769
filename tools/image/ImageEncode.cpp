// The one translation unit that holds the image encoder.

#include "tools/image/ImageWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qztools::image {

namespace {

// The encoder hands over the file in pieces, in order, with the pointer it was given as context.
// Here that is the std::string being filled, so each piece goes on its end.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

} // namespace

// The canvas must hold width * height pixels: the encoder reads that many from a buffer sized by
// the pixel list alone. error must not be null, and *out changes only on success.
bool Encode(const Canvas& canvas, Format format, const EncodeOptions& options, std::string* out,
            std::string* error) {
    int channels = options.channels;
    if (channels < 1 || channels > 4) {
        *error = "channels must be 1 to 4";
        return false;
    }
    // Done before the buffer is filled, so that the bytes per pixel agree with the count passed to
    // the encoder.
    if (format == Format::Jpg && (channels == 2 || channels == 4)) {
        --channels;
    }
    if (canvas.width <= 0 || canvas.height <= 0) {
        *error = "the image has no pixels";
        return false;
    }
    std::vector<unsigned char> data;
    data.reserve(canvas.pixels.size() * static_cast<size_t>(channels));
    for (const Color& c : canvas.pixels) {
        if (channels <= 2) {
            // Adding 1 before dividing rounds to nearest: a sum of 2 gives 1, a sum of 1 gives 0,
            // and the largest, 765, gives 255.
            data.push_back(static_cast<unsigned char>((c.r + c.g + c.b + 1) / 3));
        } else {
            data.push_back(c.r);
            data.push_back(c.g);
            data.push_back(c.b);
        }
        if (channels == 2 || channels == 4) {
            data.push_back(c.a);
        }
    }
    std::string bytes;
    // Starts as failure, so a format value outside the four cases ends in the error below.
    int ok = 0;
    const int w = canvas.width, h = canvas.height;
    switch (format) {
    case Format::Png:
        // The last argument is the bytes from one row to the next; rows are packed without
        // padding.
        ok = stbi_write_png_to_func(&Append, &bytes, w, h, channels, data.data(), w * channels);
        break;
    case Format::Bmp:
        ok = stbi_write_bmp_to_func(&Append, &bytes, w, h, channels, data.data());
        break;
    case Format::Tga:
        // This setting is a variable of the encoder that outlasts the call, so it is set for each
        // TGA.
        stbi_write_tga_with_rle = options.rle ? 1 : 0;
        ok = stbi_write_tga_to_func(&Append, &bytes, w, h, channels, data.data());
        break;
    case Format::Jpg:
        ok = stbi_write_jpg_to_func(&Append, &bytes, w, h, channels, data.data(),
                                    options.quality);
        break;
    }
    if (ok == 0) {
        *error = "the image could not be encoded";
        return false;
    }
    *out = std::move(bytes);
    return true;
}

} // namespace qztools::image
