// The shader binding of render objects on the recording fake: the vertex shader's block with
// the object's matrix, the fixed-function stage, missing shaders and matrix registers.

#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "tests/engine/render/RenderFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using Lines = std::vector<std::string>;

// The tests set shaders and parameter blocks on a CASMShader, call Apply or Render, and compare
// the device calls the fake recorded. Both shaders are created through the game's managers, so a
// test can use a live handle or one that names nothing.
class ASMShaderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::vector<std::uint8_t> vs = qztest::ShaderFixture("colour.vso");
        std::vector<std::uint8_t> ps = qztest::ShaderFixture("tinted.pso");
        ASSERT_EQ(CreateVertexShaderFromMemory(&vertexShader, vs.data(), UINT(vs.size())), 1);
        ASSERT_EQ(CreatePixelShaderFromMemory(&pixelShader, ps.data(), UINT(ps.size())), 1);
        // Calls empties the record as it returns it. Calling it here and dropping the result keeps
        // the creation calls out of the tests' expectations.
        Calls();
    }
    void TearDown() override {
        // The reverse of SetUp: what was added on top of the base fixture goes before the base is
        // taken down.
        g_VertexShaderManager.ReleaseAll();
        g_PixelShaderManager.ReleaseAll();
        g_TextureManager.ReleaseAll();
        RenderTest::TearDown();
    }
    // The vertex constants the device holds.
    static std::vector<float> Registers(UINT first, UINT count) {
        // Four floats for each register, read back from the device and not from the parameter
        // block, so this shows what was really uploaded.
        std::vector<float> out(count * 4);
        g_pD3DDevice->GetVertexShaderConstantF(first, out.data(), count);
        return out;
    }

    Handle<_tagQZVertexShader> vertexShader;
    Handle<_tagQZPixelShader> pixelShader;
};

std::vector<float> Floats(const D3DXMATRIX& m) {
    // The matrix is sixteen floats in a row, so the range from the first element to one past the
    // last copies it row by row.
    return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

TEST_F(ASMShaderTest, TheMatrixRegisterGetsTheTransposedWorldViewProjection) {
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMatrixTranslation(&view, 3, -4, 300);
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 800, 600, 0, 1, 601);
    g_pD3DDevice->SetTransform(D3DTS_VIEW, &view);
    g_pD3DDevice->SetTransform(D3DTS_PROJECTION, &projection);
    // Takes no arguments, so the view and projection have to be set on the device before it runs.
    RenderSystem::UpdateViewProjection();
    // A rotation is not symmetric, so a forgotten transpose would change the result.
    D3DXMatrixRotationZ(&RenderSystem::g_CurrentWorld, 0.5f);
    // The order for row vectors: world first, projection last. The transpose below puts one column
    // in each register.
    D3DXMATRIX want = RenderSystem::g_CurrentWorld * view * projection;
    D3DXMatrixTranspose(&want, &want);
    Calls();

    // Register 0 with a count of 4 uploads the matrix alone, and -1 means that no matrix is
    // wanted. Register 252 is the last that fits, as its four rows fill 252 to 255.
    struct Case {
        int matrixRegister;
        int count;
        Lines constants;
    } cases[] = {
        {0, 4, {"SetVertexShaderConstantF(0,4)"}},
        {-1, 6, {"SetVertexShaderConstantF(0,6)"}},
        {252, 256, {"SetVertexShaderConstantF(0,256)"}},
    };
    for (const Case& c : cases) {
        VSParamHandle handle;
        CVSParamInfo* block = CreateVSParamInfo(&handle);
        block->worldViewProjectionRegister = c.matrixRegister;
        block->count = c.count;
        for (int r = 0; r < kVSParamRegisters; ++r) {
            // The x value is the register's own number, so a block uploaded at the wrong offset
            // shows.
            block->registers[r] = D3DXVECTOR4(float(r), 0.5f, -1, 2);
        }
        // A copy of all 256 registers, 1024 floats, taken before Apply so that the case without a
        // matrix can show the block untouched.
        std::vector<float> before(&block->registers[0].x, &block->registers[0].x + 256 * 4);
        RenderSystem::CASMShader shader;
        shader.SetVertexShader(vertexShader);
        shader.SetVSParams(handle);
        EXPECT_EQ(shader.Apply(), 1) << c.matrixRegister;
        // SetTransform is in the filter although none is expected: with a vertex shader bound, the
        // world matrix must not also go to the fixed-function stage.
        Lines calls = Calls({"SetVertexShader", "SetVertexShaderConstantF", "SetPixelShader",
                             "SetTransform"});
        Lines expected = {"SetVertexShader(shader)"};
        expected.insert(expected.end(), c.constants.begin(), c.constants.end());
        expected.push_back("SetPixelShader(null)");
        EXPECT_EQ(calls, expected) << c.matrixRegister;
        if (c.matrixRegister >= 0) {
            EXPECT_EQ(Registers(c.matrixRegister, 4), Floats(want)) << c.matrixRegister;
        } else {
            // Nothing of the block is changed.
            EXPECT_EQ(std::vector<float>(&block->registers[0].x, &block->registers[0].x + 1024),
                      before);
            // Six registers of four floats each, hence the first 24 values.
            EXPECT_EQ(Registers(0, 6), std::vector<float>(before.begin(), before.begin() + 24));
        }
        g_VSParamManager.Remove(&handle);
    }
}

