// Writes the seeds of the glyph fuzz target into DIR: every line the sample story shows, and
// its speakers' names, as codes at height 24 in "ＭＳ ゴシック"; the codes that cannot be drawn;
// the heights at the edges of the glyph textures' sizes.
//   qz_write_glyph_seeds STORY.qzs DIR

#include "tools/font/GlyphSheet.h"
#include "tools/scenario/Cp932Text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects character codes from a scenario source and from a fixed table, and writes each set as
// one binary seed. A story line passes through Quoted, the conversion to code page 932 and
// SplitCodes before Seed packs it. Seed puts the height low byte first but each code high byte
// first, so 600 becomes 58 02 and 0x82A0 becomes 82 A0; a zero byte ends the face name. The fixed
// seeds follow the story's and are skipped once anything has failed.
Bytes Seed(int height, std::uint8_t style, const std::string& face,
           const std::vector<unsigned>& codes) {
    Bytes bytes;
    bytes.push_back(static_cast<std::uint8_t>(height & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(height >> 8 & 0xFF));
    bytes.push_back(style);
    for (char c : face) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    bytes.push_back(0);
    for (unsigned code : codes) {
        bytes.push_back(static_cast<std::uint8_t>(code >> 8));
        bytes.push_back(static_cast<std::uint8_t>(code));
    }
    return bytes;
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The quoted strings of one line of scenario source, escapes undone.
std::vector<std::string> Quoted(const std::string& line) {
    // An escaped character is copied without its backslash and cannot end the string. The inner
    // loop stops on the closing quote, which the outer loop then steps over, so it does not open
    // another string.
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '"') {
            continue;
        }
        std::string text;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
            }
            text += line[i];
        }
        strings.push_back(text);
    }
    return strings;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz_write_glyph_seeds STORY.qzs DIR\n");
        return 2;
    }
    std::ifstream story(argv[1]);
    const std::filesystem::path dir = argv[2];
    std::error_code ec;
    // The error code keeps this call from throwing; a folder that could not be made shows up later
    // as a failed Write.
    std::filesystem::create_directories(dir, ec);
    std::string face;
    std::string bad;
    qztools::Utf8ToCp932Exact("ＭＳ ゴシック", face, bad);
    bool ok = static_cast<bool>(story);
    int n = 0;
    std::string line;
    while (ok && std::getline(story, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != "msg") {
            continue;
        }
        std::vector<std::string> strings = Quoted(line);
        // Takes the first and the fourth quoted strings of the line; a line with fewer than four
        // gives at most one seed.
        for (std::size_t s : {std::size_t{0}, std::size_t{3}}) {
            std::string cp932;
            std::vector<unsigned> codes;
            // The order matters: the index is checked before strings[s] is read, and cp932 is
            // filled before it is split. A string that fails here is skipped without counting as
            // an error.
            if (s >= strings.size() || strings[s].empty() ||
                !qztools::Utf8ToCp932Exact(strings[s], cp932, bad) ||
                !qztools::font::SplitCodes(cp932, &codes)) {
                continue;
            }
            // n advances only for strings that reach this point, so the file numbers have no gaps.
            ok = Write(dir / ("story_" + std::to_string(n++)), Seed(24, 0, face, codes));
        }
    }
    struct Fixed {
        const char* name;
        int height;
        std::uint8_t style;
        std::vector<unsigned> codes;
    };
    const Fixed fixed[] = {
        {"full_width_space", 24, 0, {0x8140}},
        {"bad_trail", 24, 0, {0x8120}},
        {"tab", 24, 0, {0x0009}},
        {"half_width_stop", 24, 0, {0x00A1}},
        {"height_1", 1, 0, {0x82A0, 0x0041}},
        {"height_511_bold", 511, 1, {0x88EA}},
        {"height_600_italic", 600, 2, {0x81A1, 0x0041}},
    };
    for (const Fixed& f : fixed) {
        ok = ok && Write(dir / f.name, Seed(f.height, f.style, face, f.codes));
    }
    // n is still 0 when the story opened but gave no usable string, which counts as failure even
    // if the fixed seeds were written.
    if (!ok || n == 0) {
        std::fprintf(stderr,
                     "qz_write_glyph_seeds: the story gave no lines or %s cannot be written\n",
                     argv[2]);
        return 1;
    }
    return 0;
}
