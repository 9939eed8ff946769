// qzmesh quads -o OUT --count N [--stride S]
// qzmesh rect -o OUT --size WxH [--uv]
// qzmesh dump FILE
// Writes the program's mesh files, or reads one back through the engine's reader.

#include "tools/common/ToolArgs.h"
#include "tools/common/ToolFiles.h"
#include "tools/mesh/MeshWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kTool[] = "qzmesh";
const char kUsage[] = "usage: qzmesh quads -o OUT --count N [--stride S]\n"
                      "       qzmesh rect -o OUT --size WxH [--uv]\n"
                      "       qzmesh dump FILE\n";

// The whole text must be a number: strtof has to stop at the terminator. "1e99" overflows to
// infinity and is refused, as is "nan". value changes only on success.
bool ParseFloat(const std::string& text, float& value) {
    // For empty text strtof stops at once at the terminator, which would pass the check below as
    // 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    float parsed = std::strtof(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// "WxH" with two finite numbers.
bool ParseSize(const std::string& text, float& width, float& height) {
    // Splits at the first x, so "2x0.5" is 2 by 0.5, and "0x10" is 0 by 10, not a hexadecimal
    // number. Zero and negative sizes pass. width may already be set when the height fails.
    std::size_t x = text.find('x');
    return x != std::string::npos && ParseFloat(text.substr(0, x), width) &&
           ParseFloat(text.substr(x + 1), height);
}

// Takes exactly one argument, checked at both ends before the file is opened. Describe is handed
// over as the function that turns the file's bytes into text or a reason.
int Dump(qztools::ToolArgs& args) {
    if (!args.More()) {
        return qztools::ToolUsage(kTool, "dump needs a file", kUsage);
    }
    std::string path = args.Next();
    if (args.More()) {
        return qztools::ToolUsage(kTool, "dump takes one file", kUsage);
    }
    return qztools::DumpFile(kTool, path, &qztools::mesh::Describe);
}

} // namespace

// The command comes first because it decides which options the loop accepts. dump leaves for its
// own function; quads and rect share the loop, the checks and the writing at the end.
int main(int argc, char** argv) {
    qztools::ToolArgs args(argc - 1, argv + 1);
    if (!args.More()) {
        return qztools::ToolUsage(kTool, "a command is needed", kUsage);
    }
    std::string command = args.Next();
    if (command == "dump") {
        return Dump(args);
    }
    // Refused before the options are read, so everything below can treat a command that is not
    // quads as rect.
    if (command != "quads" && command != "rect") {
        return qztools::ToolUsage(kTool, "unknown command \"" + command + "\"", kUsage);
    }
    std::string output;
    std::uint64_t count = 0;
    bool haveCount = false;
    float stride = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Needed because 0 is an accepted width and so cannot mean that --size is absent.
    bool haveSize = false;
    bool uv = false;
    std::string error;
    while (args.More()) {
        std::string word = args.Next();
        std::string value;
        if (word == "-o") {
            if (!args.Value(word, output, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
        } else if (word == "--count" && command == "quads") {
            // 16-bit indices reach 16,384 quads.
            if (!args.Number(word, 1, 16384, count, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
            haveCount = true;
        } else if (word == "--stride" && command == "quads") {
            // A missing value and a bad number give the same message. Negative strides are
            // accepted, and 0 puts all the quads in one plane.
            if (!args.Value(word, value, error) || !ParseFloat(value, stride)) {
                return qztools::ToolUsage(kTool, "--stride needs a number", kUsage);
            }
        } else if (word == "--size" && command == "rect") {
            if (!args.Value(word, value, error) || !ParseSize(value, width, height)) {
                return qztools::ToolUsage(kTool, "--size needs WxH", kUsage);
            }
            haveSize = true;
        } else if (word == "--uv" && command == "rect") {
            uv = true;
        } else {
            // An option of the other command also ends here, such as --uv after quads, since each
            // branch above tests the command too.
            return qztools::ToolUsage(kTool, "unknown argument \"" + word + "\"", kUsage);
        }
    }
    if (output.empty()) {
        return qztools::ToolUsage(kTool, "-o OUT is needed", kUsage);
    }
    // Only the count is required; the stride keeps its default of 1.
    if (command == "quads" && !haveCount) {
        return qztools::ToolUsage(kTool, "quads needs --count", kUsage);
    }
    if (command == "rect" && !haveSize) {
        return qztools::ToolUsage(kTool, "rect needs --size", kUsage);
    }
    // count is at most 16384 here, so the cast loses nothing, and the last index is 4 * 16383 + 3
    // = 65535, the highest that 16 bits hold.
    qztools::mesh::MeshFile mesh = command == "quads"
                                       ? qztools::mesh::Quads(static_cast<std::uint32_t>(count),
                                                              stride)
                                       : qztools::mesh::Rect(width, height, uv);
    if (!qztools::WriteWholeFile(output, qztools::mesh::Serialize(mesh))) {
        return qztools::ToolFailure(kTool, output + ": cannot be written");
    }
    return 0;
}
