// The string renderer on the recording fake, over text buffers laid out with the sample's
// Gothic face: what its render object is made of, which glyphs each draw writes into which
// registers and how many quads it draws, how it chooses its buffer, and its record.

#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/ResourceManager.h"
#include "presentation/text/StringRendererManager.h"
#include "tests/presentation/renderer/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using qztest::Bytes;
using qztest::Values;
using RenderSystem::CBaseRenderObject;

// Lets a glyph rectangle be compared with a shader register as a plain list of four floats. The
// order left, top, right, bottom is the order in which the renderer is expected to fill a
// register's components, so changing it here would break every register check below.
std::vector<float> Values(const TextRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// "あ" repeated.
std::string Repeated(size_t count) {
    // Each glyph is one double-byte character, so the text is twice as many bytes as glyphs: 130
    // glyphs make 260 bytes. The tests count glyphs, never bytes.
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += "\x82\xA0";
    }
    return text;
}

class StringRenderers : public qztest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
        ASSERT_EQ(info->ChooseFormats(D3DFMT_X8R8G8B8, 0), 1);
        // Constructing the manager also publishes it as the instance that GetInstancePtr returns.
        // The tests refer to its buffers by the indices asserted here, so the order of the two
        // AddBuffer calls matters.
        buffers = std::make_unique<CStringRendererManager>();
        // Room for 29 glyphs a line and six lines.
        ASSERT_EQ(buffers->AddBuffer(24, kTextFaceGothic, 720, 200, 24, 32, 0, true), 0);
        ASSERT_EQ(buffers->AddBuffer(24, kTextFaceGothic, 240, 32, 24, 32, 0, true), 1);
    }
    void TearDown() override {
        // Reset by hand because the member itself would only be destroyed after TearDown, when the
        // device info and the base fixture's set-up are already gone. The order is the reverse of
        // SetUp.
        buffers.reset();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        RendererTest::TearDown();
    }
    // Replaces the buffer's whole text: clearing and writing both happen between Begin and End,
    // and the reveal count is set last. A reveal of 0 shows no glyph, and 0xFFFFFFFF shows all of
    // them however long the text is.
    void Write(int32_t index, const std::string& text, uint32_t reveal) const {
        CStringRenderTexture* buffer = buffers->GetTextBuffer(index);
        buffer->Begin();
        buffer->ClearTexture();
        buffer->SetText(text, 255, 255, 255);
        buffer->End();
        buffer->SetRevealCount(reveal);
    }
    // The renderer belongs to the manager that creates it, so the pointer is only borrowed and
    // dies when that manager is cleared. Tests that need two renderers at once pass different ids.
    CStringRenderer* Make(uint32_t id = 7) const {
        CStringRenderer* renderer = renderers->CreateStringRenderer(id);
        renderer->SetSourceManager(sources.get());
        return renderer;
    }
    // Returns the live parameter block, not a copy, so a reference taken before a later Draw or
    // SetColor shows the new values. The cast is unchecked and the handle is dereferenced
    // directly: the object must carry a CASMShader with a valid vertex parameter block.
    static CVSParamInfo& Params(const CBaseRenderObject& object) {
        auto* shader = static_cast<const RenderSystem::CASMShader*>(object.GetShader());
        return *g_VSParamManager.Get(shader->GetVSParams());
    }
    // The draws the layer makes, as the fake records them.
    std::vector<std::string> DrawLayer(uint32_t table) {
        // The result is dropped on purpose: reading the calls here keeps earlier ones out of the
        // list returned below. A renderer's Draw only places its objects in a layer; the device
        // draws come from sorting that layer and then drawing it.
        Calls();
        manager->SortTable(table);
        manager->DrawDescending();
        return Calls({"DrawIndexedPrimitive"});
    }
    static Bytes Record(const IRenderer& renderer) {
        QZLib::binary_ostream<256> out;
        renderer.Write(out);
        return qztest::RecordBytes(out);
    }

    std::unique_ptr<CStringRendererManager> buffers;
};

