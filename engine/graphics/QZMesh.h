#pragma once
// Meshes: the built-in geometry read from mesh files and the quads the render system builds,
// owned by the mesh handle manager and used by handle. A mesh file is outside input: it is
// checked whole before anything is made from it.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3DXMesh.h"

#include <cstddef>
#include <cstdint>

struct _tagQZMesh;
using QZMeshHandle = Handle<_tagQZMesh>;

// Hears the materials of a loaded .x mesh.
class IQZMeshMaterialReceiver {
public:
    virtual ~IQZMeshMaterialReceiver() = default;
    virtual void ReceiveMaterials(ID3DXBuffer* materials, DWORD count) = 0;
};

// The mesh file: "VORNACK_MESHFILE", the info size 12, a reserved word, then the vertex
// count, the index count and the FVF, the vertex bytes and 16-bit indices.
constexpr char kMeshFileMagic[16] = {'V', 'O', 'R', 'N', 'A', 'C', 'K', '_',
                                     'M', 'E', 'S', 'H', 'F', 'I', 'L', 'E'};
constexpr std::uint32_t kMeshFileInfoSize = 12;
constexpr std::size_t kMeshFileHeadSize = 36;
// What 16-bit indices reach.
constexpr std::uint32_t kMeshFileMaxVertices = 0x10000;

class CQZMesh {
public:
    CQZMesh() = default;
    CQZMesh(const CQZMesh&) = delete;
    CQZMesh& operator=(const CQZMesh&) = delete;
    virtual ~CQZMesh();

    // The backup, then the mesh.
    virtual void Release();
    virtual HRESULT Create(DWORD faces, DWORD vertices, DWORD options,
                           const D3DVERTEXELEMENT9* declaration);
    virtual HRESULT CreateFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf);
    // A copy of the source in its own options and FVF, in place of what was held.
    virtual HRESULT CloneFrom(ID3DXMesh* source);
    // On failure nothing changes.
    virtual HRESULT ConvertToDeclaration(const D3DVERTEXELEMENT9* declaration);
    virtual HRESULT ConvertToFVF(DWORD fvf);
    // E_FAIL, with the reason in the log, for a file that is missing or malformed.
    virtual HRESULT LoadMeshFile(const char* name);
    virtual HRESULT LoadX(const char* name, IQZMeshMaterialReceiver* receiver);
    // A host path; E_FAIL when the file accessor fails.
    virtual HRESULT SaveMeshFile(const char* path);
    // The FVF, the index buffer and the vertex buffer on the device.
    virtual void Bind();
    virtual HRESULT DrawAll();
    // A triangle list with these values; does not bind.
    virtual HRESULT DrawIndexed(INT baseVertexIndex, UINT minIndex, UINT numVertices,
                                UINT startIndex, UINT primitiveCount);
    virtual void OnResetDevice();
    virtual void OnLostDevice();

    // The reader of LoadMeshFile over bytes in memory; name goes into the log line, and the
    // reason of a refusal to *reason when given.
    HRESULT LoadMeshFromMemory(const unsigned char* bytes, std::size_t size, const char* name,
                               const char** reason = nullptr);

    ID3DXMesh* GetMesh() const { return m_pMesh; }
    ID3DXMesh* GetBackupMesh() const { return m_pBackupMesh; }

private:
    // On success the clone takes the mesh's place.
    HRESULT Adopt(HRESULT hr, ID3DXMesh* clone);

    ID3DXMesh* m_pMesh = nullptr;
    ID3DXMesh* m_pBackupMesh = nullptr;
    DWORD m_savedOptions = 0;
    D3DVERTEXELEMENT9 m_savedDeclaration[MAX_FVF_DECL_SIZE]{};
};

using QZMeshManager = CQZHandleManager<CQZMesh, QZMeshHandle>;
// Defined with the other device resources' registries, before the resource tables.
extern QZMeshManager g_MeshManager;

// 1 with the mesh registered and its handle written; 0 with nothing registered and the handle
// untouched.
int LoadMesh(QZMeshHandle* handle, const char* name);
// Two faces, four vertices of XYZ|TEX1, managed; the caller fills them.
int CreateQuadMesh(QZMeshHandle* handle);

void OnLostDeviceMeshes();
void OnResetDeviceMeshes();
void ReleaseAllMeshes();
// Reset, release and lost functions of the meshes onto the device lists.
void RegisterMeshCallbacks();