TEST_F(ASMShaderTest, WithoutAVertexShaderTheWorldGoesToTheFixedFunctionStage) {
    D3DXMatrixTranslation(&RenderSystem::g_CurrentWorld, 7, 8, 9);
    PSParamHandle handle;
    CPSParamInfo* block = CreatePSParamInfo(&handle);
    const D3DXVECTOR4 tint(0.5f, 1, 1, 1);
    block->Set(0, &tint, 1);
    RenderSystem::CASMShader shader;
    shader.SetVertexShader(vertexShader);
    // This handle must not survive ClearVertexShader, which drops the parameters together with the
    // shader; the list of calls below has no vertex constants.
    shader.SetVSParams(VSParamHandle(0x00010001u));
    shader.ClearVertexShader();
    shader.SetPixelShader(pixelShader);
    shader.SetPSParams(handle);
    EXPECT_EQ(shader.Apply(), 1);
    // State 256 is D3DTS_WORLD. The pixel constants follow their shader, one register starting at
    // 0.
    EXPECT_EQ(Calls({"SetVertexShader", "SetVertexShaderConstantF", "SetPixelShader",
                     "SetTransform"}),
              (Lines{"SetVertexShader(null)", "SetTransform(256)", "SetPixelShader(shader)",
                     "SetPixelShaderConstantF(0,1)"}));
    D3DXMATRIX world;
    g_pD3DDevice->GetTransform(D3DTS_WORLD, &world);
    // The fixed-function stage takes the matrix as it is, not transposed as the registers need it.
    EXPECT_EQ(world, RenderSystem::g_CurrentWorld);
    // A parameter handle that names nothing is skipped; clearing the pixel shader clears its
    // parameters.
    shader.SetPSParams(PSParamHandle(0x7FFF0003u));
    EXPECT_EQ(shader.Apply(), 1);
    shader.ClearPixelShader();
    shader.SetPixelShader(pixelShader);
    EXPECT_EQ(shader.Apply(), 1);
    EXPECT_EQ(Calls({"SetPixelShader"}), (Lines{"SetPixelShader(shader)", "SetPixelShader(shader)"}));
}

TEST_F(ASMShaderTest, AMissingShaderDrawsNothingAndIsLoggedOncePerHandle) {
    struct Vertex {
        float x, y, z;
    };
    static const Vertex vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    static const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto object = std::make_unique<RenderSystem::CBaseRenderObject>();
    auto* model = new RenderSystem::CRenderMemoryMesh();
    model->SetData(vertices, D3DFVF_XYZ, 4, indices, 2, D3DPT_TRIANGLELIST);
    object->SetModel(model);
    auto* shader = new RenderSystem::CASMShader();
    object->SetShader(shader);
    // Remove is given the address of vertexShader, so the old value is copied first to have a
    // handle whose shader is gone.
    Handle<_tagQZVertexShader> gone = vertexShader;
    g_VertexShaderManager.Remove(&vertexShader);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* logged;
    } cases[] = {
        {"a vertex shader handle that names nothing", [&] { shader->SetVertexShader(gone); },
         "Render object not drawn: no vertex shader for handle"},
        {"a pixel shader handle that names nothing",
         [&] {
             // The missing vertex shader of the first case is still set here and has to go, so
             // that this case tests the pixel shader alone.
             shader->ClearVertexShader();
             shader->SetPixelShader(Handle<_tagQZPixelShader>(0x00090009u));
         },
         "Render object not drawn: no pixel shader for handle"},
    };
    for (const Case& c : cases) {
        c.setUp();
        ClearLog();
        Calls();
        // Three frames against one expected log line show that the message is not repeated for the
        // same handle.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(object->Render(), E_FAIL) << c.name;
        }
        // Nothing is drawn, and neither kind of shader is bound on the way to the failure.
        EXPECT_TRUE(Calls({"Draw", "SetVertexShader(shader)", "SetPixelShader(shader)"}).empty())
            << c.name;
        std::string log = LogText();
        // Searching backwards from position 0 matches only at the start, so this tests for a
        // prefix; the handle's value that follows is left open.
        EXPECT_EQ(log.rfind(c.logged, 0), 0u) << c.name << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    }
    // With the pixel shader there again, the object draws.
    shader->SetPixelShader(pixelShader);
    EXPECT_EQ(object->Render(), D3D_OK);
    EXPECT_EQ(Calls({"Draw"}).size(), 1u);
}

TEST_F(ASMShaderTest, AMatrixRegisterWithoutRoomForFourRowsWritesNothing) {
    // A matrix at 253 would need registers 253 to 256, one more than there are. The value -2 shows
    // that only -1 quietly means no matrix, and 1 << 30 is large enough to overflow a 32-bit byte
    // offset at 16 bytes a register.
    for (int reg : {253, 255, 256, -2, 1 << 30}) {
        VSParamHandle handle;
        CVSParamInfo* block = CreateVSParamInfo(&handle);
        block->worldViewProjectionRegister = reg;
        block->count = 256;
        for (int r = 0; r < kVSParamRegisters; ++r) {
            block->registers[r] = D3DXVECTOR4(1, 2, 3, 4);
        }
        RenderSystem::CASMShader shader;
        shader.SetVertexShader(vertexShader);
        shader.SetVSParams(handle);
        ClearLog();
        EXPECT_EQ(shader.Apply(), 1) << reg;
        // The second Apply must not log again, since the whole log is compared with a single line
        // below.
        EXPECT_EQ(shader.Apply(), 1) << reg;
        for (int r = 0; r < kVSParamRegisters; ++r) {
            // All registers are checked, so a write at a clamped or wrapped position would be
            // found too.
            ASSERT_EQ(block->registers[r].x, 1.0f) << reg << " " << r;
        }
        EXPECT_EQ(LogText(), "World-view-projection register out of range " + std::to_string(reg) +
                                 "\n");
        g_VSParamManager.Remove(&handle);
    }
}

TEST_F(ASMShaderTest, TheTextureCacheBindsRealTexturesAndBindsAgainAfterAReset) {
    Handle<_tagQZTexture> a;
    Handle<_tagQZTexture> b;
    ASSERT_EQ(CreateTexture(&a, D3DFMT_A8R8G8B8, 8, 8, 0), 1);
    ASSERT_EQ(CreateTexture(&b, D3DFMT_A8R8G8B8, 8, 8, 0), 1);
    RenderSystem::CRenderElementManager& cache = manager->GetElementManager();
    Calls();
    cache.SetTexture(0, a);
    // The stage already holds this texture, so no device call is made; stage 1 on the next line is
    // tracked on its own and does need one.
    cache.SetTexture(0, a);
    cache.SetTexture(1, a);
    cache.SetTexture(0, b);
    // A handle that names no texture binds none, and counts as held.
    cache.SetTexture(0, Handle<_tagQZTexture>(0x00200020u));
    cache.ClearTexture(0);
    cache.ClearTexture(0);
    // Seven requests give five device calls. The repeated texture and the second clear are
    // skipped, while the first clear still sets null because the cache held the unknown handle.
    EXPECT_EQ(Calls({"SetTexture"}),
              (Lines{"SetTexture(0,texture)", "SetTexture(1,texture)", "SetTexture(0,texture)",
                     "SetTexture(0,null)", "SetTexture(0,null)"}));
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference to what it returns, hence the Release after each comparison.
    g_pD3DDevice->GetTexture(1, &bound);
    EXPECT_EQ(bound, g_TextureManager.Get(a)->GetTexture());
    bound->Release();
    // The device unbinds everything on a reset; the reset list empties the cache.
    AddDeviceResetCallback(&RenderSystem::OnResetDeviceTextureCache);
    // With the state set to lost, beginning the scene resets the device and so runs the reset
    // list.
    g_DeviceState = kDeviceLost;
    ASSERT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    EndDirectXGraphicsScene();
    Calls();
    // Stage 1 held this same texture before the reset. Had the cache kept its entry, the request
    // would be skipped and the stage would stay empty on the device.
    cache.SetTexture(1, a);
    EXPECT_EQ(Calls({"SetTexture"}), (Lines{"SetTexture(1,texture)"}));
    g_pD3DDevice->GetTexture(1, &bound);
    EXPECT_EQ(bound, g_TextureManager.Get(a)->GetTexture());
    bound->Release();
    cache.ClearTexture(1);
}

} // namespace