TEST_F(StringRenderers, ItIsListFiveMadeOfTheStringMeshAndShader) {
    CStringRenderer* renderer = Make(7);
    EXPECT_EQ(renderers->GetStringRenderer(7), renderer);
    EXPECT_EQ(renderers->GetRenderer(7), renderer);
    EXPECT_EQ(renderers->GetSingleTextureRenderer(7), nullptr);
    EXPECT_EQ(renderers->GetList(kRendererString).size(), 1u);
    EXPECT_TRUE(renderer->IsRendering()) << "a new one is drawn";

    const CBaseRenderObject* object = renderer->GetRenderObject();
    ASSERT_NE(object, nullptr);
    // Copied into vectors so that the whole preset list is compared; an additional preset would
    // fail the test as surely as a wrong one.
    EXPECT_EQ(std::vector<unsigned long>(object->GetDepthPresets().begin(),
                                         object->GetDepthPresets().end()),
              std::vector<unsigned long>{1});
    EXPECT_EQ(object->GetCullMode(), DWORD(D3DCULL_NONE));
    EXPECT_EQ(object->GetStage(0)->IsEnabled(), 1);
    for (uint32_t i = 1; i < RenderSystem::kRenderStages; ++i) {
        EXPECT_EQ(object->GetStage(i)->IsEnabled(), 0) << i;
    }
    const auto& samplers = object->GetStage(0)->GetSamplerPresets();
    EXPECT_EQ(std::vector<unsigned long>(samplers.begin(), samplers.end()),
              std::vector<unsigned long>{0})
        << "point sampled";
    // The dynamic_cast gives null if the model is of another type, which the assertion below turns
    // into a clean stop instead of a bad read.
    auto* mesh = dynamic_cast<const RenderSystem::CRenderMesh*>(object->GetModel());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMesh(), *RenderSystem::g_ResourceManager.m_meshes.Get(3));
    auto* shader = static_cast<const RenderSystem::CASMShader*>(object->GetShader());
    EXPECT_EQ(shader->GetVertexShader(), *RenderSystem::g_ResourceManager.m_vertexShaders.Get(3));
    EXPECT_TRUE(shader->GetPSParams().IsNull());
    const CVSParamInfo& params = Params(*object);
    // The register layout the other tests build on: the matrix starts at c0 and, being four by
    // four, takes c0 to c3; c4 holds a constant, c5 the colour, white until SetColor is called,
    // and the glyph pairs start at c6.
    EXPECT_EQ(params.worldViewProjectionRegister, 0);
    EXPECT_EQ(Values(params.registers[4]), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(Values(params.registers[5]), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Record(*renderer).size(), 72u);
}

