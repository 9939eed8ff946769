// qzimage -o OUT --size WxH [--channels 1-4] [--quality Q] [--no-rle] [--cut N] LAYER...
// Writes a PNG, BMP, TGA or JPEG image (by OUT's extension) of the layers, drawn in order.

#include "tools/common/ToolArgs.h"
#include "tools/common/ToolFiles.h"
#include "tools/image/ImageWriter.h"

#include <string>
#include <vector>

namespace {

constexpr char kTool[] = "qzimage";

// "640x480" splits at the first x into 640 and 480. Both sides must be 1 to 65535, and the outputs
// are set only when both parse, so a width of 0 can later mean that no size was given.
bool ParseSize(const std::string& text, int* w, int* h) {
    std::string::size_type x = text.find('x');
    std::uint64_t a = 0, b = 0;
    if (x == std::string::npos || !qztools::ParseNumber(text.substr(0, x), 1, 65535, a) ||
        !qztools::ParseNumber(text.substr(x + 1), 1, 65535, b)) {
        return false;
    }
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

} // namespace

// Reads all arguments before drawing, so options may stand before, between or after the layers;
// only the layers' own order matters. The output is written last, after encoding has succeeded, so
// an earlier failure does not touch the file.
int main(int argc, char** argv) {
    using namespace qztools::image;
    qztools::ToolArgs args(argc - 1, argv + 1);
    std::string output;
    int width = 0, height = 0;
    EncodeOptions options;
    // Separate from the number because --cut 0 is a valid request: it writes an empty file.
    bool cut = false;
    std::uint64_t cutBytes = 0;
    std::vector<Layer> layers;
    std::string error;
    while (args.More()) {
        std::string arg = args.Next();
        std::string value;
        std::uint64_t n = 0;
        if (arg == "-o") {
            if (!args.Value(arg, output, error)) {
                return qztools::ToolFailure(kTool, error);
            }
        } else if (arg == "--size") {
            if (!args.Value(arg, value, error) || !ParseSize(value, &width, &height)) {
                return qztools::ToolFailure(kTool, "--size needs WIDTHxHEIGHT, 1 to 65535 each");
            }
        } else if (arg == "--channels") {
            if (!args.Number(arg, 1, 4, n, error)) {
                return qztools::ToolFailure(kTool, error);
            }
            options.channels = static_cast<int>(n);
        } else if (arg == "--quality") {
            if (!args.Number(arg, 1, 100, n, error)) {
                return qztools::ToolFailure(kTool, error);
            }
            options.quality = static_cast<int>(n);
        } else if (arg == "--no-rle") {
            options.rle = false;
        } else if (arg == "--cut") {
            if (!args.Number(arg, 0, 0x7FFFFFFF, cutBytes, error)) {
                return qztools::ToolFailure(kTool, error);
            }
            cut = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Only two dashes mark an option here. A word such as "-x" goes on to ParseLayer,
            // which refuses it as no layer.
            return qztools::ToolFailure(kTool, "unknown option " + arg);
        } else {
            Layer layer;
            if (!ParseLayer(arg, &layer, &error)) {
                return qztools::ToolFailure(kTool, error);
            }
            layers.push_back(layer);
        }
    }
    if (output.empty()) {
        return qztools::ToolFailure(kTool, "no output file (-o OUT)");
    }
    // Layers, unlike the size, may be left out: the image is then transparent black throughout.
    if (width == 0) {
        return qztools::ToolFailure(kTool, "no size (--size WxH)");
    }
    // Settled before rendering, so a wrong extension is reported without drawing a large image
    // first.
    Format format;
    if (!FormatFromName(output, &format, &error)) {
        return qztools::ToolFailure(kTool, error);
    }
    std::string bytes;
    if (!Encode(Render(width, height, layers), format, options, &bytes, &error)) {
        return qztools::ToolFailure(kTool, error);
    }
    // Cuts but never lengthens, as resize would pad the file with zeros. For a file of 100 bytes,
    // --cut 40 keeps the first 40 and --cut 200 keeps all 100.
    if (cut && cutBytes < bytes.size()) {
        bytes.resize(static_cast<size_t>(cutBytes));
    }
    if (!qztools::WriteWholeFile(output, bytes.data(), bytes.size())) {
        return qztools::ToolFailure(kTool, output + " cannot be written");
    }
    return 0;
}
