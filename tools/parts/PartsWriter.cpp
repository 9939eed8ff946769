/*
 * Makes tables of parts, eight floats each, from a grid or from text, writes them as file bytes,
 * and lists such bytes as the engine's reader understands them. Grid and ParsePart yield the
 * records that a PartsFile carries into Serialize. Describe does not use that layout itself: it
 * goes through CPartsRenderInfo3, so its listing shows the values the reader holds after loading.
 */
#include "tools/parts/PartsWriter.h"

#include "engine/render/PartsRenderInfo3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qztools::parts {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Reads exactly count numbers. Values are stored as they parse, so a failure can leave the first
// ones changed.
bool ParseFloats(const std::string& text, float* values, int count) {
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        // The last field takes all the remaining text, so a surplus number is caught: in
        // "1,2,3,4,5" read as four, the last field is "4,5" and strtof stops at the comma.
        std::size_t comma = i + 1 < count ? text.find(',', start) : text.size();
        if (comma == std::string::npos) {
            return false;
        }
        std::string field = text.substr(start, comma - start);
        char* end = nullptr;
        float value = field.empty() ? 0.0f : std::strtof(field.c_str(), &end);
        // The empty test comes first because end is still null for an empty field.
        if (field.empty() || *end != '\0' || !std::isfinite(value)) {
            return false;
        }
        values[i] = value;
        start = comma + 1;
    }
    return true;
}

} // namespace

// Goes row by row, so the part at column c of row r has index r * cols + c. The first four floats
// are the same for each part; the last four are its cell. With two columns of 32 x 16 cells, part
// 3 has the cell 32, 16, 64, 32.
std::vector<Part> Grid(std::uint32_t cols, std::uint32_t rows, float width, float height) {
    std::vector<Part> parts;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            float u = static_cast<float>(c) * width;
            float v = static_cast<float>(r) * height;
            parts.push_back({0.0f, 0.0f, width, height, u, v, u + width, v + height});
        }
    }
    return parts;
}

bool ParsePart(const std::string& text, Part& part) {
    std::size_t colon = text.find(':');
    return colon != std::string::npos && ParseFloats(text.substr(0, colon), part.data(), 4) &&
           ParseFloats(text.substr(colon + 1), part.data() + 4, 4);
}

std::vector<std::uint8_t> Serialize(const PartsFile& file) {
    std::vector<std::uint8_t> out(16, 0);
    std::memcpy(out.data(), file.magic.data(), file.magic.size() < 16 ? file.magic.size() : 16);
    PutU32(out, file.version);
    // With overrideCount set the header takes file.count, which may differ from the number of
    // parts written below.
    PutU32(out, file.overrideCount ? file.count : static_cast<std::uint32_t>(file.parts.size()));
    for (const Part& part : file.parts) {
        for (float value : part) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            PutU32(out, bits);
        }
    }
    return out;
}

// The texture size and flipY go to the reader together with the bytes, so the listing belongs to
// those settings. %g prints six significant digits, so close values can look equal.
bool Describe(const std::vector<std::uint8_t>& bytes, float textureWidth, float textureHeight,
              bool flipY, std::string& text, std::string& reason) {
    CPartsRenderInfo3 table;
    const char* why = "";
    if (table.LoadFromMemory(bytes.data(), bytes.size(), textureWidth, textureHeight,
                             flipY ? 1 : 0, "", &why) == 0) {
        reason = why;
        return false;
    }
    char line[512];
    std::snprintf(line, sizeof line, "parts %zu\n", table.GetCount());
    text = line;
    for (std::size_t i = 0; i < table.GetCount(); ++i) {
        const CPartsInfo3* p = table.Get(i);
        std::snprintf(line, sizeof line, "%zu: %g %g %g %g : %g %g %g %g : %g %g %g %g\n", i,
                      p->p0, p->p1, p->p2, p->p3, p->tu0, p->tv0, p->tu1, p->tv1, p->u0, p->v0,
                      p->u1, p->v1);
        text += line;
    }
    return true;
}

} // namespace qztools::parts
