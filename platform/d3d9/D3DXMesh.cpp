/*
 * Meshes made of one vertex buffer and one index buffer, with the vertex layout held as a flexible
 * vertex format (FVF). Declarations are accepted only where an FVF describes the same layout, so
 * the declaration entry points translate first and then share the FVF path. Creation checks sizes
 * and picks the memory pools, and the mesh then owns both buffers. Cloning creates a second mesh
 * and copies vertices component by component and indices one by one, converting layout and index
 * width on the way.
 */
#include "platform/d3d9/D3DXMesh.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/DeviceState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The upper 16 bits are the texture coordinate formats, two bits for each of eight sets, and are
// accepted even for sets beyond the count. A bit outside this mask makes D3DXDeclaratorFromFVF
// refuse the format.
constexpr DWORD kKnownFvfBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE |
                                D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK |
                                D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;

// Covers the types an FVF can produce. Any other type gives 0, which SharedComponents takes as
// nothing to copy.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

bool IsEnd(const D3DVERTEXELEMENT9& e) {
    return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED;
}

bool SameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type &&
           a.Method == b.Method && a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

// Where one buffer of a mesh is created, and with which usage.
struct Pools {
    D3DPOOL pool;
    DWORD usage;
};

// The system memory bit wins over the managed one, and with neither the buffer goes to the default
// pool. Only there is the dynamic bit honoured, since Direct3D 9 does not allow dynamic usage on
// managed resources.
Pools PoolsFor(DWORD options, DWORD systemBit, DWORD managedBit, DWORD dynamicBit) {
    if (options & systemBit) {
        return {D3DPOOL_SYSTEMMEM, 0};
    }
    if (options & managedBit) {
        return {D3DPOOL_MANAGED, 0};
    }
    return {D3DPOOL_DEFAULT, (options & dynamicBit) ? D3DUSAGE_DYNAMIC : 0u};
}