TEST_F(StringRenderers, EachRevealedGlyphGetsItsTwoRegistersAndOneQuad) {
    Write(1, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", 0); // あいうえお
    // No test hands the buffer manager to the renderer, so the published instance has to be the
    // fixture's own for the indices given to SetSource to mean these buffers.
    CStringRendererManager* published = CStringRendererManager::GetInstancePtr();
    ASSERT_EQ(published, buffers.get());
    CStringRenderTexture* buffer = buffers->GetTextBuffer(1);
    ASSERT_EQ(buffer->GetCharCount(), 5u);
    CStringRenderer* renderer = Make();
    renderer->SetRegistTable(3);
    renderer->SetSource(1);
    const struct {
        const char* name;
        uint32_t reveal;
        uint32_t glyphs;
    } cases[] = {{"reveal 0", 0, 0}, {"reveal 3", 3, 3}, {"all", 0xFFFFFFFF, 5}};
    for (const auto& c : cases) {
        buffer->SetRevealCount(c.reveal);
        NewFrame();
        renderer->Draw();
        const std::vector<RenderSystem::RenderObjectHandle> layer = Layer(3);
        // With nothing revealed the object must not even enter the layer, so both the layer and
        // the device calls are checked.
        if (c.glyphs == 0) {
            EXPECT_TRUE(layer.empty()) << c.name;
            EXPECT_TRUE(DrawLayer(3).empty()) << c.name;
            continue;
        }
        ASSERT_EQ(layer.size(), 1u) << c.name;
        EXPECT_EQ(layer[0], renderer->GetRenderObjectHandle()) << c.name;
        const CVSParamInfo& params = Params(*renderer->GetRenderObject());
        // A lower bound only: three glyphs need 6 + 2 * 3 = 12 registers, and a larger count is
        // accepted.
        EXPECT_GE(params.count, int(6 + 2 * c.glyphs)) << c.name;
        // NextGlyph advances a cursor kept in the buffer, so it is put back to the first glyph
        // before the expected rectangles are read.
        buffer->ResetDrawCursor();
        TextRect place;
        TextRect texels;
        for (uint32_t k = 0; k < c.glyphs; ++k) {
            ASSERT_TRUE(buffer->NextGlyph(place, texels));
            // Glyph k has its place on screen in register 6 + 2k and its texels in 7 + 2k; the
            // third glyph, k = 2, uses c10 and c11.
            EXPECT_EQ(Values(params.registers[6 + 2 * k]), Values(place)) << c.name << " " << k;
            EXPECT_EQ(Values(params.registers[7 + 2 * k]), Values(texels)) << c.name << " " << k;
        }
        // The leading 4 is Direct3D's triangle list. A glyph is a quad of four vertices and two
        // triangles, so three glyphs give "DrawIndexedPrimitive(4,0,0,12,0,6)".
        const std::string range = "DrawIndexedPrimitive(4,0,0," + std::to_string(4 * c.glyphs) +
                                  ",0," + std::to_string(2 * c.glyphs) + ")";
        EXPECT_EQ(DrawLayer(3), std::vector<std::string>{range}) << c.name;
    }
}

TEST_F(StringRenderers, MoreThan125GlyphsGoOutInASecondBatchOfTheRest) {
    // The limit comes from 256 registers less the six fixed ones, at two a glyph: 250 / 2 = 125.
    // Here 130 glyphs split into 125 and 5.
    Write(0, Repeated(130), 0xFFFFFFFF);
    CStringRenderTexture* buffer = buffers->GetTextBuffer(0);
    ASSERT_EQ(buffer->GetCharCount(), 130u);
    CStringRenderer* renderer = Make();
    renderer->SetSource(0);
    renderer->SetColor(0.25f, 0.5f, 0.75f, 1.0f);
    NewFrame();
    renderer->Draw();
    ASSERT_EQ(renderer->GetExtraBatchCount(), 1u);
    const std::vector<RenderSystem::RenderObjectHandle> layer = Layer(0);
    ASSERT_EQ(layer.size(), 2u);
    EXPECT_EQ(layer[0], renderer->GetRenderObjectHandle());
    const CBaseRenderObject* second = renderer->GetBatchObject(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, renderer->GetRenderObject());
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.Get(layer[1]), second);

    const CVSParamInfo& first = Params(*renderer->GetRenderObject());
    const CVSParamInfo& rest = Params(*second);
    EXPECT_NE(&first, &rest) << "a parameter block of its own";
    EXPECT_EQ(first.count, 256) << "c6 to c255, no register past";
    EXPECT_EQ(rest.count, 6 + 2 * 5);
    std::vector<TextRect> places;
    buffer->ResetDrawCursor();
    TextRect place;
    TextRect texels;
    while (buffer->NextGlyph(place, texels)) {
        places.push_back(place);
    }
    ASSERT_EQ(places.size(), 130u);
    // The last glyph of the full batch, index 124, lands in 6 + 2 * 124 = 254, with its texels in
    // c255.
    EXPECT_EQ(Values(first.registers[254]), Values(places[124]));
    // The second batch starts again at c6, so its glyph k is glyph 125 + k of the text.
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(Values(rest.registers[6 + 2 * k]), Values(places[125 + k])) << k;
    }
    // The second batch has its own parameter block and render object, so colour, texture and
    // position must all be carried over to it or the tail of a long text would look different.
    EXPECT_EQ(Values(rest.registers[5]), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(second->GetStage(0)->GetTexture(), buffer->GetTexture());
    EXPECT_EQ(second->GetPosition(), renderer->GetRenderObject()->GetPosition());
    // Both at one depth: the sort may draw either first.
    std::vector<std::string> draws = DrawLayer(0);
    // Sorted as text, which puts "20" before "500". The counts are 4 * 5 vertices with 10
    // triangles, and 4 * 125 with 250.
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,20,0,10)",
                                               "DrawIndexedPrimitive(4,0,0,500,0,250)"}));

    // Fewer glyphs later leave the second batch made but undrawn.
    buffer->SetRevealCount(3);
    NewFrame();
    renderer->Draw();
    EXPECT_EQ(Layer(0).size(), 1u);
    // Deleting the renderer takes every batch with it.
    const size_t live = RenderSystem::g_RenderObjectManager.GetLiveCount();
    renderers->Clear();
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), live - 2);
}

