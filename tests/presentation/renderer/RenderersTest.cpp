// The five renderer kinds on the recording fake, their render objects inspected after Draw:
// what each is made of, where it puts its picture and how it samples it, how it chooses its
// source, what it keeps in its record and what a loaded game's Reapply does.

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/ResourceManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "tests/presentation/renderer/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qztest::Bytes;
using qztest::Values;
using RenderSystem::CBaseRenderObject;

// The presets are copied into a standard vector, which the test macros can compare and print. The
// two capacities are different types, hence the two overloads.
std::vector<unsigned long> Presets(const QZLib::fixed_vector<unsigned long, 16>& presets) {
    return {presets.begin(), presets.end()};
}
std::vector<unsigned long> Presets(const QZLib::fixed_vector<unsigned long, 32>& presets) {
    return {presets.begin(), presets.end()};
}

// The kinds by what makes them.
struct Kind {
    // What a freshly made renderer of one kind has to look like. The mesh and shader numbers are
    // entries of the resource tables, and the texture stages in use are counted from stage 0 up.
    const char* name;
    std::function<std::unique_ptr<IRenderer>()> make;
    unsigned long depthPreset;
    int mesh;
    int vertexShader;
    int stages;
    bool pixelShader;
    // The record's bytes.
    uint32_t recordSize;
};

template <class T>
std::function<std::unique_ptr<IRenderer>()> Maker() {
    // The constructor does not make the render object; that takes a second call, which is done
    // here so that a made renderer can be inspected and drawn at once.
    return [] {
        auto renderer = std::make_unique<T>();
        renderer->CreateRenderObject();
        return renderer;
    };
}

// The tests pick kinds by index, and the first four are treated as the kinds that show a picture,
// so the order matters. The record sizes grow by 4 bytes a value: 68 for the polygon, 72 with a
// source, 76 with a mask or pattern besides.
const Kind kKinds[] = {
    {"single texture", Maker<CSingleTextureRenderer>(), 1, 0, 0, 1, false, 72},
    {"alpha fade", Maker<CAlphaFadeRenderer>(), 1, 0, 0, 2, true, 76},
    {"parts texture", Maker<CTexturePartRenderer>(), 0, 0, 0, 1, false, 76},
    {"render buffer", Maker<CRenderBufferRenderer>(), 0, 0, 0, 1, false, 72},
    {"atmospheric polygon", Maker<CAtmosphericPolygonRenderer>(), 1, 2, 2, 0, false, 68},
};