// Takes over the references to vb and ib that its creator holds, without adding its own, so the
// creator must not release them afterwards.
class Mesh final : public qzd3d9::ComObject<ID3DXMesh> {
public:
    Mesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DVertexBuffer9* vb,
         IDirect3DIndexBuffer9* ib)
        : m_faces(faces), m_vertices(vertices), m_options(options), m_fvf(fvf), m_vb(vb),
          m_ib(ib) {}
    // Drops only the mesh's own references; a buffer handed out by GetVertexBuffer or
    // GetIndexBuffer lives on until its holder releases it.
    ~Mesh() override {
        m_vb->Release();
        m_ib->Release();
    }

    DWORD GetNumFaces() override { return m_faces; }
    DWORD GetNumVertices() override { return m_vertices; }
    DWORD GetFVF() override { return m_fvf; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
        return D3DXDeclaratorFromFVF(m_fvf, declaration);
    }
    DWORD GetNumBytesPerVertex() override { return qzd3d9::FvfVertexSize(m_fvf); }
    DWORD GetOptions() override { return m_options; }
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                         ID3DXMesh** clone) override;
    // Only declarations that an FVF can express are cloned; others return the translation's error
    // before anything is created.
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration,
                      IDirect3DDevice9* device, ID3DXMesh** clone) override {
        DWORD fvf = 0;
        HRESULT hr = D3DXFVFFromDeclarator(declaration, &fvf);
        if (FAILED(hr)) {
            return hr;
        }
        return CloneMeshFVF(options, fvf, device, clone);
    }
    // The caller receives a reference of its own and has to release it.
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override {
        if (buffer == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        m_vb->AddRef();
        *buffer = m_vb;
        return D3D_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override {
        if (buffer == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        m_ib->AddRef();
        *buffer = m_ib;
        return D3D_OK;
    }
    // Offset 0 and size 0 lock the whole buffer.
    HRESULT LockVertexBuffer(DWORD flags, void** data) override {
        return m_vb->Lock(0, 0, data, flags);
    }
    HRESULT UnlockVertexBuffer() override { return m_vb->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, void** data) override {
        return m_ib->Lock(0, 0, data, flags);
    }
    HRESULT UnlockIndexBuffer() override { return m_ib->Unlock(); }

private:
    DWORD m_faces;
    DWORD m_vertices;
    // Kept as given at creation, since cloning reads the index width from the D3DXMESH_32BIT bit.
    DWORD m_options;
    DWORD m_fvf;
    IDirect3DVertexBuffer9* m_vb;
    IDirect3DIndexBuffer9* m_ib;
};

// Where each element of `to` comes from in a vertex of `from`, or nothing.
struct ComponentCopy {
    UINT fromOffset;
    UINT toOffset;
    UINT bytes;
};

// Pairs elements by usage and usage index, not by position in the vertex. From position, normal
// and one 2D texture coordinate to position and texture coordinate, it gives {0, 0, 12} and {24,
// 12, 8}. POSITION and POSITIONT are different usages, so transformed and untransformed positions
// are not carried over into each other. If either format has no declaration, the list is empty.
std::vector<ComponentCopy> SharedComponents(DWORD fromFvf, DWORD toFvf) {
    std::vector<ComponentCopy> copies;
    D3DVERTEXELEMENT9 from[MAX_FVF_DECL_SIZE];
    D3DVERTEXELEMENT9 to[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fromFvf, from)) || FAILED(D3DXDeclaratorFromFVF(toFvf, to))) {
        return copies;
    }
    // FLOAT1 to FLOAT4 are the lowest type values, 0 to 3, so one comparison is enough.
    auto isFloat = [](BYTE type) { return type <= D3DDECLTYPE_FLOAT4; };
    for (UINT t = 0; !IsEnd(to[t]); ++t) {
        for (UINT f = 0; !IsEnd(from[f]); ++f) {
            if (from[f].Usage != to[t].Usage || from[f].UsageIndex != to[t].UsageIndex) {
                continue;
            }
            UINT bytes = 0;
            if (from[f].Type == to[t].Type) {
                bytes = DeclTypeSize(to[t].Type);
            } else if (isFloat(from[f].Type) && isFloat(to[t].Type)) {
                // Float vectors of different lengths share their leading components: a 2D
                // coordinate going into a 3D one copies 8 bytes, and the third float keeps the
                // zero the clone was cleared to.
                bytes = std::min(DeclTypeSize(from[f].Type), DeclTypeSize(to[t].Type));
            }
            if (bytes != 0) {
                copies.push_back({from[f].Offset, to[t].Offset, bytes});
            }
            // An FVF declaration has each usage and index pair at most once, so no later element
            // can match.
            break;
        }
    }
    return copies;
}

