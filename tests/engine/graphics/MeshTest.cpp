// Meshes on the recording fake: the mesh file read, refused and saved back, the factories, the
// draw calls and the lost device.

#include "engine/graphics/QZMesh.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/RunProgram.h"
#include "tools/mesh/MeshWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qztools::mesh::MeshFile;
using Bytes = std::vector<std::uint8_t>;

// Checks that meshes load, save, draw and survive a lost device, using a fake Direct3D that
// records calls as text. Most tests build a mesh in memory with the writer, serialize it into the
// temporary folder and load it by bare name, which resolves because the fixture makes that folder
// the application folder. Results are then read back through buffer locks, the log, the recorded
// calls or the fake's count of live objects. Reading the recorded calls also empties them, so each
// test has to take them at the right moment. Meshes added to the global manager outlive the test
// body and are released in TearDown.
class MeshTest : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        // The base set-up installs the fake and opens the log, so it runs before the device is
        // made. StartDevice ends by emptying both the recorded calls and the log, which leaves a
        // test with no traffic from set-up.
        GraphicsTest::SetUp();
        StartDevice();
    }
    void TearDown() override {
        // Managed meshes hold buffers of the device, and the base TearDown releases that device
        // and uninstalls the fake. The meshes therefore go first.
        g_MeshManager.ReleaseAll();
        GraphicsTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) {
        // The string is built from a range, not from a C string, so zero bytes inside the mesh
        // data are kept.
        qztest::WriteFile(m_dir / name, std::string(bytes.begin(), bytes.end()));
    }
    // Takes the whole record and returns the calls that begin with the prefix, or all of them for
    // nullptr. Calls that do not match are dropped as well, so a second query with another prefix
    // sees just what was recorded after the first.
    std::vector<std::string> Calls(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& c : qzd3d9::fake::TakeCalls()) {
            if (prefix == nullptr || c.rfind(prefix, 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
};

// Copies vertex count times vertex size bytes, so two meshes can be compared whatever their
// layout. The copy is made before the unlock because the locked pointer is not valid after it.
Bytes VertexBytes(ID3DXMesh* mesh) {
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes out(bytes, bytes + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    return out;
}

// Reads three indices per face as 16-bit values, so it suits meshes made without 32-bit indices.
// For 2 faces it copies 6 indices, which is 12 bytes.
std::vector<std::uint16_t> Indices(ID3DXMesh* mesh) {
    void* data = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<std::uint16_t> out(mesh->GetNumFaces() * 3);
    std::memcpy(out.data(), data, out.size() * 2);
    mesh->UnlockIndexBuffer();
    return out;
}

TEST_F(MeshTest, WriterFilesLoadAndSaveByteForByte) {
    struct Case {
        const char* name;
        MeshFile mesh;
        DWORD faces;
        DWORD fvf;
    } cases[] = {
        {"quad.mesh", qztools::mesh::Quads(1, 0.0f), 2, D3DFVF_XYZ},
        {"quads.mesh", qztools::mesh::Quads(62, 4.0f), 124, D3DFVF_XYZ},
        {"rect.mesh", qztools::mesh::Rect(800, 600, true), 2, D3DFVF_XYZ | D3DFVF_TEX1},
    };
    for (const Case& c : cases) {
        Bytes file = qztools::mesh::Serialize(c.mesh);
        Write(c.name, file);
        CQZMesh mesh;
        ASSERT_EQ(mesh.LoadMeshFile(c.name), S_OK) << c.name;
        ASSERT_NE(mesh.GetMesh(), nullptr);
        EXPECT_EQ(mesh.GetMesh()->GetNumFaces(), c.faces) << c.name;
        EXPECT_EQ(mesh.GetMesh()->GetFVF(), c.fvf) << c.name;
        // The loader has to choose the managed pool and 16-bit indices. An extra option bit would
        // fail this equality, and Indices relies on the 16-bit layout.
        EXPECT_EQ(mesh.GetMesh()->GetOptions(), D3DXMESH_MANAGED) << c.name;
        EXPECT_EQ(VertexBytes(mesh.GetMesh()), c.mesh.vertices) << c.name;
        EXPECT_EQ(Indices(mesh.GetMesh()), c.mesh.indices) << c.name;

        std::string saved = m_dir / (std::string("saved_") + c.name);
        ASSERT_EQ(mesh.SaveMeshFile(saved.c_str()), S_OK);
        std::string back = qztest::ReadFile(saved);
        EXPECT_EQ(back, std::string(file.begin(), file.end())) << c.name;
        // Guards the substr below, which throws when its start lies past the end of the string.
        // Bytes 20 to 23 follow the 16-byte magic and the 4-byte info size, and they must be saved
        // as zeros.
        ASSERT_GE(back.size(), 24u);
        EXPECT_EQ(back.substr(20, 4), std::string(4, '\0'));
    }
    // The rectangle the issue names by its bytes.
    Bytes rect = qztools::mesh::Serialize(qztools::mesh::Rect(1, 1, true));
    const std::uint8_t head[] = {0x56, 0x4F, 0x52, 0x4E, 0x41, 0x43, 0x4B, 0x5F, 0x4D,
                                 0x45, 0x53, 0x48, 0x46, 0x49, 0x4C, 0x45, 0x0C, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,
                                 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00};
    // A 36-byte head, 4 vertices of 20 bytes (position 12, texture coordinates 8) and 6 indices of
    // 2 bytes make 36 + 80 + 12 = 128. Stopping here on a wrong size also keeps the comparison of
    // the head inside the buffer. The quad without texture coordinates gives 36 + 48 + 12 = 96.
    ASSERT_EQ(rect.size(), 128u);
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), rect.begin()));
    EXPECT_EQ(qztools::mesh::Serialize(qztools::mesh::Quads(1, 0.0f)).size(), 96u);
}