// The fixture adds loaded sources to the base one. The entries that tests swap or switch between
// differ in size, so a change of source shows in the drawing rectangle as well as in the texture.
class Renderers : public qztest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        // Three entries make 2 the last valid index; the tests use 5 and 7 as indices the pool
        // does not have.
        Singles().Alloc(3);
        ASSERT_TRUE(Singles().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
        ASSERT_TRUE(Singles().Get(1)->Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
        ASSERT_TRUE(Singles().Get(2)->Load("mask.png", D3DFMT_A8R8G8B8, nullptr));
        Parts().Alloc(1);
        ASSERT_TRUE(Parts().Get(0)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
        Buffers().Alloc(2);
        ASSERT_TRUE(Buffers().Get(0)->Create(D3DFMT_A8R8G8B8, 300, 200, nullptr));
        ASSERT_TRUE(Buffers().Get(1)->Create(D3DFMT_A8R8G8B8, 64, 32, nullptr));
    }
    // A new renderer of the kind over the sources, drawn in layer 0.
    std::unique_ptr<IRenderer> Make(const Kind& kind) {
        std::unique_ptr<IRenderer> renderer = kind.make();
        // The renderer only borrows the manager, so it must be gone before TearDown; the tests
        // keep it in a local for that. No source is chosen yet.
        renderer->SetSourceManager(sources.get());
        renderer->SetRendering(true);
        return renderer;
    }
    static CVSParamInfo& Params(const IRenderer& renderer) {
        // The shader holds an index into the global parameter manager, not the parameters
        // themselves. The cast relies on the kinds using this shader class, which the first test
        // checks with a dynamic_cast.
        auto* shader =
            static_cast<RenderSystem::CASMShader*>(renderer.GetRenderObject()->GetShader());
        return *g_VSParamManager.Get(shader->GetVSParams());
    }
    static CPSParamInfo* PixelParams(const IRenderer& renderer) {
        auto* shader =
            static_cast<RenderSystem::CASMShader*>(renderer.GetRenderObject()->GetShader());
        // A pointer is returned here because the kinds without a pixel shader have no such
        // parameters and give null.
        return g_PSParamManager.Get(shader->GetPSParams());
    }
    static RenderSource::TextureHandle Texture(const IRenderer& renderer, uint32_t stage) {
        return renderer.GetRenderObject()->GetStage(stage)->GetTexture();
    }
    // Draws it alone into a fresh frame; whether it went into its layer.
    bool DrawAlone(IRenderer& renderer) {
        // The layers are emptied first, so the layer can hold one handle only if this very draw
        // put it there.
        NewFrame();
        renderer.Draw();
        const std::vector<RenderSystem::RenderObjectHandle> layer =
            Layer(renderer.GetRegistTable());
        // Comparing the handle too makes sure that the entry is the renderer's own object. An
        // unknown layer reads as empty and gives false.
        return layer.size() == 1 && layer[0] == renderer.GetRenderObjectHandle();
    }
    static Bytes Record(const IRenderer& renderer) {
        // The stream's 256 bytes leave room to spare, as the largest record is 76.
        QZLib::binary_ostream<256> out;
        renderer.Write(out);
        return qztest::RecordBytes(out);
    }
};

TEST_F(Renderers, EachKindIsMadeOfItsMeshShaderPresetsAndStages) {
    RenderSystem::CResourceManager& tables = RenderSystem::g_ResourceManager;
    for (const Kind& kind : kKinds) {
        // The kind's own maker is used and not Make, which would switch rendering on and hide the
        // default checked below.
        std::unique_ptr<IRenderer> renderer = kind.make();
        CBaseRenderObject* object = renderer->GetRenderObject();
        ASSERT_NE(object, nullptr) << kind.name;
        EXPECT_EQ(object->GetTransformMode(), RenderSystem::kTransformNormal) << kind.name;
        EXPECT_EQ(object->GetCullMode(), DWORD(D3DCULL_NONE)) << kind.name;
        EXPECT_EQ(Presets(object->GetDepthPresets()), std::vector<unsigned long>{kind.depthPreset})
            << kind.name;
        // The loop runs over every stage, so the ones a kind does not use are checked to be
        // disabled and to carry no presets.
        for (uint32_t stage = 0; stage < RenderSystem::kRenderStages; ++stage) {
            const RenderSystem::CSpriteTextureInfoNode* node = object->GetStage(stage);
            const bool used = int(stage) < kind.stages;
            EXPECT_EQ(node->IsEnabled(), used ? 1 : 0) << kind.name << " stage " << stage;
            EXPECT_EQ(Presets(node->GetStagePresets()),
                      used ? std::vector<unsigned long>{0} : std::vector<unsigned long>{})
                << kind.name << " stage " << stage;
            EXPECT_EQ(Presets(node->GetSamplerPresets()),
                      used ? std::vector<unsigned long>{0} : std::vector<unsigned long>{})
                << kind.name << " stage " << stage;
        }
        auto* mesh = dynamic_cast<RenderSystem::CRenderMesh*>(object->GetModel());
        ASSERT_NE(mesh, nullptr) << kind.name;
        // The handle is compared with the table entry, which shows that the renderer shares the
        // built-in mesh and has not loaded one of its own.
        EXPECT_EQ(mesh->GetMesh(), *tables.m_meshes.Get(kind.mesh)) << kind.name;
        EXPECT_EQ(mesh->HasRange(), 0) << kind.name << ": drawn whole";
        auto* shader = dynamic_cast<RenderSystem::CASMShader*>(object->GetShader());
        ASSERT_NE(shader, nullptr) << kind.name;
        EXPECT_EQ(shader->GetVertexShader(), *tables.m_vertexShaders.Get(kind.vertexShader))
            << kind.name;
        EXPECT_EQ(shader->GetPixelShader(), kind.pixelShader
                                                ? *tables.m_pixelShaders.Get(0)
                                                : RenderSystem::CASMShader::PixelShaderHandle())
            << kind.name;
        const CVSParamInfo& params = Params(*renderer);
        EXPECT_EQ(params.worldViewProjectionRegister, 0) << kind.name;
        if (kind.stages > 0) {
            // The matrix fills c0 to c3. For pictures c5 holds the drawing rectangle, c6 the
            // texture rectangle and c7 the colour, so eight registers are sent; the polygon needs
            // just its colour in c4 after the matrix.
            EXPECT_EQ(params.count, 8) << kind.name << ": c0 to c7, what the shader reads";
            EXPECT_EQ(Values(params.registers[4]), (std::vector<float>{1, 0, 0, 0})) << kind.name;
        } else {
            EXPECT_EQ(params.count, 5) << kind.name << ": c0 to c4";
        }
        CPSParamInfo* pixel = PixelParams(*renderer);
        EXPECT_EQ(pixel != nullptr, kind.pixelShader) << kind.name;
        // For the alpha fade the colour stands in two places, pixel register 0 and vertex register
        // c7, and both start out white.
        if (pixel != nullptr) {
            EXPECT_EQ(Values(pixel->registers[0]), (std::vector<float>{1, 1, 1, 1}));
            EXPECT_EQ(Values(params.registers[7]), (std::vector<float>{1, 1, 1, 1}));
        }
        // A new renderer: off, in layer 0, at the origin, scale 1, no roll, white.
        EXPECT_FALSE(renderer->IsRendering()) << kind.name;
        EXPECT_EQ(renderer->GetRegistTable(), 0u);
        EXPECT_EQ(Values(renderer->GetPosition()), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(Values(renderer->GetScale()), (std::vector<float>{1, 1, 1}));
        EXPECT_EQ(Values(renderer->GetRoll()), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(Values(renderer->GetColor()), (std::vector<float>{1, 1, 1, 1}));
        EXPECT_EQ(renderer->GetSource(), -1) << kind.name;
        EXPECT_EQ(Record(*renderer).size(), kind.recordSize) << kind.name;
    }
    // Each renderer was destroyed at the end of its pass, so an object still alive here would be a
    // leak, as would a parameter block counted in the next check.
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), 0u) << "each released its own";
    EXPECT_EQ(g_VSParamManager.GetLiveCount() + g_PSParamManager.GetLiveCount(), 0u);
}

TEST_F(Renderers, APictureIsSnappedToThePixelAndSampledPointOnlyWhenUnscaledAndUnrotated) {
    const struct {
        const char* name;
        D3DXVECTOR3 scale;
        // The components go to the matrix function as yaw, pitch and roll in that order, which is
        // why a yaw is the first component and a roll the third.
        D3DXVECTOR3 roll;
        unsigned long sampler;
    } transforms[] = {
        {"scale 1, no roll", {1, 1, 1}, {0, 0, 0}, 0},
        {"scale (1, 1.0001, 1)", {1, 1.0001f, 1}, {0, 0, 0}, 1},
        {"scale 2", {2, 2, 1}, {0, 0, 0}, 1},
        {"a roll", {1, 1, 1}, {0, 0, 0.1f}, 1},
        {"a yaw", {1, 1, 1}, {0.001f, 0, 0}, 1},
    };
    // The four picture kinds.
    for (int k = 0; k < 4; ++k) {
        const Kind& kind = kKinds[k];
        for (const auto& t : transforms) {
            std::unique_ptr<IRenderer> renderer = Make(kind);
            // The same calls are made on every kind. One without a pattern or a mask ignores that
            // setter, and index 0 exists in each of the three pools.
            renderer->SetSource(0);
            renderer->SetPatNo(1);
            renderer->SetAlphaSource(2);
            renderer->SetPosition(100.7f, 50.2f, 0.0f);
            renderer->SetScale(t.scale.x, t.scale.y, t.scale.z);
            renderer->SetRoll(t.roll.x, t.roll.y, t.roll.z);
            ASSERT_TRUE(DrawAlone(*renderer)) << kind.name << ", " << t.name;
            const CBaseRenderObject& object = *renderer->GetRenderObject();
            // 100.7 is floored to 100 and moved back by 0.5 to 99.5, and 50.2 becomes 49.5 in the
            // same way. Direct3D 9 has its pixel centres at whole coordinates, so the half pixel
            // puts texels exactly on pixels. The z is passed on as it is.
            EXPECT_EQ(Values(object.GetPosition()), (std::vector<float>{99.5f, 49.5f, 0}))
                << kind.name << ", " << t.name;
            EXPECT_EQ(Values(object.GetScale()), Values(t.scale)) << kind.name << ", " << t.name;
            D3DXMATRIX rotation;
            // The same library function is used for the wanted matrix, so the two can be compared
            // for exact equality.
            D3DXMatrixRotationYawPitchRoll(&rotation, t.roll.x, t.roll.y, t.roll.z);
            EXPECT_EQ(object.GetRotation(), rotation) << kind.name << ", " << t.name;
            // The render buffer is always copied texel for texel; the alpha fade's mask is
            // sampled as its picture is.
            const unsigned long want = k == 3 ? 0 : t.sampler;
            for (int stage = 0; stage < kind.stages; ++stage) {
                EXPECT_EQ(Presets(object.GetStage(stage)->GetSamplerPresets()),
                          std::vector<unsigned long>{want})
                    << kind.name << ", " << t.name << ", stage " << stage;
            }
        }
    }
}

TEST_F(Renderers, NegativeAndWholePositionsSnapDown) {
    // Rounding goes towards minus infinity, not towards zero: -0.2 becomes -1 and then -1.5, where
    // cutting the fraction off would give -0.5. A value just below a whole number is not rounded
    // up either: 399.999 gives 398.5.
    const struct {
        float x, y;
        std::vector<float> want;
    } cases[] = {
        {100.0f, 50.0f, {99.5f, 49.5f, 3}},
        {-0.2f, -10.7f, {-1.5f, -11.5f, 3}},
        {399.999f, 300.5f, {398.5f, 299.5f, 3}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IRenderer> renderer = Make(kKinds[0]);
        renderer->SetSource(0);
        renderer->SetPosition(c.x, c.y, 3.0f);
        ASSERT_TRUE(DrawAlone(*renderer));
        EXPECT_EQ(Values(renderer->GetRenderObject()->GetPosition()), c.want) << c.x;
    }
}

TEST_F(Renderers, EachKindChoosesItsSourceByItsOwnRule) {
    // Single texture and alpha fade: a source the single pool has, only when it is another.
    for (const Kind* kind : {&kKinds[0], &kKinds[1]}) {
        std::unique_ptr<IRenderer> renderer = Make(*kind);
        // The rectangle in c5 is centred on the position, with half the picture's size on each
        // side. For the 4x4 checker that is -2 to 2, and for the 300x200 picture below -150 to 150
        // by -100 to 100.
        renderer->SetSource(1);
        EXPECT_EQ(renderer->GetSource(), 1) << kind->name;
        EXPECT_EQ(Texture(*renderer, 0), Singles().Get(1)->GetTexture()) << kind->name;
        EXPECT_EQ(Values(Params(*renderer).registers[5]), (std::vector<float>{-2, -2, 2, 2}));
        EXPECT_EQ(Values(Params(*renderer).registers[6]), (std::vector<float>{0, 0, 1, 1}));
        // An index outside the pool leaves the index, the texture and the rectangle of the earlier
        // choice in place.
        renderer->SetSource(7);
        EXPECT_EQ(renderer->GetSource(), 1) << kind->name << ": the pool has no source 7";
        EXPECT_EQ(Texture(*renderer, 0), Singles().Get(1)->GetTexture());
        renderer->SetSource(0);
        EXPECT_EQ(renderer->GetSource(), 0);
        EXPECT_EQ(Values(Params(*renderer).registers[5]),
                  (std::vector<float>{-150, -100, 150, 100}));
    }
    // Parts texture: any index, looked up at the draw.
    {
        std::unique_ptr<IRenderer> renderer = Make(kKinds[2]);
        // This kind stores the index unchecked, so GetSource returns 7 although the pool has one
        // entry. The missing source shows only when Draw looks it up and submits nothing.
        renderer->SetSource(7);
        EXPECT_EQ(renderer->GetSource(), 7);
        EXPECT_FALSE(DrawAlone(*renderer)) << "no source 7, nothing drawn";
    }
    // Render buffer: from the render-buffer pool.
    {
        std::unique_ptr<IRenderer> renderer = Make(kKinds[3]);
        renderer->SetSource(1);
        EXPECT_EQ(renderer->GetSource(), 1);
        EXPECT_EQ(Texture(*renderer, 0), Buffers().Get(1)->GetTexture());
        EXPECT_EQ(Values(Params(*renderer).registers[5]), (std::vector<float>{-32, -16, 32, 16}));
        EXPECT_EQ(Values(Params(*renderer).registers[6]), (std::vector<float>{0, 0, 1, 1}));
        // The pool holds two buffers, so 2 is the first index past its end and the earlier choice
        // stays.
        renderer->SetSource(2);
        EXPECT_EQ(renderer->GetSource(), 1);
    }
    // The polygon has none.
    {
        std::unique_ptr<IRenderer> renderer = Make(kKinds[4]);
        renderer->SetSource(0);
        EXPECT_EQ(renderer->GetSource(), -1);
    }
    // Without the manager, nothing is chosen.
    auto lone = kKinds[0].make();
    // This one comes straight from the maker and has no source manager, so there is no pool to
    // check the index against and it stays at -1.
    lone->SetSource(0);
    EXPECT_EQ(lone->GetSource(), -1);
}

TEST_F(Renderers, APoolSwapShowsAtTheNextDrawOfPicturesButNotOfRenderBuffers) {
    std::unique_ptr<IRenderer> single = Make(kKinds[0]);
    std::unique_ptr<IRenderer> fade = Make(kKinds[1]);
    std::unique_ptr<IRenderer> buffer = Make(kKinds[3]);
    for (IRenderer* renderer : {single.get(), fade.get(), buffer.get()}) {
        renderer->SetSource(0);
    }
    // The handles are taken before the swap, since afterwards index 0 leads to the other texture.
    const RenderSource::TextureHandle firstPicture = Singles().Get(0)->GetTexture();
    const RenderSource::TextureHandle firstBuffer = Buffers().Get(0)->GetTexture();
    sources->SwapSingle(0, 1);
    sources->SwapRenderBuffers(0, 1);
    // Choosing the same index again changes nothing yet.
    single->SetSource(0);
    // The index has not changed, so SetSource returned without binding anything, and the renderer
    // still holds the texture from before the swap.
    EXPECT_EQ(Texture(*single, 0), firstPicture);
    // Drawing looks the pool entry up again. Index 0 now leads to the 4x4 checker, so the
    // rectangle has to shrink along with the texture.
    for (IRenderer* renderer : {single.get(), fade.get()}) {
        ASSERT_TRUE(DrawAlone(*renderer));
        EXPECT_EQ(Texture(*renderer, 0), Singles().Get(0)->GetTexture());
        EXPECT_NE(Texture(*renderer, 0), firstPicture);
        EXPECT_EQ(Values(Params(*renderer).registers[5]), (std::vector<float>{-2, -2, 2, 2}));
    }
    ASSERT_TRUE(DrawAlone(*buffer));
    // A render buffer's renderer keeps the texture it was bound to, even though that buffer now
    // sits at index 1, and its rectangle stays 300 by 200.
    EXPECT_EQ(Texture(*buffer, 0), firstBuffer);
    EXPECT_EQ(Values(Params(*buffer).registers[5]), (std::vector<float>{-150, -100, 150, 100}));
}

TEST_F(Renderers, APartsRendererDrawsItsPatternsPartOrNothing) {
    std::unique_ptr<IRenderer> renderer = Make(kKinds[2]);
    renderer->SetSource(0);
    renderer->SetColor(0.5f, 0.25f, 1.0f, 0.75f);
    renderer->SetPatNo(1);
    ASSERT_TRUE(DrawAlone(*renderer));
    EXPECT_EQ(Texture(*renderer, 0), Parts().Get(0)->GetTexture());
    const CVSParamInfo& params = Params(*renderer);
    EXPECT_EQ(Values(params.registers[5]), (std::vector<float>{-16, -16, 16, 16}));
    // Part 1 takes texels 32 to 64 of a 64 texel wide image, which is 0.5 to 1 across, and the
    // full height of 32, which is 0 to 1.
    EXPECT_EQ(Values(params.registers[6]), (std::vector<float>{0.5f, 0, 1, 1}));
    EXPECT_EQ(Values(params.registers[7]), (std::vector<float>{0.5f, 0.25f, 1, 0.75f}));
    renderer->SetPatNo(0);
    ASSERT_TRUE(DrawAlone(*renderer));
    // The reference taken earlier still refers to the renderer's own parameters, so it shows what
    // the second draw wrote.
    EXPECT_EQ(Values(params.registers[5]), (std::vector<float>{5, 7, 37, 39}));
    // Two parts make 2 the first pattern past the end. The largest value reads as -1 when taken as
    // signed, so it would slip past a check of the upper bound alone.
    for (uint32_t pattern : {2u, 3u, 0xFFFFFFFFu}) {
        renderer->SetPatNo(pattern);
        EXPECT_FALSE(DrawAlone(*renderer)) << pattern;
        EXPECT_TRUE(Layer(0).empty()) << pattern;
    }
}

TEST_F(Renderers, TheAlphaFadeWritesItsColourToThePixelShaderAndTakesAMask) {
    std::unique_ptr<IRenderer> renderer = Make(kKinds[1]);
    renderer->SetSource(0);
    renderer->SetColor(0.25f, 0.5f, 0.75f, 0.125f);
    // The pixel shader's colour is already in place before a draw. The vertex register c7 is
    // checked only after one, further down.
    EXPECT_EQ(Values(PixelParams(*renderer)->registers[0]),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.125f}));
    renderer->SetAlphaSource(2);
    // The mask comes from the same single pool as the picture and goes on stage 1, while the
    // picture stays on stage 0.
    EXPECT_EQ(Texture(*renderer, 1), Singles().Get(2)->GetTexture());
    EXPECT_EQ(static_cast<CAlphaFadeRenderer&>(*renderer).GetAlphaSource(), 2);
    renderer->SetAlphaSource(5);
    EXPECT_EQ(static_cast<CAlphaFadeRenderer&>(*renderer).GetAlphaSource(), 2)
        << "a mask the pool does not have is ignored";
    ASSERT_TRUE(DrawAlone(*renderer));
    EXPECT_EQ(Values(Params(*renderer).registers[7]),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.125f}));
    // The other kinds have no mask.
    std::unique_ptr<IRenderer> single = Make(kKinds[0]);
    // The setter can be called on any kind through the interface, but here it leaves stage 1
    // empty.
    single->SetAlphaSource(2);
    EXPECT_TRUE(Texture(*single, 1).IsNull());
}