// Creates the new mesh, then copies vertices and indices in two separate lock phases. The clone
// pointer is written only at the end, and a failure on the way releases the half-filled mesh.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                           ID3DXMesh** clone) {
    if (clone == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    ID3DXMesh* made = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(m_faces, m_vertices, options, fvf, device, &made);
    if (FAILED(hr)) {
        return hr;
    }
    void* fromVertices = nullptr;
    void* toVertices = nullptr;
    void* fromIndices = nullptr;
    void* toIndices = nullptr;
    // Either both vertex buffers end up locked or neither does: if the clone's lock fails, the
    // source is unlocked again before leaving.
    bool locked = SUCCEEDED(LockVertexBuffer(D3DLOCK_READONLY, &fromVertices));
    if (locked && FAILED(made->LockVertexBuffer(0, &toVertices))) {
        UnlockVertexBuffer();
        locked = false;
    }
    if (!locked) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    UINT fromStride = qzd3d9::FvfVertexSize(m_fvf);
    UINT toStride = qzd3d9::FvfVertexSize(fvf);
    std::vector<ComponentCopy> copies = SharedComponents(m_fvf, fvf);
    auto* src = static_cast<const std::uint8_t*>(fromVertices);
    auto* dst = static_cast<std::uint8_t*>(toVertices);
    // Clears the clone first, so components with no counterpart in the source are zero rather than
    // whatever the new buffer held.
    std::memset(dst, 0, static_cast<size_t>(toStride) * m_vertices);
    for (DWORD v = 0; v < m_vertices; ++v) {
        for (const ComponentCopy& c : copies) {
            std::memcpy(dst + static_cast<size_t>(v) * toStride + c.toOffset,
                        src + static_cast<size_t>(v) * fromStride + c.fromOffset, c.bytes);
        }
    }
    UnlockVertexBuffer();
    made->UnlockVertexBuffer();

    // Begun only after both vertex buffers are unlocked, with the same both-or-neither rule.
    locked = SUCCEEDED(LockIndexBuffer(D3DLOCK_READONLY, &fromIndices));
    if (locked && FAILED(made->LockIndexBuffer(0, &toIndices))) {
        UnlockIndexBuffer();
        locked = false;
    }
    if (!locked) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    // The two widths are independent, so each index passes through a 32-bit value and is narrowed
    // or widened as needed.
    bool from32 = (m_options & D3DXMESH_32BIT) != 0;
    bool to32 = (options & D3DXMESH_32BIT) != 0;
    size_t count = static_cast<size_t>(m_faces) * 3;
    for (size_t i = 0; i < count; ++i) {
        std::uint32_t index;
        if (from32) {
            std::memcpy(&index, static_cast<const std::uint8_t*>(fromIndices) + i * 4, 4);
        } else {
            std::uint16_t narrow;
            std::memcpy(&narrow, static_cast<const std::uint8_t*>(fromIndices) + i * 2, 2);
            index = narrow;
        }
        if (to32) {
            std::memcpy(static_cast<std::uint8_t*>(toIndices) + i * 4, &index, 4);
        } else {
            // The clone has at most 65,536 vertices here, so every index fits.
            auto narrow = static_cast<std::uint16_t>(index);
            std::memcpy(static_cast<std::uint8_t*>(toIndices) + i * 2, &narrow, 2);
        }
    }
    UnlockIndexBuffer();
    made->UnlockIndexBuffer();
    *clone = made;
    return D3D_OK;
}

} // namespace