TEST_F(StringRenderers, TheSameOrAMissingBufferChangesNothing) {
    Write(0, "\x82\xA0", 0xFFFFFFFF);
    Write(1, "\x82\xA2", 0xFFFFFFFF);
    CStringRenderer* renderer = Make();
    const auto texture = [&] { return renderer->GetRenderObject()->GetStage(0)->GetTexture(); };
    renderer->SetSource(0);
    EXPECT_EQ(renderer->GetSource(), 0);
    EXPECT_EQ(texture(), buffers->GetTextBuffer(0)->GetTexture());
    // The stage is set by hand: SetSource of the same index must not bind again.
    renderer->GetRenderObject()->GetStage(0)->SetTexture(RenderSource::TextureHandle());
    renderer->SetSource(0);
    EXPECT_TRUE(texture().IsNull()) << "same index";
    // Index 2 is the first past the two buffers, and 0xFFFFFFFF is -1 when read as signed. Each
    // must leave both the chosen index and the emptied stage alone.
    for (uint32_t bad : {2u, 99u, 0xFFFFFFFFu}) {
        renderer->SetSource(bad);
        EXPECT_EQ(renderer->GetSource(), 0) << bad;
        EXPECT_TRUE(texture().IsNull()) << bad;
    }
    renderer->SetSource(1);
    EXPECT_EQ(texture(), buffers->GetTextBuffer(1)->GetTexture());
}

TEST_F(StringRenderers, ColourPositionScaleAndRoll) {
    Write(1, "\x82\xA0", 0xFFFFFFFF);
    CStringRenderer* renderer = Make();
    renderer->SetSource(1);
    renderer->SetColor(0.5f, 0.25f, 1.0f, 0.75f);
    EXPECT_EQ(Values(Params(*renderer->GetRenderObject()).registers[5]),
              (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f}))
        << "written at once";
    renderer->SetScale(2, 3, 4);
    renderer->SetRoll(0.5f, 0.25f, 0.125f);
    EXPECT_EQ(renderer->GetScale(), D3DXVECTOR3(1, 1, 1)) << "not kept";
    EXPECT_EQ(renderer->GetRoll(), D3DXVECTOR3(0, 0, 0)) << "not kept";
    const struct {
        float x, y, z;
        // X and y are rounded down and then moved half a pixel, which lines texels up with pixels
        // in Direct3D 9; z passes through. 48.7 becomes 48 - 0.5 = 47.5. The negative case tells
        // rounding down from truncation: -0.5 goes to -1 and then -1.5, where truncation would
        // give -0.5.
        D3DXVECTOR3 placed;
    } cases[] = {{48.7f, 464.2f, 0.0f, {47.5f, 463.5f, 0.0f}},
                 {-0.5f, -3.0f, 2.0f, {-1.5f, -3.5f, 2.0f}}};
    for (const auto& c : cases) {
        renderer->SetPosition(c.x, c.y, c.z);
        NewFrame();
        renderer->Draw();
        const CBaseRenderObject* object = renderer->GetRenderObject();
        EXPECT_EQ(object->GetPosition(), c.placed) << c.x << "," << c.y;
        EXPECT_EQ(object->GetScale(), D3DXVECTOR3(1, 1, 1));
    }
    renderer->SetBlendRenderState(2);
    NewFrame();
    renderer->Draw();
    EXPECT_EQ(renderer->GetRenderObject()->GetBlendPreset(), 2u);
    renderer->SetRendering(false);
    NewFrame();
    renderer->Draw();
    EXPECT_TRUE(Layer(0).empty()) << "off";
}

