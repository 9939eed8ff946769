// The D3DX mesh over the recording fake's buffers: declarations and FVFs, pools by options,
// index widths, references and clones.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DXMesh.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "tests/support/D3D9Support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the D3DX mesh code on a fake device that records its calls as text, so a test can read
// which buffers were created and with what size, usage, format and pool. The fixture installs the
// fake, makes a windowless device and empties the call log before the test body; afterwards it
// releases device and d3d before uninstalling the fake. Declaration and Describe turn an FVF into
// a vertex element list and then into a short string. The other tests create, fill, clone and
// release meshes through their public interfaces.
class D3DXMeshTest : public testing::Test {
protected:
    void SetUp() override {
        qzd3d9::fake::Install();
        ASSERT_TRUE(qzd3d9::fake::CreateWindowlessDevice(8, 8, &d3d, &device));
        // Drops what was logged while the device was made, so that Creations() reports only the
        // test's own calls.
        qzd3d9::fake::TakeCalls();
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so either pointer can still be
        // null here.
        if (device != nullptr) {
            device->Release();
        }
        if (d3d != nullptr) {
            d3d->Release();
        }
        qzd3d9::fake::Uninstall();
        // The switches are global. Without this, the strictReset set in BuffersFollowTheOptions
        // would carry over into later tests.
        qzd3d9::ResetSwitches();
    }
    // Taking the calls empties the log, so each use reports what was created since the last one.
    // rfind with position 0 is a prefix test: only lines beginning with "Create" are kept.
    std::vector<std::string> Creations() {
        std::vector<std::string> out;
        for (const std::string& c : qzd3d9::fake::TakeCalls()) {
            if (c.rfind("Create", 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

using Decl = std::vector<D3DVERTEXELEMENT9>;

// Returns the elements without their end marker, so a caller that hands the list back to D3DX must
// push D3DDECL_END() first. A refused FVF gives an empty list, with the reason in result.
Decl Declaration(DWORD fvf, HRESULT* result = nullptr) {
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, elements);
    if (result != nullptr) {
        *result = hr;
    }
    Decl out;
    // SUCCEEDED is tested first because elements is uninitialized when the conversion fails.
    // Stream 0xFF is what marks the end of a declaration.
    for (UINT i = 0; SUCCEEDED(hr) && elements[i].Stream != 0xFF; ++i) {
        out.push_back(elements[i]);
    }
    return out;
}

// Writes each element as offset:type/usage.index and a space, using the numeric enum values. A
// position of three floats followed by a colour reads "0:2/0.0 12:4/10.0 ". Stream and method are
// left out of the text.
std::string Describe(const Decl& decl) {
    std::string text;
    for (const D3DVERTEXELEMENT9& e : decl) {
        text += std::to_string(e.Offset) + ":" + std::to_string(e.Type) + "/" +
                std::to_string(e.Usage) + "." + std::to_string(e.UsageIndex) + " ";
    }
    return text;
}

TEST_F(D3DXMeshTest, DeclarationsOfFvfsAndBack) {
    // With LASTBETA_UBYTE4 the last of two betas becomes packed indices, leaving one float weight
    // at 12 and the indices at 16. With TEXCOORDSIZE3(1), set 0 keeps its two floats at 12, so the
    // three floats of set 1 start at 20.
    struct Case {
        DWORD fvf;
        const char* declaration; // offset:type/usage.index
    } cases[] = {
        {D3DFVF_XYZ, "0:2/0.0 "},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, "0:2/0.0 12:4/10.0 16:1/5.0 "},
        {D3DFVF_XYZRHW | D3DFVF_SPECULAR, "0:3/9.0 16:4/10.1 "},
        {D3DFVF_XYZW | D3DFVF_NORMAL | D3DFVF_PSIZE, "0:3/0.0 16:2/3.0 28:0/4.0 "},
        {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, "0:2/0.0 12:0/1.0 16:5/2.0 "},
        {D3DFVF_XYZB3, "0:2/0.0 12:2/1.0 "},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), "0:2/0.0 12:1/5.0 20:2/5.1 "},
        {D3DFVF_TEX1, "0:1/5.0 "},
    };
    for (const Case& c : cases) {
        HRESULT hr = E_FAIL;
        Decl decl = Declaration(c.fvf, &hr);
        ASSERT_EQ(hr, D3D_OK) << std::hex << c.fvf;
        EXPECT_EQ(Describe(decl), c.declaration) << std::hex << c.fvf;
        // Declaration() stripped the end marker, and D3DXFVFFromDeclarator reads until it finds
        // one.
        decl.push_back(D3DDECL_END());
        DWORD back = 0;
        EXPECT_EQ(D3DXFVFFromDeclarator(decl.data(), &back), D3D_OK) << std::hex << c.fvf;
        EXPECT_EQ(back, c.fvf);
    }
    // XYZ has no beta for LASTBETA to turn into indices. XYZB5 alone would need five float weights
    // in one element, and the widest type holds four. 0x900 asks for nine texture sets where eight
    // is the limit.
    for (DWORD fvf : {DWORD(0x001), DWORD(D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4),
                      DWORD(D3DFVF_XYZB5), DWORD(0x900), DWORD(0x4004)}) {
        HRESULT hr = D3D_OK;
        Declaration(fvf, &hr);
        EXPECT_EQ(hr, D3DERR_INVALIDCALL) << std::hex << fvf;
    }
    // Declarations no FVF describes.
    std::vector<Decl> others = {
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()},
        {{0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0},
         {0, 4, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
         D3DDECL_END()},
        {{0, 4, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()},
        {{1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()},
        {{0, 0, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()},
    };
    for (const Decl& decl : others) {
        DWORD fvf = 0;
        EXPECT_EQ(D3DXFVFFromDeclarator(decl.data(), &fvf), D3DERR_INVALIDCALL) << Describe(decl);
        ID3DXMesh* mesh = nullptr;
        // Mesh creation refuses the same declarations and leaves the mesh pointer null.
        EXPECT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, decl.data(), device, &mesh),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
}

TEST_F(D3DXMeshTest, BuffersFollowTheOptions) {
    // Four vertices of 12 bytes make 48. Two faces of three 16-bit indices make 12 bytes, or 24
    // with D3DXMESH_32BIT. Pools 0, 1 and 2 are default, managed and system memory; usage 0x200 is
    // dynamic; formats 101 and 102 are 16-bit and 32-bit indices. The last row shows that each
    // buffer follows its own option.
    struct Case {
        DWORD options;
        const char* vertexBuffer;
        const char* indexBuffer;
    } cases[] = {
        {D3DXMESH_MANAGED, "CreateVertexBuffer(48,usage=0x0,fvf=0x2,pool=1)",
         "CreateIndexBuffer(12,usage=0x0,format=101,pool=1)"},
        {D3DXMESH_SYSTEMMEM, "CreateVertexBuffer(48,usage=0x0,fvf=0x2,pool=2)",
         "CreateIndexBuffer(12,usage=0x0,format=101,pool=2)"},
        {D3DXMESH_DYNAMIC, "CreateVertexBuffer(48,usage=0x200,fvf=0x2,pool=0)",
         "CreateIndexBuffer(12,usage=0x200,format=101,pool=0)"},
        {0, "CreateVertexBuffer(48,usage=0x0,fvf=0x2,pool=0)",
         "CreateIndexBuffer(12,usage=0x0,format=101,pool=0)"},
        {D3DXMESH_VB_MANAGED | D3DXMESH_IB_DYNAMIC | D3DXMESH_32BIT,
         "CreateVertexBuffer(48,usage=0x0,fvf=0x2,pool=1)",
         "CreateIndexBuffer(24,usage=0x200,format=102,pool=0)"},
    };
    for (const Case& c : cases) {
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, c.options, D3DFVF_XYZ, device, &mesh), D3D_OK);
        EXPECT_EQ(Creations(), (std::vector<std::string>{c.vertexBuffer, c.indexBuffer}))
            << std::hex << c.options;
        EXPECT_EQ(mesh->GetOptions(), c.options);
        mesh->Release();
    }
    // Default-pool buffers stop a strict Reset while they live.
    qzd3d9::Switches().strictReset = true;
    ID3DXMesh* dynamic = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_DYNAMIC, D3DFVF_XYZ, device, &dynamic), D3D_OK);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 8;
    params.BackBufferHeight = 8;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = TRUE;
    {
        qztest::D3DLogCapture log;
        EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    }
    // The same parameters pass as soon as the mesh gives up its buffers, so the mesh alone was
    // holding up the Reset.
    dynamic->Release();
    EXPECT_EQ(device->Reset(&params), D3D_OK);
}