TEST_F(Renderers, ThePolygonTakesItsColourInC4AndKeepsItsScaleAndRotation) {
    std::unique_ptr<IRenderer> renderer = Make(kKinds[4]);
    renderer->SetColor(0, 0, 0.25f, 0.5f);
    renderer->SetPosition(10.5f, 20.9f, 4.0f);
    // Scale and roll are set to clearly different values, so the identity checks below prove that
    // they do not reach the object. The position does, snapped as for pictures: 10.5 gives 9.5 and
    // 20.9 gives 19.5.
    renderer->SetScale(3, 3, 3);
    renderer->SetRoll(1, 2, 3);
    ASSERT_TRUE(DrawAlone(*renderer)) << "drawn without any texture";
    const CBaseRenderObject& object = *renderer->GetRenderObject();
    EXPECT_EQ(Values(Params(*renderer).registers[4]), (std::vector<float>{0, 0, 0.25f, 0.5f}));
    EXPECT_EQ(Values(object.GetPosition()), (std::vector<float>{9.5f, 19.5f, 4}));
    EXPECT_EQ(Values(object.GetScale()), (std::vector<float>{1, 1, 1}));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(object.GetRotation(), identity);
}

TEST_F(Renderers, ABlendPresetGoesOntoTheObject) {
    for (const Kind& kind : kKinds) {
        std::unique_ptr<IRenderer> renderer = Make(kind);
        renderer->SetSource(0);
        renderer->SetPatNo(0);
        renderer->SetBlendRenderState(1);
        // The preset is read from the object after a draw, so the test does not depend on whether
        // the setter or Draw puts it there.
        ASSERT_TRUE(DrawAlone(*renderer)) << kind.name;
        EXPECT_EQ(renderer->GetRenderObject()->GetBlendPreset(), 1u) << kind.name;
    }
}

