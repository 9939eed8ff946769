#pragma once
// Mesh files from short descriptions: rows of quads and single rectangles, and, for tests,
// the same with header fields overridden, indices changed or the file cut.

#include <cstdint>
#include <string>
#include <vector>

namespace qztools::mesh {

struct MeshFile {
    // The header as it will be written; the counts need not match the data.
    std::string magic = "VORNACK_MESHFILE";
    std::uint32_t infoSize = 12;
    std::uint32_t reserved = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t fvf = 0;
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
};

// count quads of FVF XYZ: quad k has the corners (0,0,stride·k), (1,0,stride·k),
// (0,1,stride·k), (1,1,stride·k) and the indices 4k + {0, 1, 2, 2, 1, 3}.
MeshFile Quads(std::uint32_t count, float stride);
// One rectangle (0,0,0), (w,0,0), (0,h,0), (w,h,0); with uv, TEX1 from (0,0) to (1,1).
MeshFile Rect(float width, float height, bool uv);

// The file's bytes: magic (16 bytes, cut or padded with 0), header, vertices, indices.
std::vector<std::uint8_t> Serialize(const MeshFile& mesh);

// Reads bytes through the engine's mesh reader on the recording fake: the vertex count, face
// count, FVF and vertex size, one a line; false with the reader's reason otherwise.
bool Describe(const std::vector<std::uint8_t>& bytes, std::string& text, std::string& reason);

} // namespace qztools::mesh
