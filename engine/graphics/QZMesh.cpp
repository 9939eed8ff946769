/*
 * Fills D3DX meshes from mesh files, .x files, other meshes or bare sizes, draws them, and carries
 * dynamic ones across a lost device. Loading checks the bytes completely, then creates a managed
 * mesh and copies vertices and indices in; saving writes the same layout back. One pointer holds
 * the live mesh, and a second holds a managed copy between the lost and reset events. Drawing
 * needs Bind first, since the draw calls use whatever buffers the device has set. The free
 * functions at the end register meshes with the handle manager and hook them to the device events.
 */
#include "engine/graphics/QZMesh.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/BinaryStream.h"
#include "engine/file/QZFile.h"
#include "engine/file/QZFileCtrlEX.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "platform/d3d9/D3DX.h"

#include <cstring>
#include <memory>

namespace {

// Taking the pointer by reference lets it be nulled here, so a second release of the same member
// does nothing.
template <class T>
void SafeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Reads byte by byte in little-endian order, so the address needs no alignment. The caller must
// have checked that 4 bytes are there.
std::uint32_t ReadU32(const unsigned char* bytes) {
    QZLib::binary_istream in(bytes, 4);
    return QZLib::ReadLE<std::uint32_t>(in);
}

void RefuseMesh(const char* name, const char* reason) {
    CQZSingleton<CQZLogManager>::GetInstance()->Write("Mesh file %s refused: %s\n",
                                                      name != nullptr ? name : "", reason);
}

} // namespace

CQZMesh::~CQZMesh() {
    SafeRelease(m_pBackupMesh);
    SafeRelease(m_pMesh);
}

void CQZMesh::Release() {
    SafeRelease(m_pBackupMesh);
    SafeRelease(m_pMesh);
}

HRESULT CQZMesh::Create(DWORD faces, DWORD vertices, DWORD options,
                        const D3DVERTEXELEMENT9* declaration) {
    // The old mesh goes before the new one is made, so after a failed create the object holds no
    // mesh at all.
    Release();
    return D3DXCreateMesh(faces, vertices, options, declaration, g_pD3DDevice, &m_pMesh);
}

HRESULT CQZMesh::CreateFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf) {
    Release();
    return D3DXCreateMeshFVF(faces, vertices, options, fvf, g_pD3DDevice, &m_pMesh);
}

