#pragma once
// Parts render-info files from rectangles or a grid of cells, and, for tests, the same with a
// wrong magic, version or count, or cut short.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qztools::parts {

// The drawing rectangle L, T, R, B and the texel rectangle U0, V0, U1, V1.
using Part = std::array<float, 8>;

struct PartsFile {
    std::string magic = "PARSTRENDERINFO_";
    std::uint32_t version = 4;
    // Written as the count when set; else the number of parts.
    bool overrideCount = false;
    std::uint32_t count = 0;
    std::vector<Part> parts;
};

// cols x rows cells of w x h texels, row by row: each drawn at (0, 0, w, h) from the texels
// (c·w, r·h, c·w + w, r·h + h).
std::vector<Part> Grid(std::uint32_t cols, std::uint32_t rows, float width, float height);
// "L,T,R,B:U0,V0,U1,V1"; false for anything else.
bool ParsePart(const std::string& text, Part& part);

std::vector<std::uint8_t> Serialize(const PartsFile& file);

// Reads bytes through the engine's table: the count, then per part its eight stored and four
// normalised values; false with the reader's reason otherwise.
bool Describe(const std::vector<std::uint8_t>& bytes, float textureWidth, float textureHeight,
              bool flipY, std::string& text, std::string& reason);

} // namespace qztools::parts
