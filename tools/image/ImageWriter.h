#pragma once
// Writes test and sample images from layers described in a few words: flat fills, rectangles,
// checkers and gradients, each drawn over what is there (its pixels replace the ones below,
// alpha included), into PNG, BMP, TGA or JPEG.

#include <cstdint>
#include <string>
#include <vector>

namespace qztools::image {

// 8-bit r, g, b, a.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

struct Layer {
    enum class Kind { Fill, Rect, Checker, HGrad, VGrad };
    Kind kind = Kind::Fill;
    int x = 0, y = 0, w = 0, h = 0; // Rect
    int cell = 1;                   // Checker: the side of a square; (0, 0) is first
    Color first, second;            // Fill and Rect use first; gradients run first to second
};

// "fill:RRGGBBAA", "rect:X,Y,W,H:RRGGBBAA", "checker:CELL:C1:C2", "hgrad:C1:C2" or
// "vgrad:C1:C2". False with a reason for anything else.
bool ParseLayer(const std::string& text, Layer* out, std::string* error);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels; // row 0 at the top
    Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Transparent black, then the layers in order. A gradient's pixel i of n is first + (second -
// first) * i / (n - 1), rounded to nearest, per channel.
Canvas Render(int width, int height, const std::vector<Layer>& layers);

enum class Format { Png, Bmp, Tga, Jpg };
// From the file name's extension, in any letter case.
bool FormatFromName(const std::string& path, Format* out, std::string* error);

struct EncodeOptions {
    // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; grey is the rounded mean of r, g and b.
    int channels = 4;
    int quality = 90; // JPEG, 1 to 100
    bool rle = true;  // TGA
};

// The whole file. False with a reason. JPEG keeps no alpha: 2 and 4 channels are written as 1
// and 3.
bool Encode(const Canvas& canvas, Format format, const EncodeOptions& options, std::string* out,
            std::string* error);

} // namespace qztools::image