TEST_F(MeshTest, TheDumpCommandAgreesWithTheReader) {
    Bytes file = qztools::mesh::Serialize(qztools::mesh::Quads(125, 2.0f));
    Write("string.mesh", file);
    CQZMesh mesh;
    ASSERT_EQ(mesh.LoadMeshFile("string.mesh"), S_OK);
    qztest::ProgramResult dump = qztest::RunProgram({QZMESH_EXE, "dump", m_dir / "string.mesh"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    char want[160];
    // The expected text is built from the mesh the engine loaded, so the command and the engine's
    // reader have to agree. The literal below then catches both being wrong in the same way: 125
    // quads give 125 * 4 = 500 vertices and 125 * 2 = 250 faces.
    std::snprintf(want, sizeof want, "vertices %u\nfaces %u\nfvf 0x%X\nvertex size %u\n",
                  unsigned(mesh.GetMesh()->GetNumVertices()),
                  unsigned(mesh.GetMesh()->GetNumFaces()), unsigned(mesh.GetMesh()->GetFVF()),
                  unsigned(mesh.GetMesh()->GetNumBytesPerVertex()));
    EXPECT_EQ(dump.out, want);
    EXPECT_EQ(dump.out, "vertices 500\nfaces 250\nfvf 0x2\nvertex size 12\n");

    // Keeps the 36-byte head alone. Its counts still promise 500 vertices, so the command has to
    // check them against the file's length, print the reason to its error stream and exit with 1.
    Write("cut.mesh", Bytes(file.begin(), file.begin() + 36));
    qztest::ProgramResult refused = qztest::RunProgram({QZMESH_EXE, "dump", m_dir / "cut.mesh"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("vertices or indices past the end"), std::string::npos)
        << refused.err;
}

TEST_F(MeshTest, MalformedFilesAreRefusedWithALogLineAndNoHandle) {
    // Stand for "change nothing", so that a case can spoil just the header fields or just the
    // serialized bytes.
    auto none = [](MeshFile&) {};
    auto whole = [](Bytes&) {};
    // The base file is one quad: 36 + 48 + 12 = 96 bytes. Cutting it to 83 bytes leaves the
    // vertices one byte short, and dropping the last byte leaves the indices one byte short. An
    // index count of 0x80000000 would need 0x100000000 bytes, which wraps to 0 in 32 bits, so the
    // length check must be done in a wider type.
    struct Case {
        const char* name;
        std::function<void(MeshFile&)> spoilHeader;
        std::function<void(Bytes&)> spoilBytes;
        const char* reason;
    } cases[] = {
        {"wrong magic", [](MeshFile& m) { m.magic = "VORNACK_MESHFILF"; }, whole,
         "not a mesh file"},
        {"info size 13", [](MeshFile& m) { m.infoSize = 13; }, whole, "info size is not 12"},
        {"vertex count 0", [](MeshFile& m) { m.vertexCount = 0; }, whole, "a count of 0"},
        {"index count 0", [](MeshFile& m) { m.indexCount = 0; }, whole, "a count of 0"},
        {"shorter than 36", none, [](Bytes& b) { b.resize(35); }, "36-byte head"},
        {"empty", none, [](Bytes& b) { b.clear(); }, "36-byte head"},
        {"vertices past the end", none, [](Bytes& b) { b.resize(36 + 4 * 12 - 1); },
         "past the end"},
        {"indices past the end", none, [](Bytes& b) { b.pop_back(); }, "past the end"},
        {"a huge vertex count", [](MeshFile& m) { m.vertexCount = 0xFFFFFFFFu; }, whole,
         "more vertices"},
        {"a huge index count", [](MeshFile& m) { m.indexCount = 0x80000000u; }, whole,
         "past the end"},
        {"vertex size 0", [](MeshFile& m) { m.fvf = 0; }, whole, "no vertex size"},
        {"an index at the vertex count", [](MeshFile& m) { m.indices[4] = 4; }, whole,
         "an index past the vertex count"},
        {"65,537 vertices",
         [](MeshFile& m) {
             m.vertexCount = 65537;
             // The vertex data is really supplied, so the file is long enough and the refusal has
             // to come from the limit of 16-bit indices.
             m.vertices.resize(65537 * 12);
         },
         whole, "more vertices than 16-bit indices reach"},
        {"two indices", [](MeshFile& m) { m.indexCount = 2; }, whole, "no whole triangle"},
    };
    for (const Case& c : cases) {
        MeshFile mesh = qztools::mesh::Quads(1, 0.0f);
        // Header changes go in before serializing and byte changes after it, so a shortened file
        // still carries the counts of the full mesh.
        c.spoilHeader(mesh);
        Bytes file = qztools::mesh::Serialize(mesh);
        c.spoilBytes(file);
        Write("bad.mesh", file);
        // Starts the log afresh for each case, because the checks below want the refusal at its
        // very beginning and exactly one line in it.
        ClearLog();
        // Starts with a value that is not null, so the test can tell a handle left alone from one
        // that was reset. A refused load must not write to the caller's handle.
        QZMeshHandle handle(0x12345678u);
        EXPECT_EQ(LoadMesh(&handle, "bad.mesh"), 0) << c.name;
        EXPECT_EQ(handle.GetValue(), 0x12345678u) << c.name;
        EXPECT_EQ(g_MeshManager.GetLiveCount(), 0u) << c.name;
        std::string log = LogText();
        EXPECT_EQ(log.rfind("Mesh file bad.mesh refused: ", 0), 0u) << c.name << ": " << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    }
    // 65,536 vertices are as many as 16-bit indices reach.
    MeshFile most = qztools::mesh::Quads(1, 0.0f);
    // With 65,536 vertices the highest index is 65,535, or 0xFFFF, which still fits in 16 bits.
    // This is the accepted neighbour of the refused 65,537 case.
    most.vertexCount = 65536;
    most.vertices.resize(65536 * 12);
    Write("most.mesh", qztools::mesh::Serialize(most));
    QZMeshHandle handle;
    EXPECT_EQ(LoadMesh(&handle, "most.mesh"), 1);
    EXPECT_FALSE(handle.IsNull());
    // A missing file is the file layer's line, and no handle.
    QZMeshHandle missing;
    EXPECT_EQ(LoadMesh(&missing, "missing.mesh"), 0);
    EXPECT_TRUE(missing.IsNull());
}

TEST_F(MeshTest, SevenIndicesMakeTwoFacesAndSixAreCopied) {
    MeshFile mesh = qztools::mesh::Quads(1, 0.0f);
    // The extra index is 3, below the vertex count of 4, so the file passes the range check. The
    // face count is 7 / 3 = 2, and the seventh index is dropped.
    mesh.indices.push_back(3);
    mesh.indexCount = 7;
    Write("seven.mesh", qztools::mesh::Serialize(mesh));
    QZMeshHandle handle;
    ASSERT_EQ(LoadMesh(&handle, "seven.mesh"), 1);
    CQZMesh* loaded = g_MeshManager.Get(handle);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMesh()->GetNumFaces(), 2u);
    EXPECT_EQ(Indices(loaded->GetMesh()), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    // Its index buffer holds exactly those.
    EXPECT_EQ(Calls("CreateIndexBuffer"),
              (std::vector<std::string>{"CreateIndexBuffer(12,usage=0x0,format=101,pool=1)"}));
}

TEST_F(MeshTest, BindAndTheDrawsMakeTheirCalls) {
    Write("quads.mesh", qztools::mesh::Serialize(qztools::mesh::Quads(3, 4.0f)));
    QZMeshHandle handle;
    ASSERT_EQ(LoadMesh(&handle, "quads.mesh"), 1);
    CQZMesh* mesh = g_MeshManager.Get(handle);
    // Discards what loading recorded, so the list compared below begins with Bind.
    qzd3d9::fake::TakeCalls();
    mesh->Bind();
    EXPECT_EQ(mesh->DrawAll(), D3D_OK);
    // Draws the second quad: vertices 4 to 7, from index 6, 2 triangles. Whole-mesh drawing of 3
    // quads covers 12 vertices and 6 triangles.
    EXPECT_EQ(mesh->DrawIndexed(0, 4, 4, 6, 2), D3D_OK);
    // A base vertex of -4 would reach before the buffer. The call is still recorded, so the mesh
    // passes its arguments through and hands back the device's error instead of checking them
    // itself.
    EXPECT_EQ(mesh->DrawIndexed(-4, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(Calls(nullptr), (std::vector<std::string>{
                                  "SetFVF(0x2)",
                                  "SetIndices(buffer)",
                                  "SetStreamSource(0,buffer,0,12)",
                                  "DrawIndexedPrimitive(4,0,0,12,0,6)",
                                  "DrawIndexedPrimitive(4,0,4,4,6,2)",
                                  "DrawIndexedPrimitive(4,-4,0,4,0,2)",
                              }));
    // A mesh that holds nothing binds and draws nothing.
    CQZMesh empty;
    empty.Bind();
    EXPECT_EQ(empty.DrawAll(), E_FAIL);
    EXPECT_TRUE(Calls(nullptr).empty());
}

TEST_F(MeshTest, ADynamicMeshKeepsItsBytesAcrossALossAndAManagedOneIsLeftAlone) {
    // Puts the mesh handlers on the device callback lists. The dynamic mesh depends on them to be
    // saved and rebuilt around the reset.
    RegisterMeshCallbacks();
    qzd3d9::Switches().strictReset = true;
    auto dynamic = std::make_unique<CQZMesh>();
    ASSERT_EQ(dynamic->CreateFVF(2, 4, D3DXMESH_DYNAMIC, D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    auto managed = std::make_unique<CQZMesh>();
    ASSERT_EQ(managed->CreateFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ), D3D_OK);
    // The sizes are 4 vertices of 16 bytes (position and colour) = 64, and 4 of 12 bytes = 48. The
    // pools differ as well, and that decides which mesh has to be rebuilt after a loss.
    EXPECT_EQ(Calls("CreateVertexBuffer"),
              (std::vector<std::string>{"CreateVertexBuffer(64,usage=0x200,fvf=0x42,pool=0)",
                                        "CreateVertexBuffer(48,usage=0x0,fvf=0x2,pool=1)"}));
    for (CQZMesh* mesh : {dynamic.get(), managed.get()}) {
        void* data = nullptr;
        ASSERT_EQ(mesh->GetMesh()->LockVertexBuffer(0, &data), D3D_OK);
        for (DWORD i = 0; i < mesh->GetMesh()->GetNumBytesPerVertex() * 4; ++i) {
            // Over the 64 bytes of the larger buffer this pattern neither repeats a value nor
            // gives 0, so a buffer that came back zeroed or shifted would not compare equal.
            static_cast<std::uint8_t*>(data)[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        mesh->GetMesh()->UnlockVertexBuffer();
        ASSERT_EQ(mesh->GetMesh()->LockIndexBuffer(0, &data), D3D_OK);
        const std::uint16_t quad[] = {0, 1, 2, 2, 1, 3};
        std::memcpy(data, quad, sizeof quad);
        mesh->GetMesh()->UnlockIndexBuffer();
    }
    Bytes dynamicBefore = VertexBytes(dynamic->GetMesh());
    Bytes managedBefore = VertexBytes(managed->GetMesh());
    // Keeps the address as well as the bytes, to show later that the managed mesh is the same
    // object and not an equal copy.
    ID3DXMesh* managedMesh = managed->GetMesh();
    QZMeshHandle h1;
    QZMeshHandle h2;
    // The unique pointers give up ownership here, and from then on the manager releases the
    // meshes.
    ASSERT_TRUE(g_MeshManager.Add(dynamic.release(), &h1));
    ASSERT_TRUE(g_MeshManager.Add(managed.release(), &h2));

    // The loss is simulated by setting the state. Beginning a scene then has to bring the device
    // back, and the state must read ready again afterwards.
    g_DeviceState = kDeviceLost;
    ASSERT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    EndDirectXGraphicsScene();
    EXPECT_EQ(g_DeviceState, kDeviceReady);
    // The handle stays valid across the loss, but the D3DX mesh inside may be a new one, so it is
    // fetched again. The backup must be gone by now, since it is needed just while the device is
    // reset.
    CQZMesh* back = g_MeshManager.Get(h1);
    ASSERT_NE(back->GetMesh(), nullptr);
    EXPECT_EQ(back->GetBackupMesh(), nullptr);
    EXPECT_EQ(back->GetMesh()->GetOptions(), D3DXMESH_DYNAMIC);
    EXPECT_EQ(back->GetMesh()->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(VertexBytes(back->GetMesh()), dynamicBefore);
    EXPECT_EQ(Indices(back->GetMesh()), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(g_MeshManager.Get(h2)->GetMesh(), managedMesh);
    EXPECT_EQ(VertexBytes(managedMesh), managedBefore);
}

TEST_F(MeshTest, TheQuadFactoryAndTheClones) {
    QZMeshHandle quad;
    ASSERT_EQ(CreateQuadMesh(&quad), 1);
    CQZMesh* mesh = g_MeshManager.Get(quad);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMesh()->GetNumFaces(), 2u);
    EXPECT_EQ(mesh->GetMesh()->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetMesh()->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetMesh()->GetOptions(), D3DXMESH_MANAGED);

    // A clone in place of a held mesh releases that mesh: the device's objects balance.
    int live = script->liveObjects;
    CQZMesh copy;
    ASSERT_EQ(copy.CloneFrom(mesh->GetMesh()), D3D_OK);
    // One mesh accounts for two live objects. Had the first clone not been released, the count
    // would stand at live + 4 instead of live + 2.
    ASSERT_EQ(copy.CloneFrom(mesh->GetMesh()), D3D_OK);
    EXPECT_EQ(script->liveObjects, live + 2);
    // Converting drops the texture coordinates by building a new mesh, and the old one must be
    // released, so the count stays at live + 2.
    ASSERT_EQ(copy.ConvertToFVF(D3DFVF_XYZ), D3D_OK);
    EXPECT_EQ(copy.GetMesh()->GetFVF(), DWORD(D3DFVF_XYZ));
    EXPECT_EQ(script->liveObjects, live + 2);
    // A layout without an FVF form changes nothing.
    D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                   D3DDECL_END()};
    EXPECT_EQ(copy.ConvertToDeclaration(tangent), D3DERR_INVALIDCALL);
    EXPECT_EQ(copy.GetMesh()->GetFVF(), DWORD(D3DFVF_XYZ));
    copy.Release();
    EXPECT_EQ(script->liveObjects, live);
}

TEST_F(MeshTest, XMeshesAreNotReadAndTheCallbacksGoOnTheLists) {
    // The file exists and starts like an .x file, so the failure below cannot be put down to a
    // missing file.
    qztest::WriteFile(m_dir / "a.x", "xof 0303txt 0032\n");
    qztest::D3DLogCapture layer;
    CQZMesh mesh;
    EXPECT_EQ(mesh.LoadX("a.x", nullptr), E_FAIL);
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    // Asserts instead of expecting, because the next line indexes the first captured entry.
    ASSERT_EQ(layer.lines.size(), 1u);
    EXPECT_NE(layer.lines[0].find("D3DXLoadMeshFromXInMemory"), std::string::npos);

    RegisterMeshCallbacks();
    QZMeshHandle quad;
    ASSERT_EQ(CreateQuadMesh(&quad), 1);
    // Runs the release list directly, without a device loss. The quad disappears from the manager
    // because the registration above put the mesh handler on that list.
    RunDeviceReleaseCallbacks();
    EXPECT_EQ(g_MeshManager.GetLiveCount(), 0u);
}

} // namespace
