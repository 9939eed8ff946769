/*
 * Turns short layer texts into Layer records and paints them onto a canvas of pixels. ParseLayer
 * picks the kind by its first field and the number of fields, and fills a local record that
 * reaches the caller only when every field has parsed. Render then visits the whole canvas once
 * per layer, so the order of the list decides what stays visible. Gradients are worked out in
 * whole numbers, from the pixel's place and the canvas size. Choosing a file format from a name is
 * separate from both.
 */
#include "tools/image/ImageWriter.h"

#include "tools/common/ToolArgs.h"

#include <algorithm>
#include <cctype>

namespace qztools::image {

namespace {

// Returns false so that a caller can report and leave in one statement. A null error drops the
// reason.
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// All eight characters are checked first, because std::stoul would accept a sign or leading space
// and throw on text without digits. "FF800040" gives r 255, g 128, b 0, a 64.
bool ParseColor(const std::string& text, Color* out) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    auto channel = [&](int i) {
        return static_cast<std::uint8_t>(std::stoul(text.substr(static_cast<size_t>(i) * 2, 2),
                                                    nullptr, 16));
    };
    *out = Color{channel(0), channel(1), channel(2), channel(3)};
    return true;
}

// min must not be negative, since it is converted to unsigned. The upper limit of 1000000 keeps
// the result within int, and *out is untouched on failure.
bool ParseInt(const std::string& text, int min, int* out) {
    std::uint64_t value = 0;
    if (!ParseNumber(text, static_cast<std::uint64_t>(min), 1000000, value)) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// Rounds halves away from zero. A negative difference is negated, divided and negated back, so
// falling ramps round like rising ones. With n = 3 and i = 1, 0 to 255 gives (255 + 1) / 2 = 128,
// and 255 to 0 gives 255 - 128 = 127. i must lie in 0 to n - 1 for the result to stay between a
// and b.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int i, int n) {
    // A gradient one pixel long has no span, and n - 1 would be a division by zero.
    if (n <= 1) {
        return a;
    }
    int d = (static_cast<int>(b) - static_cast<int>(a)) * i;
    int step = d >= 0 ? (d + (n - 1) / 2) / (n - 1) : -((-d + (n - 1) / 2) / (n - 1));
    return static_cast<std::uint8_t>(a + step);
}

Color Blend(const Color& a, const Color& b, int i, int n) {
    return Color{Mix(a.r, b.r, i, n), Mix(a.g, b.g, i, n), Mix(a.b, b.b, i, n),
                 Mix(a.a, b.a, i, n)};
}

} // namespace

bool ParseLayer(const std::string& text, Layer* out, std::string* error) {
    std::vector<std::string> parts = SplitFields(text, ':');
    const std::string kind = parts.empty() ? std::string() : parts[0];
    Layer layer;
    auto badColor = [&](const std::string& c) {
        return Fail(error, "\"" + c + "\" in \"" + text + "\" is no RRGGBBAA colour");
    };
    if (kind == "fill" && parts.size() == 2) {
        layer.kind = Layer::Kind::Fill;
        if (!ParseColor(parts[1], &layer.first)) {
            return badColor(parts[1]);
        }
    } else if (kind == "rect" && parts.size() == 3) {
        layer.kind = Layer::Kind::Rect;
        std::vector<std::string> r = SplitFields(parts[1], ',');
        // Zero is accepted in all four fields; a rectangle with no width or height parses and
        // paints nothing.
        if (r.size() != 4 || !ParseInt(r[0], 0, &layer.x) || !ParseInt(r[1], 0, &layer.y) ||
            !ParseInt(r[2], 0, &layer.w) || !ParseInt(r[3], 0, &layer.h)) {
            return Fail(error, "\"" + text + "\" needs rect:X,Y,W,H:RRGGBBAA");
        }
        if (!ParseColor(parts[2], &layer.first)) {
            return badColor(parts[2]);
        }
    } else if (kind == "checker" && parts.size() == 4) {
        layer.kind = Layer::Kind::Checker;
        // Render divides by the cell size, so 0 has to be refused here.
        if (!ParseInt(parts[1], 1, &layer.cell)) {
            return Fail(error, "\"" + text + "\" needs a cell of 1 or more");
        }
        if (!ParseColor(parts[2], &layer.first)) {
            return badColor(parts[2]);
        }
        if (!ParseColor(parts[3], &layer.second)) {
            return badColor(parts[3]);
        }
    } else if ((kind == "hgrad" || kind == "vgrad") && parts.size() == 3) {
        layer.kind = kind == "hgrad" ? Layer::Kind::HGrad : Layer::Kind::VGrad;
        if (!ParseColor(parts[1], &layer.first)) {
            return badColor(parts[1]);
        }
        if (!ParseColor(parts[2], &layer.second)) {
            return badColor(parts[2]);
        }
    } else {
        // A known kind with the wrong number of fields also ends here, such as a fill with two
        // colours.
        return Fail(error, "\"" + text +
                               "\" is no layer (fill:C, rect:X,Y,W,H:C, checker:CELL:C1:C2, "
                               "hgrad:C1:C2, vgrad:C1:C2)");
    }
    *out = layer;
    return true;
}

Canvas Render(int width, int height, const std::vector<Layer>& layers) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    // The cast makes the product a size_t; 65535 x 65535 would not fit in int.
    canvas.pixels.assign(static_cast<size_t>(width) * height, Color{});
    for (const Layer& layer : layers) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Color& p = canvas.pixels[static_cast<size_t>(y) * width + x];
                switch (layer.kind) {
                case Layer::Kind::Fill:
                    p = layer.first;
                    break;
                case Layer::Kind::Rect:
                    // The far edge is excluded: x = 10 with w = 3 covers columns 10 to 12. Parts
                    // of a rectangle beyond the canvas are never visited, so they need no
                    // clipping.
                    if (x >= layer.x && x - layer.x < layer.w && y >= layer.y &&
                        y - layer.y < layer.h) {
                        p = layer.first;
                    }
                    break;
                case Layer::Kind::Checker:
                    // With a cell of 8, pixel (8, 0) gives 1 + 0, odd, so second; (8, 8) gives 1 +
                    // 1, even, so first again.
                    p = ((x / layer.cell + y / layer.cell) % 2) == 0 ? layer.first : layer.second;
                    break;
                case Layer::Kind::HGrad:
                    p = Blend(layer.first, layer.second, x, width);
                    break;
                case Layer::Kind::VGrad:
                    p = Blend(layer.first, layer.second, y, height);
                    break;
                }
            }
        }
    }
    return canvas;
}

// Only the text after the last dot counts. A name without a dot gives an empty extension and is
// refused.
bool FormatFromName(const std::string& path, Format* out, std::string* error) {
    std::string::size_type dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") {
        *out = Format::Png;
    } else if (ext == "bmp") {
        *out = Format::Bmp;
    } else if (ext == "tga") {
        *out = Format::Tga;
    } else if (ext == "jpg" || ext == "jpeg") {
        *out = Format::Jpg;
    } else {
        return Fail(error, "\"" + path + "\" does not end in .png, .bmp, .tga or .jpg");
    }
    return true;
}

} // namespace qztools::image