TEST_F(StringRenderers, TheRecordComesBackAndReapplyChoosesTheBufferAgain) {
    Write(1, "\x82\xA0\x82\xA2", 0xFFFFFFFF);
    CStringRenderer* saved = Make(3);
    saved->SetRegistTable(3);
    saved->SetPosition(48, 424, 0);
    saved->SetColor(1, 0.5f, 0.25f, 1);
    saved->SetBlendRenderState(1);
    saved->SetSource(1);
    const Bytes bytes = Record(*saved);
    ASSERT_EQ(bytes.size(), 72u);

    CStringRenderer* loaded = Make(4);
    EXPECT_EQ(qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { loaded->Read(in); }), 0u);
    // Comparing the records covers every saved field at once, without naming them.
    EXPECT_EQ(Record(*loaded), bytes);
    EXPECT_TRUE(loaded->GetRenderObject()->GetStage(0)->GetTexture().IsNull())
        << "bound only by Reapply";
    loaded->Reapply();
    EXPECT_EQ(loaded->GetSource(), 1);
    EXPECT_EQ(loaded->GetRenderObject()->GetStage(0)->GetTexture(),
              buffers->GetTextBuffer(1)->GetTexture());
    EXPECT_EQ(Values(Params(*loaded->GetRenderObject()).registers[5]),
              (std::vector<float>{1, 0.5f, 0.25f, 1}));
    NewFrame();
    loaded->Draw();
    // The loaded renderer was never given a table directly, so finding it in layer 3 shows that
    // the table came from the record.
    EXPECT_EQ(Layer(3).size(), 1u);
}

TEST_F(StringRenderers, ABufferMadeAgainDrawsItsNewTexture) {
    Write(0, "\x82\xA0", 0xFFFFFFFF);
    CStringRenderer* renderer = Make();
    renderer->SetSource(0);
    NewFrame();
    renderer->Draw();
    const RenderSource::TextureHandle before = buffers->GetTextBuffer(0)->GetTexture();
    // The next scene entry: the buffers go and are made again at the same indices.
    buffers->Clear();
    ASSERT_EQ(buffers->AddBuffer(24, kTextFaceGothic, 720, 200, 24, 32, 0, true), 0);
    Write(0, "\x82\xA2", 0xFFFFFFFF);
    const RenderSource::TextureHandle after = buffers->GetTextBuffer(0)->GetTexture();
    // The handles must differ, or the texture check after the draw could not tell the new buffer
    // from the old one.
    ASSERT_NE(after, before);
    // The renderer already holds index 0, but the buffer behind it is a new one. By the end of the
    // draw the stage must carry the new handle, not the one bound before.
    renderer->SetSource(0);
    NewFrame();
    renderer->Draw();
    EXPECT_EQ(renderer->GetRenderObject()->GetStage(0)->GetTexture(), after);
    EXPECT_EQ(DrawLayer(0), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"});
    // Without its buffer it draws nothing.
    buffers->Clear();
    // The renderer still holds index 0 here, but no buffer answers to it; Draw has to cope with
    // that and leave the layer empty.
    NewFrame();
    renderer->Draw();
    EXPECT_TRUE(Layer(0).empty());
}

} // namespace