TEST_F(D3DXMeshTest, IndexWidthAndRefusedSizes) {
    ID3DXMesh* mesh = nullptr;
    // A 16-bit index reaches 0 to 65535, so 65536 vertices is the most it can address. One more
    // needs D3DXMESH_32BIT.
    EXPECT_EQ(D3DXCreateMeshFVF(2, 65537, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    ASSERT_EQ(D3DXCreateMeshFVF(2, 65536, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
    mesh->Release();
    ASSERT_EQ(D3DXCreateMeshFVF(2, 65537, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, device,
                                &mesh),
              D3D_OK);
    mesh->Release();
    // Zero faces, zero vertices and an FVF with no vertex size are refused. 0x60000000 faces need
    // 0x240000000 bytes of 16-bit indices, which wraps to 0x40000000 in 32 bits, so a check made
    // on the wrapped product would miss it.
    for (auto [faces, vertices, fvf] : {std::tuple{0u, 4u, DWORD(D3DFVF_XYZ)},
                                        std::tuple{2u, 0u, DWORD(D3DFVF_XYZ)},
                                        std::tuple{2u, 4u, DWORD(0)},
                                        std::tuple{0x60000000u, 4u, DWORD(D3DFVF_XYZ)}}) {
        mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(faces, vertices, D3DXMESH_MANAGED, fvf, device, &mesh),
                  D3DERR_INVALIDCALL)
            << faces << " " << vertices;
        EXPECT_EQ(mesh, nullptr);
    }
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, nullptr, &mesh),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DXMeshTest, BuffersComeWithAReference) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
    ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
    // Each getter added a reference for the caller. Giving it back leaves 1, the mesh's own.
    EXPECT_EQ(vb->Release(), 1u);
    EXPECT_EQ(ib->Release(), 1u);
    // Counted after the extra references are gone, so the mesh's Release frees both buffers and
    // the count drops by exactly two.
    int live = qzd3d9::fake::GetScript().liveObjects;
    mesh->Release();
    EXPECT_EQ(qzd3d9::fake::GetScript().liveObjects, live - 2);
}

TEST_F(D3DXMeshTest, ClonesCopyTheSharedComponentsAndTheIndices) {
    // The members must stand in the FVF's order, position, colour, texture coordinates, because
    // the locked bytes are viewed through this struct.
    struct From {
        float x, y, z;
        DWORD colour;
        float u, v;
    };
    struct To {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED | D3DXMESH_32BIT,
                                D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, device, &mesh),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
    auto* from = static_cast<From*>(data);
    for (int i = 0; i < 3; ++i) {
        // Halves and quarters are exact in a float, which is why the clone can be compared with
        // EXPECT_EQ below.
        from[i] = {float(i), float(i) + 0.5f, -1.0f, 0xFF00FF00u, 0.25f * i, 1.0f - 0.25f * i};
    }
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
    // An order other than 0, 1, 2 tells copied indices from a freshly numbered list.
    const std::uint32_t triangle[] = {2, 0, 1};
    std::memcpy(data, triangle, sizeof triangle);
    mesh->UnlockIndexBuffer();

    ID3DXMesh* clone = nullptr;
    // The clone drops the colour, gains a normal and leaves out D3DXMESH_32BIT, so vertices must
    // be matched by component and indices narrowed from 32 to 16 bits. A plain memory copy would
    // fail on both buffers.
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                 device, &clone),
              D3D_OK);
    EXPECT_EQ(clone->GetNumBytesPerVertex(), sizeof(To));
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    const auto* to = static_cast<const To*>(data);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(to[i].x, float(i));
        EXPECT_EQ(to[i].y, float(i) + 0.5f);
        EXPECT_EQ(to[i].z, -1.0f);
        // The source has no normals, so the clone's are expected to be zero.
        EXPECT_EQ(to[i].nx, 0.0f);
        EXPECT_EQ(to[i].ny, 0.0f);
        EXPECT_EQ(to[i].nz, 0.0f);
        EXPECT_EQ(to[i].u, 0.25f * i);
        EXPECT_EQ(to[i].v, 1.0f - 0.25f * i);
    }
    clone->UnlockVertexBuffer();
    ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::uint16_t narrow[3];
    std::memcpy(narrow, data, sizeof narrow);
    clone->UnlockIndexBuffer();
    EXPECT_EQ(narrow[0], 2);
    EXPECT_EQ(narrow[1], 0);
    EXPECT_EQ(narrow[2], 1);

    // The declaration form gives the same clone.
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(clone->GetDeclaration(declaration), D3D_OK);
    ID3DXMesh* again = nullptr;
    // Cloned from the first mesh again, with the first clone's layout given as elements. The
    // options are those passed here, not those of either earlier mesh.
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_DYNAMIC, declaration, device, &again), D3D_OK);
    EXPECT_EQ(again->GetFVF(), clone->GetFVF());
    EXPECT_EQ(again->GetOptions(), D3DXMESH_DYNAMIC);
    again->Release();
    clone->Release();
    mesh->Release();
}

TEST_F(D3DXMeshTest, XFilesAreRefusedWithALogLine) {
    qztest::D3DLogCapture log;
    // A non-null marker, so the null check below proves that the loader wrote the pointer. It is
    // never dereferenced.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(0x1);
    DWORD count = 0;
    EXPECT_EQ(D3DXLoadMeshFromXInMemory("xof ", 4, D3DXMESH_MANAGED, device, nullptr, nullptr,
                                        nullptr, &count, &mesh),
              E_FAIL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace
