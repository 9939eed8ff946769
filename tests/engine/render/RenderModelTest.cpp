// Models, shader-parameter blocks and the state presets on the recording fake.

#include "engine/render/RenderModel.h"
#include "tests/engine/render/RenderFixture.h"
#include "tools/mesh/MeshWriter.h"

#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using Lines = std::vector<std::string>;

// Compares preset lists, shader-parameter blocks and models with what they send to a fake device,
// which records calls as text lines. The fixture starts the device and registers the presets
// before a test body runs. Calls() hands over the recorded lines and empties the record, so a bare
// Calls() throws away earlier lines and the next one sees just the step under test. Arguments
// appear as numeric Direct3D values, so a changed state, value or order gives a different line.
class RenderModelTest : public RenderTest {};

// Stops at the kStateListEnd entry, so a list without it would be read past its end. A null list
// gives an empty vector, which turns a missing preset into a failed comparison, not a crash.
std::vector<std::pair<DWORD, DWORD>> Pairs(const QZStateListEntry* list) {
    std::vector<std::pair<DWORD, DWORD>> out;
    for (; list != nullptr && list->state != kStateListEnd; ++list) {
        out.emplace_back(list->state, list->value);
    }
    return out;
}

TEST_F(RenderModelTest, ThePresetsAsStateLists) {
    RenderSystem::CRenderStateManager& states = RenderSystem::g_RenderStateManager;
    ASSERT_EQ(states.GetDepthPresetCount(), 8u);
    ASSERT_EQ(states.GetBlendPresetCount(), 8u);
    ASSERT_EQ(states.GetTextureStagePresetCount(), 1u);
    ASSERT_EQ(states.GetSamplerPresetCount(), 2u);
    // Columns are depth write, depth test and compare function; rows 4 to 7 repeat rows 0 to 3
    // with LESS. Row 2, for example, tests depth but does not write it.
    const DWORD depth[8][3] = {
        {TRUE, TRUE, D3DCMP_LESSEQUAL},  {FALSE, FALSE, D3DCMP_LESSEQUAL},
        {FALSE, TRUE, D3DCMP_LESSEQUAL}, {TRUE, FALSE, D3DCMP_LESSEQUAL},
        {TRUE, TRUE, D3DCMP_LESS},       {FALSE, FALSE, D3DCMP_LESS},
        {FALSE, TRUE, D3DCMP_LESS},      {TRUE, FALSE, D3DCMP_LESS}};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Pairs(states.GetDepthPreset(i)),
                  (std::vector<std::pair<DWORD, DWORD>>{{D3DRS_ZWRITEENABLE, depth[i][0]},
                                                        {D3DRS_ZENABLE, depth[i][1]},
                                                        {D3DRS_ZFUNC, depth[i][2]}}))
            << i;
    }
    // Blend presets 4 to 7 reuse these four destination factors through i % 4 and add separate
    // alpha factors: preset 5 is SRCALPHA, ONE, then 1, ONE, ONE.
    const DWORD dest[4] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_INVDESTCOLOR,
                           D3DBLEND_INVSRCALPHA};
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::vector<std::pair<DWORD, DWORD>> want = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                     {D3DRS_DESTBLEND, dest[i % 4]},
                                                     {D3DRS_SEPARATEALPHABLENDENABLE, i >= 4}};
        if (i >= 4) {
            want.push_back({D3DRS_SRCBLENDALPHA, D3DBLEND_ONE});
            want.push_back({D3DRS_DESTBLENDALPHA, D3DBLEND_ONE});
        }
        EXPECT_EQ(Pairs(states.GetBlendPreset(i)), want) << i;
    }
    // 3 is 0 and 7 is 4, applied alike.
    for (auto [copy, original] : {std::pair{3u, 0u}, std::pair{7u, 4u}}) {
        Calls();
        states.ApplyBlendPreset(copy);
        Lines applied = Calls();
        states.ApplyBlendPreset(original);
        EXPECT_EQ(applied, Calls()) << copy;
        // Two empty records would also compare equal, so the copy must have sent something.
        EXPECT_FALSE(applied.empty());
    }
    EXPECT_EQ(Pairs(states.GetTextureStagePreset(0)),
              (std::vector<std::pair<DWORD, DWORD>>{{D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                                    {D3DTSS_COLORARG2, D3DTA_CURRENT},
                                                    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                                    {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                                    {D3DTSS_COLOROP, D3DTOP_MODULATE},
                                                    {D3DTSS_ALPHAOP, D3DTOP_MODULATE}}));
    EXPECT_EQ(Pairs(states.GetSamplerPreset(0)),
              (std::vector<std::pair<DWORD, DWORD>>{{D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                                    {D3DSAMP_MAGFILTER, D3DTEXF_POINT}}));
    EXPECT_EQ(Pairs(states.GetSamplerPreset(1)),
              (std::vector<std::pair<DWORD, DWORD>>{{D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                                    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}}));
    // Registering again starts from empty tables; a replaced entry applies its new list.
    CBaseAppRenderProcess::RegisterStatePresets();
    // SetUp has registered the presets once already, so appending would give 16 here.
    EXPECT_EQ(states.GetDepthPresetCount(), 8u);
    states.SetDepthPreset(0, CBaseAppRenderProcess::kDepthPresets[5]);
    EXPECT_EQ(states.GetDepthPreset(0), CBaseAppRenderProcess::kDepthPresets[5]);
    // Index 8 is one past the last entry: the call must not grow the table.
    states.SetDepthPreset(8, CBaseAppRenderProcess::kDepthPresets[5]);
    EXPECT_EQ(states.GetDepthPresetCount(), 8u);
    Calls();
    // The preset number comes first and the stage second, so these set stage 3 and sampler 2.
    states.ApplyTextureStagePreset(0, 3);
    states.ApplySamplerPreset(1, 2);
    EXPECT_EQ(Calls(), (Lines{"SetTextureStageState(3,2,2)", "SetTextureStageState(3,3,1)",
                              "SetTextureStageState(3,5,2)", "SetTextureStageState(3,6,1)",
                              "SetTextureStageState(3,1,4)", "SetTextureStageState(3,4,4)",
                              "SetSamplerState(2,6,2)", "SetSamplerState(2,5,2)"}));
}

TEST_F(RenderModelTest, PixelShaderBlocksStayWithinTheirRegisters) {
    PSParamHandle handle;
    CPSParamInfo* block = CreatePSParamInfo(&handle);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(g_PSParamManager.Get(handle), block);
    EXPECT_EQ(block->count, 0);
    const D3DXVECTOR4 data[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Fills registers 30 and 31; count becomes the highest register written plus one, 32.
    block->Set(30, data, 2);
    EXPECT_EQ(block->count, 32);
    EXPECT_EQ(block->registers[31].w, 8.0f);
    // Register 32 does not exist, so nothing is written: a partial copy would leave data[0].w, 4,
    // in register 31.
    block->Set(31, data, 2);
    EXPECT_EQ(block->registers[31].w, 8.0f);
    // In 32 bits this start plus 2 wraps to 1, so a range check on the sum alone would accept it.
    block->Set(0xFFFFFFFFu, data, 2);
    block->Clear();
    EXPECT_EQ(block->count, 0);
    // Count covers the gap below the start as well: writing register 4 alone gives 5.
    block->Set(4, data, 1);
    EXPECT_EQ(block->count, 5);
    // Append starts at count, here 5, so data[2] lands in register 7.
    block->Append(data, 3);
    EXPECT_EQ(block->count, 8);
    EXPECT_EQ(block->registers[7].x, 9.0f);
    block->Set(29, data, 3);
    EXPECT_EQ(block->count, 32);
    block->Append(data, 1);
    EXPECT_EQ(block->count, 32);
    Calls();
    block->Apply();
    // A count past the 32 registers is clamped and a count of 0 sends nothing, so three Apply
    // calls leave two lines.
    block->count = 40;
    block->Apply();
    block->count = 0;
    block->Apply();
    EXPECT_EQ(Calls(), (Lines{"SetPixelShaderConstantF(0,32)", "SetPixelShaderConstantF(0,32)"}));
    float uploaded[4];
    g_pD3DDevice->GetPixelShaderConstantF(7, uploaded, 1);
    EXPECT_EQ(uploaded[0], 9.0f);
}

TEST_F(RenderModelTest, VertexShaderBlocksUploadTheirCountClamped) {
    VSParamHandle handle;
    CVSParamInfo* block = CreateVSParamInfo(&handle);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 0);
    EXPECT_EQ(block->worldViewProjectionRegister, -1);
    block->registers[255] = D3DXVECTOR4(1, 2, 3, 4);
    Calls();
    // 300 is clamped to 256, while 0 and -5 make no call, which leaves three lines for five
    // counts.
    for (int count : {0, 6, 256, 300, -5}) {
        block->count = count;
        block->Apply();
    }
    EXPECT_EQ(Calls(), (Lines{"SetVertexShaderConstantF(0,6)", "SetVertexShaderConstantF(0,256)",
                              "SetVertexShaderConstantF(0,256)"}));
    float last[4];
    g_pD3DDevice->GetVertexShaderConstantF(255, last, 1);
    EXPECT_EQ(last[3], 4.0f);
    EXPECT_EQ(g_VSParamManager.Remove(&handle), 1);
}

TEST_F(RenderModelTest, MemoryMeshesDrawFromTheirMinimumIndex) {
    struct Vertex {
        float x, y, z;
        DWORD colour;
    };
    static const Vertex vertices[9] = {};
    // The indices run from 5 to 8, which is why the array has nine vertices although a draw uses
    // four. The range below says the same: minimum index 5, 4 vertices, 2 triangles.
    static const std::uint16_t indices[6] = {5, 6, 7, 7, 6, 8};
    RenderSystem::CRenderMemoryMesh mesh;
    mesh.SetData(vertices, D3DFVF_XYZ | D3DFVF_DIFFUSE, 4, indices, 2, D3DPT_TRIANGLELIST);
    EXPECT_EQ(mesh.HasRange(), 0);
    mesh.SetRange(0, 5, 4, 0, 2);
    EXPECT_EQ(mesh.HasRange(), 1);
    Calls();
    EXPECT_EQ(mesh.Draw(), D3D_OK);
    // Without the range the indices reach past the four vertices it counts from 0.
    mesh.ClearRange();
    EXPECT_EQ(mesh.Draw(), D3DERR_INVALIDCALL);
    // The refused draw is recorded too. The stride of 16 comes from the FVF: three floats and a
    // DWORD colour.
    EXPECT_EQ(Calls(), (Lines{"SetFVF(0x42)", "DrawIndexedPrimitiveUP(4,5,4,2,stride=16)",
                              "SetFVF(0x42)", "DrawIndexedPrimitiveUP(4,0,4,2,stride=16)"}));
}

TEST_F(RenderModelTest, MeshModelsDrawTheirRangeOrTheWholeMeshOrNothing) {
    // Four quads give 16 vertices and 8 triangles, the figures in the whole-mesh draws below; the
    // range set later covers half of them.
    std::vector<std::uint8_t> file = qztools::mesh::Serialize(qztools::mesh::Quads(4, 6.0f));
    qztest::WriteFile(m_dir / "bb.mesh", std::string(file.begin(), file.end()));
    QZMeshHandle mesh;
    ASSERT_EQ(LoadMesh(&mesh, "bb.mesh"), 1);
    RenderSystem::CRenderMesh model(mesh);
    Calls();
    EXPECT_EQ(model.Draw(), D3D_OK);
    model.SetRange(0, 0, 8, 0, 4);
    EXPECT_EQ(model.HasRange(), 1);
    EXPECT_EQ(model.Draw(), D3D_OK);
    model.ClearRange();
    EXPECT_EQ(model.Draw(), D3D_OK);
    EXPECT_EQ(Calls({"Draw"}), (Lines{"DrawIndexedPrimitive(4,0,0,16,0,8)",
                                      "DrawIndexedPrimitive(4,0,0,8,0,4)",
                                      "DrawIndexedPrimitive(4,0,0,16,0,8)"}));
    // A handle that names no mesh draws nothing and touches nothing.
    QZMeshHandle stale = mesh;
    // Remove takes the handle by address, so the copy above keeps the old value for the stale
    // case.
    g_MeshManager.Remove(&mesh);
    RenderSystem::CRenderMesh gone(stale);
    RenderSystem::CRenderMesh none;
    EXPECT_EQ(gone.Draw(), S_OK);
    EXPECT_EQ(none.Draw(), S_OK);
    EXPECT_TRUE(Calls().empty());
}

} // namespace