TEST_F(Renderers, NothingIsDrawnWhileOffOrWithoutAPicture) {
    for (const Kind& kind : kKinds) {
        std::unique_ptr<IRenderer> renderer = Make(kind);
        // Source and pattern are valid here, so the switched-off flag is the one reason left for
        // not drawing.
        renderer->SetSource(0);
        renderer->SetPatNo(0);
        renderer->SetRendering(false);
        EXPECT_FALSE(DrawAlone(*renderer)) << kind.name;
    }
    // A picture kind with no source yet, and one whose picture has gone, show no block of
    // their colour.
    for (const Kind* kind : {&kKinds[0], &kKinds[1], &kKinds[3]}) {
        std::unique_ptr<IRenderer> renderer = Make(*kind);
        EXPECT_FALSE(DrawAlone(*renderer)) << kind->name << ", no source";
    }
    std::unique_ptr<IRenderer> single = Make(kKinds[0]);
    single->SetSource(1);
    // The index stays 1 and the pool entry still exists, but its picture is gone, so Draw has to
    // look at the texture as well as the index.
    Singles().Get(1)->Release();
    EXPECT_FALSE(DrawAlone(*single)) << "its picture released";
    std::unique_ptr<IRenderer> parts = Make(kKinds[2]);
    parts->SetSource(0);
    parts->SetPatNo(0);
    // A parts file without parts makes the load fail, and afterwards the entry must not be drawn
    // with what it held before.
    EXPECT_FALSE(Parts().Get(0)->Load("halves.png", D3DFMT_A8R8G8B8, "none.parts"));
    EXPECT_FALSE(DrawAlone(*parts)) << "its parts picture failed";
    std::unique_ptr<IRenderer> buffer = Make(kKinds[3]);
    buffer->SetSource(1);
    // Emptying the pool takes the buffer away after the renderer was bound to it, so the index it
    // holds leads nowhere at the draw.
    Buffers().Alloc(0);
    EXPECT_FALSE(DrawAlone(*buffer)) << "its render buffer gone";
}

