// Mesh file bytes into the engine's mesh reader on the recording fake. Whatever the bytes,
// nothing reads past them, and a mesh that is accepted fits its file and indexes only its own
// vertices.

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZMesh.h"
#include "platform/d3d9/fake/FakeD3D9.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One recording device for every run, released at exit.
struct Recorder {
    Recorder() {
        qzd3d9::fake::Install().recordStates = false;
        if (!qzd3d9::fake::CreateWindowlessDevice(1, 1, &d3d, &device)) {
            std::abort();
        }
    }
    ~Recorder() {
        device->Release();
        d3d->Release();
        qzd3d9::fake::Uninstall();
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

IDirect3DDevice9* Device() {
    static Recorder recorder;
    return recorder.device;
}

void Check(CQZMesh& mesh, std::size_t size) {
    ID3DXMesh* d3dMesh = mesh.GetMesh();
    if (d3dMesh == nullptr) {
        std::abort();
    }
    std::uint64_t vertices = d3dMesh->GetNumVertices();
    std::uint64_t indices = std::uint64_t(d3dMesh->GetNumFaces()) * 3;
    if (kMeshFileHeadSize + vertices * d3dMesh->GetNumBytesPerVertex() + 2 * indices > size) {
        std::abort();
    }
    void* data = nullptr;
    if (FAILED(d3dMesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) {
        std::abort();
    }
    for (std::uint64_t i = 0; i < indices; ++i) {
        std::uint16_t index;
        std::memcpy(&index, static_cast<const std::uint8_t*>(data) + i * 2, 2);
        if (index >= vertices) {
            std::abort();
        }
    }
    d3dMesh->UnlockIndexBuffer();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_pD3DDevice = Device();
    {
        CQZMesh mesh;
        if (SUCCEEDED(mesh.LoadMeshFromMemory(data, size, "fuzz.mesh"))) {
            Check(mesh, size);
        }
    }
    qzd3d9::fake::TakeCalls();
    return 0;
}
