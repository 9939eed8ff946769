// The two drawings of the controls over the recording device: one sprite and the batch, read
// back from their parameter blocks, their render objects and the rendering manager's tables.

#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/ResourceManager.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "presentation/ui/UISprite.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Handles = std::vector<RenderSystem::RenderObjectHandle>;

// Compares without tolerance. The values checked with it are small whole numbers and binary
// fractions such as 61/64, which a float holds exactly.
bool Same(const D3DXVECTOR4& a, const D3DXVECTOR4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class UISprites : public qztest::UIDeviceTest {
protected:
    void SetUp() override {
        // The script loads an image and adds no controls, so what turns up in the render tables
        // comes from the sprites a test draws itself.
        m_window = Open(0, "AS\\w.as",
                        "void Initialize() { LoadResource('ui\\\\patterns.png', "
                        "'ui\\\\patterns.parts'); }\n");
        ASSERT_NE(m_window, nullptr) << Log();
        ASSERT_EQ(m_window->GetResources().size(), 1u) << Log();
    }
    const ResourceList& Resources() const { return m_window->GetResources(); }
    static RenderSystem::CBaseRenderObject* Object(const CUISpriteObject& sprite) {
        return RenderSystem::g_RenderObjectManager.Get(sprite.GetRenderObject());
    }
    static CVSParamInfo* Params(const CUISpriteObject& sprite) {
        return g_VSParamManager.Get(sprite.GetParams());
    }
    // The draw calls of the object drawn on its own.
    static std::vector<std::string> Draws(const CUISpriteObject& sprite) {
        // The first call throws away what was recorded so far, so the second returns just the
        // calls made by this Render. The prefix test then drops the state and constant calls.
        qzd3d9::fake::TakeCalls();
        Object(sprite)->Render();
        std::vector<std::string> draws;
        for (const std::string& call : qzd3d9::fake::TakeCalls()) {
            if (call.rfind("Draw", 0) == 0) {
                draws.push_back(call);
            }
        }
        return draws;
    }

    CUIWindow* m_window = nullptr;
};

// Checks what Setup leaves behind for either kind of sprite; table is the mesh slot, 0 for the
// single sprite and 1 for the batch. A failed ASSERT returns from this function only, and the
// calling test goes on.
void ExpectSetUp(const CUISpriteObject& sprite, int table) {
    RenderSystem::CBaseRenderObject* object =
        RenderSystem::g_RenderObjectManager.Get(sprite.GetRenderObject());
    CVSParamInfo* params = g_VSParamManager.Get(sprite.GetParams());
    ASSERT_NE(object, nullptr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(object->GetTransformMode(), RenderSystem::kTransformNormal);
    EXPECT_EQ(object->GetCullMode(), DWORD(D3DCULL_NONE));
    ASSERT_EQ(object->GetDepthPresets().Size(), 1u);
    EXPECT_EQ(object->GetDepthPresets()[0], 0u);
    EXPECT_EQ(object->GetBlendPreset(), 0u);
    // The sprites use one texture, so the first stage is on and the other three are off.
    EXPECT_EQ(object->GetStage(0)->IsEnabled(), 1);
    for (std::uint32_t stage = 1; stage < 4; ++stage) {
        EXPECT_EQ(object->GetStage(stage)->IsEnabled(), 0) << stage;
    }
    auto* model = dynamic_cast<RenderSystem::CRenderMesh*>(object->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMesh(), *RenderSystem::g_ResourceManager.m_meshes.Get(table));
    auto* shader = dynamic_cast<RenderSystem::CASMShader*>(object->GetShader());
    ASSERT_NE(shader, nullptr);
    // Shader and sprite must share one parameter block, or the registers the sprite fills would
    // not be the ones the shader draws with.
    EXPECT_EQ(shader->GetVSParams(), sprite.GetParams());
    // The matrix takes registers 0 to 3 and a constant sits in 4, which makes the count 5. Data
    // for the sprites starts at register 5.
    EXPECT_EQ(params->worldViewProjectionRegister, 0);
    EXPECT_TRUE(Same(params->registers[4], D3DXVECTOR4(1, 0, 0, 0)));
    EXPECT_EQ(params->count, 5);
}

TEST_F(UISprites, OneSpriteIsMeshZeroWithShaderZero) {
    CUISprite sprite;
    ASSERT_TRUE(sprite.Setup());
    ExpectSetUp(sprite, 0);
    // A triangle list of 4 vertices and 2 triangles, which is one quad.
    EXPECT_EQ(Draws(sprite), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"});
}

// Pattern k of the image is the cell (16k, 0)-(16k + 16, 16) of the 64x16 texture.
TEST_F(UISprites, OneSpriteDrawsItsPartAtItsPlaceLessHalfAPixel) {
    CUISprite sprite;
    ASSERT_TRUE(sprite.Setup());
    // Different values for each axis and colour channel, so that a mixed-up component cannot pass.
    CUIRenderInfo info;
    info.SetOffset(1.0f, 2.0f, 0.5f);
    info.SetScale(2.0f, 3.0f, 1.0f);
    info.SetRotation(0.0f, 0.0f, 0.5f);
    info.SetColor(0.25f, 0.5f, 0.75f, 1.0f);
    info.resourceIndex = 0;
    info.SetPatNo(2);
    sprite.Draw(D3DXVECTOR3(10.25f, 20.75f, 3.0f), info, Resources(), 3);
    EXPECT_EQ(Table(3), Handles{sprite.GetRenderObject()});
    CVSParamInfo* params = Params(sprite);
    EXPECT_TRUE(Same(params->registers[5], D3DXVECTOR4(0, 0, 16, 16)));
    // Pattern 2 starts at 32 of 64 texels and ends at 48, which gives u from 0.5 to 0.75; v covers
    // the full height. Registers 5 to 7 hold one sprite, so the count goes from 5 to 8.
    EXPECT_TRUE(Same(params->registers[6], D3DXVECTOR4(0.5f, 0, 0.75f, 1)));
    EXPECT_TRUE(Same(params->registers[7], D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f)));
    EXPECT_EQ(params->count, 8);
    RenderSystem::CBaseRenderObject* object = Object(sprite);
    EXPECT_EQ(object->GetStage(0)->GetTexture(), Resources()[0]->texture);
    // Control position plus the info's offset, less half a pixel in x and y: 10.25 + 1 - 0.5 =
    // 10.75 and 20.75 + 2 - 0.5 = 22.25. Depth is just the sum, 3.5. The half pixel lines texel
    // centres up with pixel centres in Direct3D 9.
    EXPECT_EQ(object->GetPosition(), D3DXVECTOR3(10.75f, 22.25f, 3.5f)) << "no rounding";
    EXPECT_EQ(object->GetScale(), D3DXVECTOR3(2, 3, 1));
    EXPECT_TRUE(object->GetRotation() == info.rotation);
}

TEST_F(UISprites, OneSpriteDrawsNothingForIndicesThatNameNothing) {
    CUISprite sprite;
    ASSERT_TRUE(sprite.Setup());
    // The image has four patterns, so 3 is the last that draws and 4 the first that does not.
    // Apart from that first case, each row has one thing wrong with it, so no other check can hide
    // a missing one.
    const struct {
        std::int32_t resource, pattern;
        std::uint8_t visible;
        std::int32_t table;
        bool drawn;
        const char* what;
    } cases[] = {
        {0, 3, 1, 3, true, "the last pattern"},
        {-1, 0, 1, 3, false, "resource -1"},
        {1, 0, 1, 3, false, "resource = count"},
        {INT32_MIN, 0, 1, 3, false, "resource INT32_MIN"},
        {0, -1, 1, 3, false, "pattern -1"},
        {0, 4, 1, 3, false, "pattern = count"},
        {0, 0, 0, 3, false, "hidden"},
        {0, 0, 1, -1, false, "no render table"},
    };
    for (const auto& c : cases) {
        // Empties the tables, so a sprite from the case before is not counted again.
        NewFrame();
        CUIRenderInfo info;
        info.resourceIndex = c.resource;
        info.SetPatNo(c.pattern);
        info.visible = c.visible;
        sprite.Draw(D3DXVECTOR3(0, 0, 0), info, Resources(), c.table);
        EXPECT_EQ(Table(3).size(), c.drawn ? 1u : 0u) << c.what;
    }
    // Table -1 has to be turned away before it reaches the rendering manager; a complaint about an
    // unknown table would mean it got through.
    EXPECT_EQ(Log().find("unknown table"), std::string::npos) << Log();
}

// A missing image and a missing parts file each leave the list as it was, so the resource
// loaded after them is index 1; the loaders name the files, the window adds nothing.
TEST_F(UISprites, AFailedLoadResourceShortensTheListAndShiftsLaterIndices) {
    // The same picture under a second name gives a texture of its own, so comparing textures tells
    // which load an entry came from.
    WriteContent("ui\\other.png", qztest::PatternsImage());
    // Keeps the log as it was, so that the lines checked below are just the ones this window's
    // script adds.
    const std::string before = Log();
    CUIWindow* window = Open(1, "AS\\r.as",
                             "void Initialize() {\n"
                             "  LoadResource('ui\\\\patterns.png', 'ui\\\\patterns.parts');\n"
                             "  LoadResource('ui\\\\missing.png', 'ui\\\\patterns.parts');\n"
                             "  LoadResource('ui\\\\other.png', 'ui\\\\missing.parts');\n"
                             "  LoadResource('ui\\\\other.png', 'ui\\\\patterns.parts');\n"
                             "  AddUIButton(1, 0, 0, 0, 0, 0, 16, 16, DirectPatNo(0), "
                             "DirectPatNo(0), DirectPatNo(0), DirectPatNo(0));\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    const ResourceList& resources = window->GetResources();
    // The first and the last load succeed. The third finds its image but not its parts, and leaves
    // no half-filled entry.
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_NE(resources[1]->texture, resources[0]->texture);
    ASSERT_NE(resources[1]->parts.Get(3), nullptr);

    std::istringstream added(Log().substr(before.size()));
    std::string line;
    int lines = 0;
    while (std::getline(added, line)) {
        ++lines;
        EXPECT_NE(line.find("missing"), std::string::npos) << "a line of the window's own: " << line;
    }
    // Two files are missing, so there is at least one line for each.
    EXPECT_GE(lines, 2) << Log();

    // Index 1 is the image loaded last.
    Pass(5, 5);
    IUIControl* button = window->FindControl(1);
    ASSERT_NE(button, nullptr);
    // Set after the window has opened and passed once, since setting a direct pattern puts the
    // resource index back to 0.
    button->GetRenderInfo()->resourceIndex = 1;
    NewFrame();
    window->Render();
    const Handles drawn = Table(3);
    ASSERT_EQ(drawn.size(), 1u);
    RenderSystem::CBaseRenderObject* object = RenderSystem::g_RenderObjectManager.Get(drawn[0]);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetStage(0)->GetTexture(), resources[1]->texture);
}

TEST_F(UISprites, ABatchWritesFourRegistersASpriteUpTo62InOneDraw) {
    CUISpriteBatch batch;
    ASSERT_TRUE(batch.Setup());
    ExpectSetUp(batch, 1);
    CVSParamInfo* params = Params(batch);
    // Register 8 is the last of the first sprite's four, 5 + 3. The 7 put there shows later that
    // Add writes the fourth component as 0 and does not leave it alone.
    params->registers[8].w = 7.0f;
    const ResourceInfo& resource = *Resources()[0];
    batch.Begin();
    // Offers one sprite more than fits. The patterns repeat every four, while alpha, x and z
    // differ for each sprite, so a block written to the wrong place would show.
    for (std::uint32_t k = 0; k < 63; ++k) {
        const bool written = batch.Add(*resource.parts.Get(k % 4),
                                       D3DXVECTOR4(1, 1, 1, float(k) / 64.0f),
                                       D3DXVECTOR3(float(k) * 16, 0.5f, float(k)));
        EXPECT_EQ(written, k < 62) << k;
    }
    EXPECT_EQ(batch.GetCount(), 62u);
    for (std::uint32_t k : {0u, 1u, 61u}) {
        // Sprite k owns the registers from 5 + 4k: the part, its texture rectangle, the colour and
        // the offset. The last one, k = 61, has 249 to 252, and with 61 % 4 = 1 its u starts at
        // 0.25.
        const int first = 5 + 4 * int(k);
        const float u = float(k % 4) * 0.25f;
        EXPECT_TRUE(Same(params->registers[first], D3DXVECTOR4(0, 0, 16, 16))) << k;
        EXPECT_TRUE(Same(params->registers[first + 1], D3DXVECTOR4(u, 0, u + 0.25f, 1))) << k;
        EXPECT_TRUE(Same(params->registers[first + 2], D3DXVECTOR4(1, 1, 1, float(k) / 64.0f)))
            << k;
        EXPECT_TRUE(Same(params->registers[first + 3], D3DXVECTOR4(float(k) * 16, 0.5f,
                                                                   float(k), 0)))
            << "sprite " << k << "'s offset, its fourth component 0";
    }
    // 5 + 4 * 62 = 253. The refused sprite must neither raise the count nor touch the register
    // after it.
    EXPECT_EQ(params->count, 253);
    EXPECT_TRUE(Same(params->registers[253], D3DXVECTOR4())) << "sprite 62 is not written";
    batch.Draw(D3DXVECTOR3(100, 200, 4), resource.texture, 1);
    EXPECT_EQ(Table(1), Handles{batch.GetRenderObject()});
    RenderSystem::CBaseRenderObject* object = Object(batch);
    // The batch takes the half pixel off once, on the object's position. The sprites' own offsets,
    // checked above, are stored as given.
    EXPECT_EQ(object->GetPosition(), D3DXVECTOR3(99.5f, 199.5f, 4));
    EXPECT_EQ(object->GetScale(), D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(object->GetRotation() == identity);
    EXPECT_EQ(object->GetStage(0)->GetTexture(), resource.texture);
    // 62 quads in a single call: 62 * 4 = 248 vertices and 62 * 2 = 124 triangles.
    EXPECT_EQ(Draws(batch), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,248,0,124)"});

    // Three sprites next time: the draw range follows; none draws nothing.
    NewFrame();
    // Begin starts again at the first sprite, so the draw shrinks to 3 * 4 = 12 vertices and 3 * 2
    // = 6 triangles; the registers left from the larger batch are not drawn.
    batch.Begin();
    for (int k = 0; k < 3; ++k) {
        batch.Add(*resource.parts.Get(0), D3DXVECTOR4(1, 1, 1, 1), D3DXVECTOR3());
    }
    batch.Draw(D3DXVECTOR3(), resource.texture, 1);
    EXPECT_EQ(Draws(batch), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,12,0,6)"});
    NewFrame();
    batch.Begin();
    // With no sprite added, the batch does not enter the table at all, so no draw of zero
    // triangles is issued.
    batch.Draw(D3DXVECTOR3(), resource.texture, 1);
    EXPECT_TRUE(Table(1).empty());
}

TEST_F(UISprites, ReleasingTakesBothHandlesOutOfTheirManagers) {
    // The managers are global and hold the window's own objects as well, so the counts are
    // compared with where they stood and not with 0.
    const std::size_t objects = RenderSystem::g_RenderObjectManager.GetLiveCount();
    const std::size_t blocks = g_VSParamManager.GetLiveCount();
    {
        CUISprite sprite;
        CUISpriteBatch batch;
        ASSERT_TRUE(sprite.Setup());
        ASSERT_TRUE(batch.Setup());
        EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), objects + 2);
        EXPECT_EQ(g_VSParamManager.GetLiveCount(), blocks + 2);
        // Released by hand here and destroyed at the end of the block, the sprite must give its
        // handles back once. The batch is left to its destructor, which covers the other way.
        sprite.Release();
        EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), objects + 1);
        // Drawing a released sprite is nothing.
        CUIRenderInfo info;
        // Pattern 0 of resource 0 in table 3 would be drawn by a sprite that is set up, so the
        // empty table is due to the release.
        info.SetPatNo(0);
        sprite.Draw(D3DXVECTOR3(), info, Resources(), 3);
        EXPECT_TRUE(Table(3).empty());
    }
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), objects);
    EXPECT_EQ(g_VSParamManager.GetLiveCount(), blocks);
}

} // namespace
