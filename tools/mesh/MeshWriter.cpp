/*
 * Builds meshes of quads in memory, lays them out as file bytes, and reads such bytes back through
 * the engine's reader. The builders fill vertices and indices and set matching counts; Serialize
 * writes the header fields as they stand, so a caller can change them in between to get a file
 * whose header and data disagree. Describe works on a temporary device that it puts in the global
 * g_pD3DDevice and takes out again, so other code must not use that global meanwhile.
 */
#include "tools/mesh/MeshWriter.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZMesh.h"
#include "platform/d3d9/fake/FakeD3D9.h"

#include <cstdio>
#include <cstring>

namespace qztools::mesh {

namespace {

// Copies the float's bits and writes them low byte first whatever the host's byte order: 1.0f,
// 0x3F800000, becomes 00 00 80 3F.
void PutFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The two triangles, 0 1 2 and 2 1 3, share the edge between corners 1 and 2. Quad 2 gives 8, 9,
// 10, 10, 9, 11. k must not exceed 16383, whose last index is 65535; beyond that the cast wraps.
void AddQuadIndices(MeshFile& mesh, std::uint32_t k) {
    for (std::uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) {
        mesh.indices.push_back(static_cast<std::uint16_t>(4 * k + corner));
    }
}

constexpr std::uint32_t kFvfXyz = 0x002;
constexpr std::uint32_t kFvfTex1 = 0x100;

} // namespace

MeshFile Quads(std::uint32_t count, float stride) {
    MeshFile mesh;
    mesh.fvf = kFvfXyz;
    for (std::uint32_t k = 0; k < count; ++k) {
        float z = stride * static_cast<float>(k);
        // The corner order is the one AddQuadIndices counts on; changing it here would change the
        // triangles.
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
            PutFloat(mesh.vertices, x);
            PutFloat(mesh.vertices, y);
            PutFloat(mesh.vertices, z);
        }
        AddQuadIndices(mesh, k);
    }
    mesh.vertexCount = 4 * count;
    mesh.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    return mesh;
}

MeshFile Rect(float width, float height, bool uv) {
    MeshFile mesh;
    // Must agree with what the loop writes: 12 bytes a vertex for the position, 20 with texture
    // coordinates.
    mesh.fvf = uv ? kFvfXyz | kFvfTex1 : kFvfXyz;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
        PutFloat(mesh.vertices, x * width);
        PutFloat(mesh.vertices, y * height);
        PutFloat(mesh.vertices, 0.0f);
        if (uv) {
            PutFloat(mesh.vertices, x);
            PutFloat(mesh.vertices, y);
        }
    }
    AddQuadIndices(mesh, 0);
    mesh.vertexCount = 4;
    mesh.indexCount = 6;
    return mesh;
}

std::vector<std::uint8_t> Serialize(const MeshFile& mesh) {
    std::vector<std::uint8_t> out(16, 0);
    std::memcpy(out.data(), mesh.magic.data(), mesh.magic.size() < 16 ? mesh.magic.size() : 16);
    // The order of this list is the order in the file. With the magic it makes 36 bytes, so
    // Quads(1, s) comes to 36 + 48 of vertices + 12 of indices = 96.
    for (std::uint32_t value :
         {mesh.infoSize, mesh.reserved, mesh.vertexCount, mesh.indexCount, mesh.fvf}) {
        PutU32(out, value);
    }
    out.insert(out.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (std::uint16_t index : mesh.indices) {
        out.push_back(static_cast<std::uint8_t>(index));
        out.push_back(static_cast<std::uint8_t>(index >> 8));
    }
    return out;
}

// The set-up is undone in reverse order on the way out. text is set only on success and reason
// only on failure.
bool Describe(const std::vector<std::uint8_t>& bytes, std::string& text, std::string& reason) {
    qzd3d9::fake::Install().recordStates = false;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    if (!qzd3d9::fake::CreateWindowlessDevice(1, 1, &d3d, &device)) {
        qzd3d9::fake::Uninstall();
        reason = "the recording device could not be made";
        return false;
    }
    IDirect3DDevice9* previous = g_pD3DDevice;
    g_pD3DDevice = device;
    bool accepted;
    {
        // The inner block ends the mesh's life while the device still exists and is still the
        // global one.
        CQZMesh mesh;
        const char* why = "";
        accepted = SUCCEEDED(mesh.LoadMeshFromMemory(bytes.data(), bytes.size(), "", &why));
        if (accepted) {
            ID3DXMesh* d3dMesh = mesh.GetMesh();
            char line[160];
            std::snprintf(line, sizeof line,
                          "vertices %u\nfaces %u\nfvf 0x%X\nvertex size %u\n",
                          static_cast<unsigned>(d3dMesh->GetNumVertices()),
                          static_cast<unsigned>(d3dMesh->GetNumFaces()),
                          static_cast<unsigned>(d3dMesh->GetFVF()),
                          static_cast<unsigned>(d3dMesh->GetNumBytesPerVertex()));
            text = line;
        } else {
            reason = why;
        }
    }
    g_pD3DDevice = previous;
    device->Release();
    d3d->Release();
    qzd3d9::fake::Uninstall();
    return accepted;
}

} // namespace qztools::mesh
