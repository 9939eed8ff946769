// qzglyph [--face FACE] [--height N] [--bold] [--italic] -o OUT.png TEXT
// Renders each character of TEXT through the game's glyph rasteriser into a PNG, one cell of
// height x height a character, and prints what the rasteriser gave for each.

#include "platform/gdi/Backend.h"
#include "platform/win32/CodePage.h"
#include "tools/common/ToolArgs.h"
#include "tools/common/ToolFiles.h"
#include "tools/font/GlyphSheet.h"
#include "tools/scenario/Cp932Text.h"

#include <cstdio>
#include <string>

namespace {

constexpr char kTool[] = "qzglyph";
constexpr char kUsage[] =
    "usage: qzglyph [--face FACE] [--height N] [--bold] [--italic] -o OUT.png TEXT";

// Nothing reaches standard output until the PNG has been written, so printed metrics stand for a
// finished file. Each failure returns early with a status and leaves the clean-up to main.
int Run(int argc, char** argv) {
    qztools::ToolArgs args(argc - 1, argv + 1);
    qztools::font::SheetOptions options;
    // Kept in the same form as a --face argument, so that the default and a given name pass
    // through the one conversion below.
    std::string face = "ＭＳ ゴシック";
    std::string output;
    std::string text;
    // A flag rather than a test for empty text: an empty argument counts as the one TEXT, and a
    // second after it is still refused.
    bool haveText = false;
    std::string error;
    while (args.More()) {
        const std::string arg = args.Next();
        std::uint64_t n = 0;
        if (arg == "-o") {
            if (!args.Value(arg, output, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
        } else if (arg == "--face") {
            if (!args.Value(arg, face, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
        } else if (arg == "--height") {
            if (!args.Number(arg, 1, 2048, n, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
            options.height = static_cast<int>(n);
        } else if (arg == "--bold") {
            options.bold = true;
        } else if (arg == "--italic") {
            options.italic = true;
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            // A lone "-" fails the length test and is taken as TEXT instead. A longer text that
            // begins with a dash ends here.
            return qztools::ToolUsage(kTool, "unknown option " + arg, kUsage);
        } else if (haveText) {
            return qztools::ToolUsage(kTool, "one TEXT only", kUsage);
        } else {
            text = arg;
            haveText = true;
        }
    }
    if (output.empty()) {
        return qztools::ToolUsage(kTool, "no output file (-o OUT.png)", kUsage);
    }
    if (!haveText) {
        return qztools::ToolUsage(kTool, "no TEXT", kUsage);
    }
    std::string cp932;
    std::string bad;
    if (!qztools::Utf8ToCp932Exact(text, cp932, bad)) {
        // The conversion fails in two ways, told apart by bad: left empty, the input was not
        // UTF-8; otherwise it names what the code page cannot hold.
        return qztools::ToolFailure(kTool, bad.empty() ? "TEXT is not UTF-8"
                                                       : "TEXT holds " + bad +
                                                             ", which code page 932 lacks");
    }
    // options.face stays empty until this point, so the conversion has to come before RenderSheet,
    // which takes the name in code page 932.
    if (!qztools::Utf8ToCp932Exact(face, options.face, bad)) {
        return qztools::ToolFailure(kTool, "the face name is not code page 932 text");
    }
    qztools::font::GlyphSheet sheet;
    if (!qztools::font::RenderSheet(cp932, options, &sheet, &error)) {
        return qztools::ToolFailure(kTool, error);
    }
    std::string png;
    qztools::image::EncodeOptions encoding;
    // Three channels leave the canvas's alpha out of the PNG.
    encoding.channels = 3;
    if (!qztools::image::Encode(sheet.canvas, qztools::image::Format::Png, encoding, &png,
                                &error)) {
        return qztools::ToolFailure(kTool, error);
    }
    if (!qztools::WriteWholeFile(output, png.data(), png.size())) {
        return qztools::ToolFailure(kTool, output + " cannot be written");
    }
    std::printf("font %s (%s)\n", sheet.source.family.c_str(), sheet.source.file.c_str());
    for (const qztools::font::GlyphMetrics& glyph : sheet.glyphs) {
        std::printf("%s\n", qztools::font::MetricLine(glyph).c_str());
    }
    return 0;
}

} // namespace

// The sink is set before Run so that messages logged while rendering are shown, and they go to
// standard error to stay out of the metrics. Run is a function of its own so that each of its
// early returns still reaches Shutdown, and its sheet is destroyed before that call.
int main(int argc, char** argv) {
    // The layer speaks code page 932; a terminal reads UTF-8.
    qzgdi::SetLogSink([](const std::string& line) {
        std::fprintf(stderr, "%s: %s\n", kTool, qzplatform::Cp932ToUtf8(line).c_str());
    });
    const int status = Run(argc, argv);
    qzgdi::Shutdown();
    return status;
}
