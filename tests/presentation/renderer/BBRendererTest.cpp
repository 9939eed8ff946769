// The billboard batch on the recording fake: what it is made of, the registers each shown
// billboard fills, the draw range, and the billboards it passes over.

#include "presentation/renderer/BBRenderer.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/ResourceManager.h"
#include "tests/presentation/renderer/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::Values;

// Two parts sources are allocated and only number 1 is loaded, with a texture cut into two
// patterns. The batch takes its parts from there and goes into layer 2.
class Billboards : public qztest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        Parts().Alloc(2);
        ASSERT_TRUE(Parts().Get(1)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
        batch.Create();
        batch.SetSourceManager(sources.get());
        batch.SetResourceIndex(1);
        batch.SetRegistTable(2);
    }
    void TearDown() override {
        // The batch was created on top of the base fixture, so it is released before that is torn
        // down.
        batch.Release();
        RendererTest::TearDown();
    }
    // Follows the batch's shader to its parameter block. The result is a reference into the
    // manager, so it shows what the latest Draw wrote.
    CVSParamInfo& Params() {
        auto* shader = static_cast<RenderSystem::CASMShader*>(batch.GetRenderObject()->GetShader());
        return *g_VSParamManager.Get(shader->GetVSParams());
    }
    // The draw calls of the layer the batch went into.
    std::vector<std::string> DrawnCalls() {
        Calls();
        // Draw only puts the batch into its layer; the device calls come when the layer is sorted
        // and drawn.
        manager->SortTable(2);
        manager->DrawDescending();
        return Calls({"DrawIndexedPrimitive"});
    }

    BBRenderer batch;
};

TEST_F(Billboards, TheBatchIsMadeOfTheBillboardMeshAndShaderSampledLinear) {
    const RenderSystem::CBaseRenderObject* object = batch.GetRenderObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTransformMode(), RenderSystem::kTransformNormal);
    EXPECT_EQ(object->GetCullMode(), DWORD(D3DCULL_NONE));
    ASSERT_EQ(object->GetDepthPresets().Size(), 1u);
    EXPECT_EQ(object->GetDepthPresets()[0], 0u);
    const RenderSystem::CSpriteTextureInfoNode* stage = object->GetStage(0);
    EXPECT_EQ(stage->IsEnabled(), 1);
    ASSERT_EQ(stage->GetSamplerPresets().Size(), 1u);
    EXPECT_EQ(stage->GetSamplerPresets()[0], 1u);
    EXPECT_EQ(object->GetStage(1)->IsEnabled(), 0);
    auto* mesh = dynamic_cast<RenderSystem::CRenderMesh*>(object->GetModel());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMesh(), *RenderSystem::g_ResourceManager.m_meshes.Get(4));
    auto* shader = dynamic_cast<RenderSystem::CASMShader*>(object->GetShader());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetVertexShader(), *RenderSystem::g_ResourceManager.m_vertexShaders.Get(4));
    EXPECT_TRUE(shader->GetPixelShader().IsNull());
    // The matrix starts at c0 and takes four registers, and c4 holds a constant, so the billboards
    // begin at c5.
    EXPECT_EQ(Params().worldViewProjectionRegister, 0);
    EXPECT_EQ(Values(Params().registers[4]), (std::vector<float>{1, 0, 0, 0}));
    for (const BBRenderer::Billboard& billboard : batch.billboards) {
        EXPECT_EQ(billboard.rendering, 0);
    }
    batch.Draw();
    EXPECT_TRUE(Layer(2).empty()) << "no billboard is on";
}