// Appends elements in the fixed order in which an FVF lays out a vertex, with offsets that follow
// without gaps. Position, normal and one 2D texture coordinate give offsets 0, 12 and 24. Some
// checks come after elements have been added, so on failure the array may be partly written and
// must not be used.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (declaration == nullptr || (fvf & ~kKnownFvfBits) != 0) {
        return D3DERR_INVALIDCALL;
    }
    UINT count = 0;
    WORD offset = 0;
    // Takes the current offset before advancing it. There is no bounds check: the code below adds
    // at most 15 elements before the end marker.
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        declaration[count++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = static_cast<WORD>(offset + DeclTypeSize(type));
    };
    DWORD lastBeta = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
    // The last blend slot can hold indices in one encoding only, so both flags together are
    // refused.
    if (lastBeta == (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) {
        return D3DERR_INVALIDCALL;
    }
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    // A format without a position is allowed and simply starts with the next component.
    case 0:
        break;
    case D3DFVF_XYZ:
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZRHW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case D3DFVF_XYZW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // The blended position codes are 2 apart, so XYZB1 gives 1 and XYZB4 gives (12 - 6) / 2 +
        // 1 = 4.
        UINT betas = (position - D3DFVF_XYZB1) / 2 + 1;
        // A last-beta flag turns the final slot into packed indices. XYZB4 with UBYTE4 is thus
        // three weights at offset 12 and the indices at 24.
        UINT weights = lastBeta != 0 ? betas - 1 : betas;
        // Reached by XYZB5 without a last-beta flag: five weights do not fit any float type.
        if (weights > 4) {
            return D3DERR_INVALIDCALL;
        }
        if (weights > 0) {
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        }
        if (lastBeta != 0) {
            add(lastBeta == D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
        }
        break;
    }
    default:
        return D3DERR_INVALIDCALL;
    }
    // Only a blended position has a slot for the indices, so the flag is refused with any other.
    if (lastBeta != 0 && (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5)) {
        return D3DERR_INVALIDCALL;
    }
    if (fvf & D3DFVF_NORMAL) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    }
    if (fvf & D3DFVF_PSIZE) {
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    }
    if (fvf & D3DFVF_DIFFUSE) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    }
    if (fvf & D3DFVF_SPECULAR) {
        // Specular is told from diffuse only by its usage index of 1.
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    }
    // The count field can hold more than 8, but there are format bits for only eight sets.
    UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < texCount; ++i) {
        // Indexed by the two-bit format code, which does not follow the number of floats: 0 means
        // two floats, the default, and 3 means one.
        static constexpr BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                           D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        add(kTypes[(fvf >> (16 + i * 2)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
    }
    declaration[count] = D3DDECL_END();
    return D3D_OK;
}

// Turns a declaration into the FVF with the same layout. The first pass is lenient, because the
// comparison at the end rejects wrong types, order, offsets, gaps and repeated elements. fvf is
// written only on success.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
    if (declaration == nullptr || fvf == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    UINT count = 0;
    // Bounded, so an array with no end marker among its first MAX_FVF_DECL_SIZE entries is refused
    // and not read further.
    while (count < MAX_FVF_DECL_SIZE && !IsEnd(declaration[count])) {
        ++count;
    }
    if (count == MAX_FVF_DECL_SIZE) {
        return D3DERR_INVALIDCALL;
    }
    // Built from what the elements name, then accepted only when that FVF's own declaration
    // is this one, element for element.
    DWORD built = 0;
    UINT weights = 0;
    DWORD lastBeta = 0;
    UINT texCount = 0;
    for (UINT i = 0; i < count; ++i) {
        const D3DVERTEXELEMENT9& e = declaration[i];
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            built |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
            break;
        case D3DDECLUSAGE_POSITIONT:
            built |= D3DFVF_XYZRHW;
            break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            // The float types count from 0, so FLOAT3, value 2, means three weights. Another type
            // counts as none, and the final comparison then fails.
            weights = e.Type <= D3DDECLTYPE_FLOAT4 ? e.Type + 1u : 0u;
            break;
        case D3DDECLUSAGE_BLENDINDICES:
            lastBeta = e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4
                                                    : D3DFVF_LASTBETA_D3DCOLOR;
            break;
        case D3DDECLUSAGE_NORMAL:
            built |= D3DFVF_NORMAL;
            break;
        case D3DDECLUSAGE_PSIZE:
            built |= D3DFVF_PSIZE;
            break;
        case D3DDECLUSAGE_COLOR:
            // Any index but 0 is taken as specular here; an index of 2 fails later, as the derived
            // element has index 1.
            built |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
            break;
        case D3DDECLUSAGE_TEXCOORD: {
            if (e.UsageIndex >= 8) {
                return D3DERR_INVALIDCALL;
            }
            static constexpr DWORD kFormats[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2,
                                                  D3DFVF_TEXTUREFORMAT3, D3DFVF_TEXTUREFORMAT4};
            // Must come before the table lookup, as kFormats has entries only for FLOAT1 to
            // FLOAT4.
            if (e.Type > D3DDECLTYPE_FLOAT4) {
                return D3DERR_INVALIDCALL;
            }
            built |= kFormats[e.Type] << (16 + e.UsageIndex * 2);
            // An FVF cannot skip a set, so a declaration with only set 1 gives a count of 2 and is
            // refused by the comparison, which then finds set 0 as well.
            texCount = std::max<UINT>(texCount, e.UsageIndex + 1u);
            break;
        }
        default:
            return D3DERR_INVALIDCALL;
        }
    }
    // Weights and packed indices share the blend slots: three weights plus indices make 4, hence
    // XYZB4. Only a plain XYZ position can carry them, and its code is replaced, not combined.
    UINT betas = weights + (lastBeta != 0 ? 1 : 0);
    if (betas > 0) {
        if ((built & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || betas > 5) {
            return D3DERR_INVALIDCALL;
        }
        built = (built & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + (betas - 1) * 2) | lastBeta;
    }
    built |= texCount << D3DFVF_TEXCOUNT_SHIFT;
    D3DVERTEXELEMENT9 derived[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(built, derived))) {
        return D3DERR_INVALIDCALL;
    }
    // Runs one step past the elements so that the derived list must end at the same place. It
    // cannot run beyond the derived list's end either, since a real element never equals the end
    // marker and the loop stops there.
    for (UINT i = 0; i <= count; ++i) {
        if (i == count ? !IsEnd(derived[i]) : !SameElement(derived[i], declaration[i])) {
            return D3DERR_INVALIDCALL;
        }
    }
    *fvf = built;
    return D3D_OK;
}

// All arguments and sizes are checked before the first buffer is created, and mesh is written only
// on success.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (device == nullptr || mesh == nullptr || numFaces == 0 || numVertices == 0) {
        return D3DERR_INVALIDCALL;
    }
    UINT stride = qzd3d9::FvfVertexSize(fvf);
    bool wide = (options & D3DXMESH_32BIT) != 0;
    // 16-bit indices reach vertices 0 to 65,535, so more than 65,536 vertices need D3DXMESH_32BIT.
    // CloneMeshFVF relies on this when it narrows indices.
    if (stride == 0 || (!wide && numVertices > 0x10000u)) {
        return D3DERR_INVALIDCALL;
    }
    // Computed in 64 bits because the buffer sizes are 32-bit: 400,000,000 faces with wide indices
    // need 4,800,000,000 bytes, which would wrap to 505,032,704 and pass as a far too small
    // buffer.
    std::uint64_t vertexBytes = std::uint64_t(numVertices) * stride;
    std::uint64_t indexBytes = std::uint64_t(numFaces) * 3 * (wide ? 4 : 2);
    if (vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu) {
        return D3DERR_INVALIDCALL;
    }
    // The two buffers have separate option bits, so one may be managed while the other is dynamic.
    Pools vbPools =
        PoolsFor(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED, D3DXMESH_VB_DYNAMIC);
    Pools ibPools =
        PoolsFor(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED, D3DXMESH_IB_DYNAMIC);
    IDirect3DVertexBuffer9* vb = nullptr;
    HRESULT hr = device->CreateVertexBuffer(static_cast<UINT>(vertexBytes), vbPools.usage, fvf,
                                            vbPools.pool, &vb, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    IDirect3DIndexBuffer9* ib = nullptr;
    hr = device->CreateIndexBuffer(static_cast<UINT>(indexBytes), ibPools.usage,
                                   wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, ibPools.pool, &ib,
                                   nullptr);
    if (FAILED(hr)) {
        // No mesh owns the vertex buffer yet, so it has to be released here.
        vb->Release();
        return hr;
    }
    *mesh = new Mesh(numFaces, numVertices, options, fvf, vb, ib);
    return D3D_OK;
}

// The declaration is not stored: the mesh keeps only the FVF and derives the declaration again
// when asked.
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                       const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                       ID3DXMesh** mesh) {
    DWORD fvf = 0;
    HRESULT hr = D3DXFVFFromDeclarator(declaration, &fvf);
    if (FAILED(hr)) {
        return hr;
    }
    return D3DXCreateMeshFVF(numFaces, numVertices, options, fvf, device, mesh);
}

HRESULT D3DXLoadMeshFromXInMemory(const void*, DWORD, DWORD, IDirect3DDevice9*, ID3DXBuffer**,
                                  ID3DXBuffer**, ID3DXBuffer**, DWORD*, ID3DXMesh** mesh) {
    // Cleared so that a caller who misses the error does not use an old pointer; the other outputs
    // are left as they were.
    if (mesh != nullptr) {
        *mesh = nullptr;
    }
    qzd3d9::Log("D3DXLoadMeshFromXInMemory: .x meshes are not read by this layer");
    return E_FAIL;
}