HRESULT CQZMesh::CloneFrom(ID3DXMesh* source) {
    if (source == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The mesh held before is released, not leaked.
    ID3DXMesh* clone = nullptr;
    // The clone is finished before Adopt releases anything, so the source may even be the mesh
    // this object holds.
    HRESULT hr =
        source->CloneMeshFVF(source->GetOptions(), source->GetFVF(), g_pD3DDevice, &clone);
    return Adopt(hr, clone);
}

HRESULT CQZMesh::ConvertToDeclaration(const D3DVERTEXELEMENT9* declaration) {
    if (m_pMesh == nullptr) {
        return E_FAIL;
    }
    ID3DXMesh* clone = nullptr;
    // Cloning into a local keeps m_pMesh intact until Adopt knows the result.
    HRESULT hr = m_pMesh->CloneMesh(m_pMesh->GetOptions(), declaration, g_pD3DDevice, &clone);
    return Adopt(hr, clone);
}

HRESULT CQZMesh::ConvertToFVF(DWORD fvf) {
    if (m_pMesh == nullptr) {
        return E_FAIL;
    }
    ID3DXMesh* clone = nullptr;
    HRESULT hr = m_pMesh->CloneMeshFVF(m_pMesh->GetOptions(), fvf, g_pD3DDevice, &clone);
    return Adopt(hr, clone);
}

// Shared last step of the clone and convert methods. A failed result leaves the held mesh in
// place; a good one hands the clone's single reference to m_pMesh.
HRESULT CQZMesh::Adopt(HRESULT hr, ID3DXMesh* clone) {
    if (SUCCEEDED(hr)) {
        SafeRelease(m_pMesh);
        m_pMesh = clone;
    }
    return hr;
}

HRESULT CQZMesh::LoadMeshFile(const char* name) {
    CQZFile file;
    const unsigned char* bytes = file.LoadTemp(name);
    if (bytes == nullptr) {
        return E_FAIL;
    }
    // The bytes lie in the shared scratch buffer, so they are parsed and copied into the mesh
    // here, before another scratch read can overwrite them.
    return LoadMeshFromMemory(bytes, file.GetSize(), name);
}

// Validates everything before CreateFVF, so a refused file leaves the mesh held before untouched.
// Once CreateFVF has run, the old mesh is gone and any failure leaves the object empty.
HRESULT CQZMesh::LoadMeshFromMemory(const unsigned char* bytes, std::size_t size,
                                    const char* name, const char** reason) {
    auto Refuse = [name, reason](const char* why) {
        RefuseMesh(name, why);
        if (reason != nullptr) {
            *reason = why;
        }
    };
    // Must come first: every head read below relies on these 36 bytes being present.
    if (bytes == nullptr || size < kMeshFileHeadSize) {
        Refuse("shorter than its 36-byte head");
        return E_FAIL;
    }
    if (std::memcmp(bytes, kMeshFileMagic, sizeof kMeshFileMagic) != 0) {
        Refuse("not a mesh file");
        return E_FAIL;
    }
    // The info size follows the 16 magic bytes. The reserved word at offset 20 is not checked.
    if (ReadU32(bytes + 16) != kMeshFileInfoSize) {
        Refuse("info size is not 12");
        return E_FAIL;
    }
    std::uint32_t vertexCount = ReadU32(bytes + 24);
    std::uint32_t indexCount = ReadU32(bytes + 28);
    std::uint32_t fvf = ReadU32(bytes + 32);
    if (vertexCount == 0 || indexCount == 0) {
        Refuse("a count of 0");
        return E_FAIL;
    }
    // D3DXGetFVFVertexSize turns the FVF into the stride; XYZ with one 2D texture coordinate gives
    // 12 + 8 = 20 bytes.
    std::uint64_t vertexSize = D3DXGetFVFVertexSize(fvf);
    if (vertexSize == 0) {
        Refuse("its FVF has no vertex size");
        return E_FAIL;
    }
    // 0x10000 vertices are still allowed, because the highest index is then 0xFFFF.
    if (vertexCount > kMeshFileMaxVertices) {
        Refuse("more vertices than 16-bit indices reach");
        return E_FAIL;
    }
    std::uint64_t vertexBytes = vertexSize * vertexCount;
    // Summed in 64 bits, since doubling an index count of 0x80000000 would wrap to 0 in 32 bits
    // and pass. Four 20-byte vertices and six indices need 36 + 80 + 12 = 128 bytes; a longer file
    // is accepted and its tail ignored.
    if (kMeshFileHeadSize + vertexBytes + 2 * std::uint64_t(indexCount) > size) {
        Refuse("vertices or indices past the end of the file");
        return E_FAIL;
    }
    // Only whole triangles are kept.
    std::uint32_t faces = indexCount / 3;
    // The indices follow the vertices directly, without padding.
    const unsigned char* indices = bytes + kMeshFileHeadSize + vertexBytes;
    // Each index is put together from two bytes, low byte first, so an odd address does no harm:
    // 0x34, 0x12 gives 0x1234. Leftover indices after the last whole triangle are not checked, as
    // they are not copied either; of 7 indices, 6 are used.
    for (std::uint32_t i = 0; i < faces * 3; ++i) {
        std::uint32_t index = std::uint32_t(indices[i * 2]) | (std::uint32_t(indices[i * 2 + 1]) << 8);
        if (index >= vertexCount) {
            Refuse("an index past the vertex count");
            return E_FAIL;
        }
    }
    if (FAILED(CreateFVF(faces, vertexCount, D3DXMESH_MANAGED, fvf))) {
        Refuse(faces == 0 ? "no whole triangle" : "the mesh could not be made");
        return E_FAIL;
    }
    void* data = nullptr;
    if (FAILED(m_pMesh->LockVertexBuffer(0, &data))) {
        // Dropping the mesh here keeps a half-filled one from being drawn later.
        Release();
        Refuse("the vertex buffer could not be locked");
        return E_FAIL;
    }
    std::memcpy(data, bytes + kMeshFileHeadSize, static_cast<std::size_t>(vertexBytes));
    m_pMesh->UnlockVertexBuffer();
    if (FAILED(m_pMesh->LockIndexBuffer(0, &data))) {
        Release();
        Refuse("the index buffer could not be locked");
        return E_FAIL;
    }
    // Two bytes per index match the mesh, which was created without D3DXMESH_32BIT. The size comes
    // from faces, not from the file's index count.
    std::memcpy(data, indices, std::size_t(faces) * 3 * 2);
    m_pMesh->UnlockIndexBuffer();
    return S_OK;
}

HRESULT CQZMesh::LoadX(const char* name, IQZMeshMaterialReceiver* receiver) {
    CQZFile file;
    const unsigned char* bytes = file.LoadTemp(name);
    if (bytes == nullptr) {
        return E_FAIL;
    }
    // Only reached once the file has been read, so a missing file leaves the old mesh in place,
    // while a file D3DX rejects does not.
    Release();
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    HRESULT hr = D3DXLoadMeshFromXInMemory(bytes, file.GetSize(), D3DXMESH_MANAGED, g_pD3DDevice,
                                           nullptr, &materials, nullptr, &materialCount, &m_pMesh);
    if (FAILED(hr) || m_pMesh == nullptr) {
        SafeRelease(materials);
        return E_FAIL;
    }
    if (receiver != nullptr) {
        // The buffer is released right after this call, so a receiver must copy what it wants to
        // keep or take its own reference.
        receiver->ReceiveMaterials(materials, materialCount);
    }
    SafeRelease(materials);
    return S_OK;
}

HRESULT CQZMesh::SaveMeshFile(const char* path) {
    if (m_pMesh == nullptr || (m_pMesh->GetOptions() & D3DXMESH_32BIT) != 0) {
        // The file holds 16-bit indices only.
        return E_FAIL;
    }
    std::uint32_t vertexCount = m_pMesh->GetNumVertices();
    // Always a multiple of 3, so LoadMeshFromMemory drops no index when it reads the file back.
    std::uint32_t indexCount = m_pMesh->GetNumFaces() * 3;
    std::uint32_t fvf = m_pMesh->GetFVF();
    std::uint32_t vertexBytes = D3DXGetFVFVertexSize(fvf) * vertexCount;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (FAILED(m_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        return E_FAIL;
    }
    if (FAILED(m_pMesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        m_pMesh->UnlockVertexBuffer();
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    // File errors are caught here so that both buffers are unlocked on the way out.
    try {
        CQZFileCtrlEX out;
        out.OpenSave(path);
        // With the 16 magic bytes these five words make the 36-byte head; the 0 fills the reserved
        // word.
        std::uint32_t head[5] = {kMeshFileInfoSize, 0, vertexCount, indexCount, fvf};
        out.Write(kMeshFileMagic, sizeof kMeshFileMagic);
        out.Write(head, sizeof head);
        out.Write(vertices, vertexBytes);
        out.Write(indices, indexCount * 2);
        out.Close();
    } catch (const CQZFileError&) {
        hr = E_FAIL;
    }
    m_pMesh->UnlockIndexBuffer();
    m_pMesh->UnlockVertexBuffer();
    return hr;
}

void CQZMesh::Bind() {
    if (m_pMesh == nullptr || g_pD3DDevice == nullptr) {
        return;
    }
    DWORD fvf = m_pMesh->GetFVF();
    g_pD3DDevice->SetFVF(fvf);
    IDirect3DIndexBuffer9* indices = nullptr;
    if (FAILED(m_pMesh->GetIndexBuffer(&indices))) {
        SafeRelease(indices);
        return;
    }
    g_pD3DDevice->SetIndices(indices);
    // GetIndexBuffer added a reference and SetIndices holds its own, so this one must be given
    // back or the buffer would leak on each bind.
    indices->Release();
    IDirect3DVertexBuffer9* vertices = nullptr;
    if (FAILED(m_pMesh->GetVertexBuffer(&vertices))) {
        SafeRelease(vertices);
        return;
    }
    // The stride comes from the same FVF that was set above, so vertex layout and step agree.
    g_pD3DDevice->SetStreamSource(0, vertices, 0, D3DXGetFVFVertexSize(fvf));
    vertices->Release();
}

HRESULT CQZMesh::DrawAll() {
    if (m_pMesh == nullptr) {
        return E_FAIL;
    }
    // Starts at vertex 0 and index 0 and covers every face, over the buffers set by an earlier
    // Bind.
    return DrawIndexed(0, 0, m_pMesh->GetNumVertices(), 0, m_pMesh->GetNumFaces());
}

HRESULT CQZMesh::DrawIndexed(INT baseVertexIndex, UINT minIndex, UINT numVertices,
                             UINT startIndex, UINT primitiveCount) {
    if (g_pD3DDevice == nullptr) {
        return E_FAIL;
    }
    return g_pD3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, baseVertexIndex, minIndex,
                                              numVertices, startIndex, primitiveCount);
}

void CQZMesh::OnLostDevice() {
    if (m_pMesh == nullptr) {
        return;
    }
    m_savedOptions = m_pMesh->GetOptions();
    // An exact match, not a bit test: a mesh whose options hold any other bit, such as
    // D3DXMESH_MANAGED, stays as it is.
    if (m_savedOptions != D3DXMESH_DYNAMIC) {
        return;
    }
    SafeRelease(m_pBackupMesh);
    // The managed clone does not depend on default-pool memory, so it outlives the reset. If it
    // cannot be made, the mesh is still released below and OnResetDevice finds no backup to
    // restore.
    if (FAILED(m_pMesh->GetDeclaration(m_savedDeclaration)) ||
        FAILED(m_pMesh->CloneMesh(D3DXMESH_MANAGED, m_savedDeclaration, g_pD3DDevice,
                                  &m_pBackupMesh))) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write(
            "A dynamic mesh could not be kept across the lost device\n");
    }
    // The default-pool buffers must go, or the device cannot be reset.
    SafeRelease(m_pMesh);
}

void CQZMesh::OnResetDevice() {
    if (m_savedOptions != D3DXMESH_DYNAMIC || m_pBackupMesh == nullptr) {
        return;
    }
    SafeRelease(m_pMesh);
    // Rebuilds the mesh with its former options and the declaration saved at the loss. The backup
    // is then freed, so a second reset without a loss in between does nothing.
    m_pBackupMesh->CloneMesh(D3DXMESH_DYNAMIC, m_savedDeclaration, g_pD3DDevice, &m_pMesh);
    SafeRelease(m_pBackupMesh);
}

int LoadMesh(QZMeshHandle* handle, const char* name) {
    // Until the manager takes it over, the unique_ptr owns the mesh and destroys it when loading
    // fails.
    auto mesh = std::make_unique<CQZMesh>();
    if (FAILED(mesh->LoadMeshFile(name))) {
        return 0;
    }
    return AddOwned(g_MeshManager, std::move(mesh), handle);
}

int CreateQuadMesh(QZMeshHandle* handle) {
    auto mesh = std::make_unique<CQZMesh>();
    // Each vertex is 20 bytes, position then one texture coordinate pair, so the vertex buffer
    // holds 80 bytes and the index buffer 6 indices.
    if (FAILED(mesh->CreateFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_TEX1))) {
        return 0;
    }
    return AddOwned(g_MeshManager, std::move(mesh), handle);
}

void OnLostDeviceMeshes() {
    CallEach(g_MeshManager, &CQZMesh::OnLostDevice);
}

void OnResetDeviceMeshes() {
    CallEach(g_MeshManager, &CQZMesh::OnResetDevice);
}

void ReleaseAllMeshes() {
    g_MeshManager.ReleaseAll();
}

void RegisterMeshCallbacks() {
    AddDeviceResetCallback(&OnResetDeviceMeshes);
    AddDeviceReleaseCallback(&ReleaseAllMeshes);
    AddDeviceLostCallback(&OnLostDeviceMeshes);
}