TEST_F(Renderers, ALayerOrPresetOutOfRangeDrawsNothingWrong) {
    std::unique_ptr<IRenderer> outside = Make(kKinds[0]);
    outside->SetSource(0);
    outside->SetRegistTable(99);
    EXPECT_FALSE(DrawAlone(*outside));
    // The existing layers are checked one by one, so that a bad number is not quietly turned into
    // a neighbouring layer.
    for (uint32_t table = 0; table < manager->GetTableCount(); ++table) {
        EXPECT_TRUE(Layer(table).empty()) << table;
    }
    EXPECT_NE(LogText().find("unknown table"), std::string::npos) << LogText();

    std::unique_ptr<IRenderer> blended = Make(kKinds[0]);
    blended->SetSource(0);
    blended->SetBlendRenderState(99);
    ASSERT_TRUE(DrawAlone(*blended));
    // The calls recorded up to now are taken and dropped, so the list read below starts with this
    // drawing.
    Calls();
    manager->SortTable(0);
    manager->DrawDescending();
    // States 19 and 20 are Direct3D's source and destination blend. The one call left after
    // filtering is an indexed triangle list with 4 vertices and 2 triangles, the picture's
    // rectangle.
    const std::vector<std::string> calls =
        Calls({"SetRenderState(19,", "SetRenderState(20,", "DrawIndexedPrimitive"});
    EXPECT_EQ(calls, (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,4,0,2)"}))
        << "no blend state of its own, drawn once";
}

TEST_F(Renderers, EveryRecordComesBackThroughReadAndRestore) {
    for (const Kind& kind : kKinds) {
        std::unique_ptr<IRenderer> saved = Make(kind);
        // The values set here differ from a new renderer's defaults, so a field that Write or Read
        // left out would show up below.
        saved->SetId(42);
        saved->SetRegistTable(3);
        saved->SetPosition(1.5f, -2.5f, 3);
        saved->SetScale(2, 3, 4);
        saved->SetRoll(0.5f, 0.25f, 0.125f);
        saved->SetColor(0.1f, 0.2f, 0.3f, 0.4f);
        saved->SetBlendRenderState(1);
        saved->SetSource(0);
        saved->SetPatNo(1);
        saved->SetAlphaSource(2);
        const Bytes bytes = Record(*saved);
        ASSERT_EQ(bytes.size(), kind.recordSize) << kind.name;
        std::unique_ptr<IRenderer> loaded = Make(kind);
        // Make has switched rendering on, so it is switched off here; it can then be on again only
        // because the record says so.
        loaded->SetRendering(false);
        // ReadFrom returns the number of bytes left over, and 0 means that Read took exactly what
        // Write produced.
        EXPECT_EQ(qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { loaded->Read(in); }), 0u)
            << kind.name;
        // Writing the loaded renderer again and comparing the bytes covers the whole record,
        // including fields that have no getter on the interface.
        EXPECT_EQ(Record(*loaded), bytes) << kind.name;
        EXPECT_EQ(loaded->GetId(), 42u);
        EXPECT_TRUE(loaded->IsRendering());
        EXPECT_EQ(loaded->GetRegistTable(), 3u);
        EXPECT_EQ(loaded->GetBlendRenderState(), 1u);
        // A record cut anywhere is refused and changes nothing.
        for (size_t cut :
             {size_t(1), size_t(4), size_t(kind.recordSize - 4), size_t(kind.recordSize - 1)}) {
            std::unique_ptr<IRenderer> untouched = Make(kind);
            const Bytes before = Record(*untouched);
            const Bytes shorter(bytes.begin(), bytes.begin() + long(cut));
            EXPECT_THROW(
                qztest::ReadFrom(shorter, [&](QZLib::binary_istream& in) { untouched->Read(in); }),
                QZLib::read_error)
                << kind.name << " cut at " << cut;
            // With the last byte missing, nearly the whole record can be read before the error
            // comes. Read must therefore not store anything in the renderer until it has
            // everything.
            EXPECT_EQ(Record(*untouched), before) << kind.name << " cut at " << cut;
        }
    }
}

