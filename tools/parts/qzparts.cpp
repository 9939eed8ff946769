// qzparts -o OUT [--grid COLSxROWS --cell WxH] [--cut N] [PART...]
// qzparts dump FILE [--size WxH] [--flip]
// Writes a parts render-info file, or reads one back through the engine's table.

#include "tools/common/ToolArgs.h"
#include "tools/common/ToolFiles.h"
#include "tools/parts/PartsWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kTool[] = "qzparts";
const char kUsage[] = "usage: qzparts -o OUT [--grid COLSxROWS --cell WxH] [--cut N] "
                      "[L,T,R,B:U0,V0,U1,V1...]\n"
                      "       qzparts dump FILE [--size WxH] [--flip]\n";

// "AxB" with two finite positive numbers.
bool ParsePair(const std::string& text, float& a, float& b) {
    // The split is at the first x: "64x32" gives 64 and 32, while "0x40x2" is refused because
    // "40x2" is not wholly a number.
    std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    std::string first = text.substr(0, x);
    std::string second = text.substr(x + 1);
    char* end1 = nullptr;
    char* end2 = nullptr;
    // Both results are written even when the pair is then refused, so a caller must not use them
    // after false.
    a = std::strtof(first.c_str(), &end1);
    b = std::strtof(second.c_str(), &end2);
    // Each end pointer must stand on the closing 0 byte, which rules out trailing text as in
    // "32pt". An empty half would pass that test, hence its own check. strtof also accepts "inf"
    // and "nan", which isfinite turns away.
    return !first.empty() && !second.empty() && *end1 == '\0' && *end2 == '\0' &&
           std::isfinite(a) && std::isfinite(b) && a > 0.0f && b > 0.0f;
}

// Expects the word dump to be consumed already. Options and the file name may come in any order,
// and without --size the texture counts as 1 x 1.
int Dump(qztools::ToolArgs& args) {
    std::string path;
    float width = 1.0f;
    float height = 1.0f;
    bool flip = false;
    std::string error;
    while (args.More()) {
        std::string word = args.Next();
        std::string value;
        if (word == "--size") {
            if (!args.Value(word, value, error) || !ParsePair(value, width, height)) {
                return qztools::ToolUsage(kTool, "--size needs WxH", kUsage);
            }
        } else if (word == "--flip") {
            flip = true;
        } else if (path.empty() && word.rfind("--", 0) != 0) {
            // Taken only while no path is set, so a second file name ends in the unknown argument
            // message, as a misspelt option does.
            path = word;
        } else {
            return qztools::ToolUsage(kTool, "unknown argument \"" + word + "\"", kUsage);
        }
    }
    if (path.empty()) {
        return qztools::ToolUsage(kTool, "dump needs a file", kUsage);
    }
    // The lambda refers to the locals above, so it must not be kept beyond this call.
    return qztools::DumpFile(kTool, path, [&](const auto& bytes, auto& text, auto& reason) {
        return qztools::parts::Describe(bytes, width, height, flip, text, reason);
    });
}

} // namespace

int main(int argc, char** argv) {
    qztools::ToolArgs args(argc - 1, argv + 1);
    if (!args.More()) {
        return qztools::ToolUsage(kTool, "arguments are needed", kUsage);
    }
    // Only the first word selects dump. Later on the same word is tried as a part and refused.
    if (std::string(argv[1]) == "dump") {
        args.Next();
        return Dump(args);
    }
    std::string output;
    qztools::parts::PartsFile file;
    // Kept apart from the grid so that the order of the arguments does not change the order in the
    // file.
    std::vector<qztools::parts::Part> listed;
    float cols = 0.0f;
    float rows = 0.0f;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    bool grid = false;
    bool cell = false;
    bool cut = false;
    std::uint64_t cutBytes = 0;
    std::string error;
    while (args.More()) {
        std::string word = args.Next();
        std::string value;
        if (word == "-o") {
            if (!args.Value(word, output, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
        } else if (word == "--grid") {
            // ParsePair has to succeed before the other tests mean anything. Whole positive
            // numbers with a product of at most 65536 also fit the 32-bit casts below: 256x256
            // passes, 257x256 is 65792 and is refused.
            if (!args.Value(word, value, error) || !ParsePair(value, cols, rows) ||
                cols != std::floor(cols) || rows != std::floor(rows) || cols * rows > 65536) {
                return qztools::ToolUsage(kTool, "--grid needs COLSxROWS", kUsage);
            }
            grid = true;
        } else if (word == "--cell") {
            if (!args.Value(word, value, error) || !ParsePair(value, cellWidth, cellHeight)) {
                return qztools::ToolUsage(kTool, "--cell needs WxH", kUsage);
            }
            cell = true;
        } else if (word == "--cut") {
            if (!args.Number(word, 0, 0x7FFFFFFF, cutBytes, error)) {
                return qztools::ToolUsage(kTool, error, kUsage);
            }
            // A flag of its own, because 0 is a valid length: --cut 0 writes an empty file.
            cut = true;
        } else {
            qztools::parts::Part part;
            if (!qztools::parts::ParsePart(word, part)) {
                return qztools::ToolUsage(kTool, "\"" + word + "\" is not L,T,R,B:U0,V0,U1,V1",
                                          kUsage);
            }
            listed.push_back(part);
        }
    }
    if (output.empty()) {
        return qztools::ToolUsage(kTool, "-o OUT is needed", kUsage);
    }
    // True when just one of the two was given. With neither, the file holds only the listed parts,
    // possibly none.
    if (grid != cell) {
        return qztools::ToolUsage(kTool, "--grid and --cell go together", kUsage);
    }
    if (grid) {
        file.parts = qztools::parts::Grid(static_cast<std::uint32_t>(cols),
                                          static_cast<std::uint32_t>(rows), cellWidth, cellHeight);
    }
    // Listed parts follow the grid cells: after a 2x2 grid the first listed part has index 4.
    file.parts.insert(file.parts.end(), listed.begin(), listed.end());
    std::vector<std::uint8_t> bytes = qztools::parts::Serialize(file);
    // Cutting comes after serialising, so the bytes that stay, a stored count among them, still
    // describe the whole file. The size test matters because resize would pad a shorter file with
    // zeros.
    if (cut && cutBytes < bytes.size()) {
        bytes.resize(static_cast<std::size_t>(cutBytes));
    }
    if (!qztools::WriteWholeFile(output, bytes)) {
        return qztools::ToolFailure(kTool, output + ": cannot be written");
    }
    return 0;
}