TEST_F(Billboards, TwoShownBillboardsFillTheFirstTwoRegisterGroupsInOneDraw) {
    // Slots 3 and 17 lie apart to show that register groups are packed in the order of the shown
    // billboards and do not follow the slot number.
    BBRenderer::Billboard& first = batch.billboards[3];
    first.rendering = 1;
    first.position = D3DXVECTOR3(10, 20, 30);
    first.scale = D3DXVECTOR3(2, 3, 4);
    first.colour = D3DXVECTOR4(1, 0.5f, 0.25f, 0.75f);
    first.pattern = 0;
    BBRenderer::Billboard& second = batch.billboards[17];
    // Scale and colour are left alone here. The checks below therefore also show their starting
    // values: a scale of 1 and opaque white.
    second.rendering = 1;
    second.position = D3DXVECTOR3(-5, 6, 7);
    second.rotation = D3DXVECTOR3(0.3f, 0.2f, 0.1f);
    second.pattern = 1;
    batch.SetBlendRenderState(1);
    batch.Draw();
    ASSERT_EQ(Layer(2).size(), 1u);
    const CVSParamInfo& params = Params();
    // Billboard 3 in c5 to c10: its world's columns, colour, texels, drawing rectangle.
    EXPECT_EQ(Values(params.registers[5]), (std::vector<float>{2, 0, 0, 10}));
    EXPECT_EQ(Values(params.registers[6]), (std::vector<float>{0, 3, 0, 20}));
    EXPECT_EQ(Values(params.registers[7]), (std::vector<float>{0, 0, 4, 30}));
    EXPECT_EQ(Values(params.registers[8]), (std::vector<float>{1, 0.5f, 0.25f, 0.75f}));
    // Pattern 0 is the left half of the texture, u from 0 to 0.5 over the full height. Pattern 1,
    // checked further down, is the right half.
    EXPECT_EQ(Values(params.registers[9]), (std::vector<float>{0, 0, 0.5f, 1}));
    // Left, top, right and bottom of a 32 by 32 rectangle whose corner is at 5, 7.
    EXPECT_EQ(Values(params.registers[10]), (std::vector<float>{5, 7, 37, 39}));
    // Billboard 17 in c11 to c16.
    D3DXMATRIX rotation, translation;
    // The vector's x is used as yaw, about the y axis, its y as pitch, about the x axis, and its z
    // as roll.
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, 0.2f, 0.1f);
    D3DXMatrixTranslation(&translation, -5, 6, 7);
    // Direct3D multiplies row vectors from the left, so the billboard turns about its own origin
    // first and is moved afterwards.
    const D3DXMATRIX world = rotation * translation;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Values(params.registers[11 + row]),
                  (std::vector<float>{world.m[0][row], world.m[1][row], world.m[2][row],
                                      world.m[3][row]}))
            << row;
    }
    EXPECT_EQ(Values(params.registers[14]), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Values(params.registers[15]), (std::vector<float>{0.5f, 0, 1, 1}));
    EXPECT_EQ(Values(params.registers[16]), (std::vector<float>{-16, -16, 16, 16}));
    // Five registers come before the billboards and each takes six: 5 + 6 * 2 = 17.
    EXPECT_EQ(params.count, 17);
    EXPECT_EQ(batch.GetRenderObject()->GetBlendPreset(), 1u);
    EXPECT_EQ(batch.GetRenderObject()->GetStage(0)->GetTexture(), Parts().Get(1)->GetTexture());
    // The 4 in front is the triangle list type. Two billboards are two quads, with 8 vertices and
    // 4 triangles.
    EXPECT_EQ(DrawnCalls(), (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,8,0,4)"}));
}

TEST_F(Billboards, ABillboardWithoutItsPartIsSkippedAndNotCounted) {
    batch.billboards[3].rendering = 1;
    // The parts file has no pattern 5, so slot 3 is passed over although it is on. Slot 17 then
    // moves up into the first group at c5, and the count is 5 + 6 = 11.
    batch.billboards[3].pattern = 5;
    batch.billboards[17].rendering = 1;
    batch.billboards[17].pattern = 1;
    batch.billboards[17].position = D3DXVECTOR3(1, 2, 3);
    batch.Draw();
    ASSERT_EQ(Layer(2).size(), 1u);
    EXPECT_EQ(Values(Params().registers[5]), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Values(Params().registers[10]), (std::vector<float>{-16, -16, 16, 16}));
    EXPECT_EQ(Params().count, 11);
    EXPECT_EQ(DrawnCalls(), (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"}));
    // With none left to draw, nothing goes into the layer.
    batch.billboards[17].pattern = 7;
    // Starts a new frame so that the batch put into the layer by the earlier Draw is not found
    // again.
    NewFrame();
    batch.Draw();
    EXPECT_TRUE(Layer(2).empty());
}

TEST_F(Billboards, AllThirtyTwoFitTheBlockAndAMissingSourceDrawsNothing) {
    // No pattern is set, so all of them use the initial one, which the parts source has.
    for (BBRenderer::Billboard& billboard : batch.billboards) {
        billboard.rendering = 1;
    }
    batch.Draw();
    // The block ends at 5 + 192 = 197 registers, and 32 quads make 128 vertices and 64 triangles.
    EXPECT_EQ(Params().count, 5 + 6 * 32);
    EXPECT_EQ(DrawnCalls(), (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,128,0,64)"}));
    // Source 0 was allocated but not loaded, and 2 is just past the two allocated.
    for (uint32_t index : {0u, 2u}) {
        batch.SetResourceIndex(index);
        NewFrame();
        batch.Draw();
        EXPECT_TRUE(Layer(2).empty()) << "parts source " << index;
    }
    // This batch is given no source manager, so its one shown billboard has no parts to look up
    // and Draw has to leave without adding anything.
    BBRenderer alone;
    alone.Create();
    alone.billboards[0].rendering = 1;
    alone.Draw();
    EXPECT_TRUE(Layer(0).empty()) << "without the render sources";
}

} // namespace