TEST_F(Renderers, ReapplySetsTheStoredValuesAndChoosesTheSourceAgain) {
    // A picture saved with source 1 comes back showing it.
    std::unique_ptr<IRenderer> single = Make(kKinds[0]);
    single->SetSource(1);
    single->SetPosition(5, 6, 7);
    const Bytes singleRecord = Record(*single);
    std::unique_ptr<IRenderer> loaded = Make(kKinds[0]);
    qztest::ReadFrom(singleRecord, [&](QZLib::binary_istream& in) { loaded->Read(in); });
    // Read stores the index alone. The texture is bound in the separate Reapply step, when the
    // pools have been filled.
    EXPECT_TRUE(Texture(*loaded, 0).IsNull()) << "the record alone binds nothing";
    loaded->Reapply();
    EXPECT_EQ(loaded->GetSource(), 1);
    EXPECT_EQ(Texture(*loaded, 0), Singles().Get(1)->GetTexture());
    EXPECT_EQ(Values(Params(*loaded).registers[5]), (std::vector<float>{-2, -2, 2, 2}));
    // One saved with a source the pool no longer has is left without one.
    Singles().Alloc(1);
    std::unique_ptr<IRenderer> lost = Make(kKinds[0]);
    // The record still names source 1, but the pool has shrunk to a single entry, so Reapply has
    // to fall back to -1 and not keep an index that leads nowhere.
    qztest::ReadFrom(singleRecord, [&](QZLib::binary_istream& in) { lost->Read(in); });
    lost->Reapply();
    EXPECT_EQ(lost->GetSource(), -1);
    // The new allocation left the entry without a picture, and the fades below need one at index
    // 0.
    ASSERT_TRUE(Singles().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));

    // An alpha fade saved without a mask is switched off; one with its mask takes it again.
    std::unique_ptr<IRenderer> fade = Make(kKinds[1]);
    fade->SetSource(0);
    fade->SetColor(1, 1, 1, 0.5f);
    std::unique_ptr<IRenderer> reloaded = Make(kKinds[1]);
    qztest::ReadFrom(Record(*fade), [&](QZLib::binary_istream& in) { reloaded->Read(in); });
    ASSERT_TRUE(reloaded->IsRendering());
    reloaded->Reapply();
    EXPECT_FALSE(reloaded->IsRendering());
    // The colour still reaches the pixel shader even though the renderer was switched off, so the
    // stored values are applied in either case.
    EXPECT_EQ(Values(PixelParams(*reloaded)->registers[0]), (std::vector<float>{1, 1, 1, 0.5f}));
    // The pool has one entry left, so the picture serves as its own mask; what matters here is
    // that stage 1 is bound again.
    fade->SetAlphaSource(0);
    std::unique_ptr<IRenderer> masked = Make(kKinds[1]);
    qztest::ReadFrom(Record(*fade), [&](QZLib::binary_istream& in) { masked->Read(in); });
    masked->Reapply();
    EXPECT_TRUE(masked->IsRendering());
    EXPECT_EQ(Texture(*masked, 1), Singles().Get(0)->GetTexture());

    // A parts renderer saved while not drawn keeps its source and pattern as they were read.
    std::unique_ptr<IRenderer> parts = Make(kKinds[2]);
    // Neither value exists: the pool has one parts picture, and that has two parts. Reapply must
    // leave both numbers alone while the renderer is hidden.
    parts->SetSource(4);
    parts->SetPatNo(9);
    parts->SetRendering(false);
    std::unique_ptr<IRenderer> hidden = Make(kKinds[2]);
    qztest::ReadFrom(Record(*parts), [&](QZLib::binary_istream& in) { hidden->Read(in); });
    hidden->Reapply();
    EXPECT_FALSE(hidden->IsRendering());
    EXPECT_EQ(hidden->GetSource(), 4);
    EXPECT_EQ(static_cast<CTexturePartRenderer&>(*hidden).GetPatNo(), 9);

    // A render buffer comes back on its buffer.
    std::unique_ptr<IRenderer> buffer = Make(kKinds[3]);
    buffer->SetSource(1);
    std::unique_ptr<IRenderer> back = Make(kKinds[3]);
    qztest::ReadFrom(Record(*buffer), [&](QZLib::binary_istream& in) { back->Read(in); });
    // Index 1 was valid when the record was written and still is, so Reapply binds the buffer's
    // texture without a draw.
    back->Reapply();
    EXPECT_EQ(Texture(*back, 0), Buffers().Get(1)->GetTexture());
}

} // namespace
