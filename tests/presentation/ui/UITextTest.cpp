// The text control over the recording device: the string renderer it embeds, read back from
// its render object, its parameter block and the rendering manager's tables, over text buffers
// laid out with the sample's Gothic face.

#include "engine/render/ASMShader.h"
#include "engine/render/ResourceManager.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "presentation/text/StringRendererManager.h"
#include "presentation/ui/UIText.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Handles = std::vector<RenderSystem::RenderObjectHandle>;

// A vector lets one assertion compare the four components and print them on failure.
std::vector<float> Values(const D3DXVECTOR4& v) {
    return {v.x, v.y, v.z, v.w};
}

class UITexts : public qztest::UIDeviceTest {
protected:
    UITexts() {
        m_buffers = std::make_unique<CStringRendererManager>();
        // The returned index is what a script passes as the fifth argument of AddUIText, so the
        // order of these two calls matters: 0 is the wide buffer, 1 the small one.
        EXPECT_EQ(m_buffers->AddBuffer(24, kTextFaceGothic, 720, 96, 24, 32, 0, true), 0);
        EXPECT_EQ(m_buffers->AddBuffer(24, kTextFaceGothic, 240, 32, 24, 32, 0, true), 1);
        // "あいう" and "ユキ".
        Write(0, "\x82\xA0\x82\xA2\x82\xA4");
        Write(1, "\x83\x86\x83\x4C");
    }
    ~UITexts() override {
        // A text control's render object uses the buffer's texture, so the windows go before the
        // buffers. The base destructors destroy the windows again, by then an empty set.
        m_windows.DestroyAll();
        m_buffers.reset();
    }
    // Clearing and writing the text happen between Begin and End. The reveal that follows matters
    // to the tests that count glyphs. A failed assertion here leaves Write but not the constructor
    // that called it.
    void Write(std::int32_t index, const std::string& text) const {
        CStringRenderTexture* buffer = m_buffers->GetTextBuffer(index);
        ASSERT_NE(buffer, nullptr);
        buffer->Begin();
        buffer->ClearTexture();
        buffer->SetText(text, 255, 255, 255);
        buffer->End();
        buffer->RevealAll();
    }
    CUIText* Text(CUIWindow* window, std::uint32_t id) {
        // Null both for an id the window does not have and for a control of another type, so
        // callers assert on the result.
        return dynamic_cast<CUIText*>(window->FindControl(id));
    }
    // One pass and one draw of the set, on empty tables.
    Handles Frame(std::uint32_t table = 3) {
        // Tables keep their handles until they are cleared, so without this the count would
        // include earlier frames. The pass comes before the draw because it runs the handlers
        // whose changes the draw should show.
        NewFrame();
        Pass(0, 0, 1);
        m_windows.Render();
        return Table(table);
    }
    static RenderSystem::CBaseRenderObject* Object(const CUIText& text) {
        return text.GetRenderer().GetRenderObject();
    }
    static CVSParamInfo& Params(const CUIText& text) {
        // The cast is unchecked: it relies on the string renderer using an assembled shader. The
        // block returned is the live one, so it must be read before the control goes.
        auto* shader = static_cast<const RenderSystem::CASMShader*>(Object(text)->GetShader());
        return *g_VSParamManager.Get(shader->GetVSParams());
    }
    static std::vector<std::string> Draws(const CUIText& text) {
        // The first TakeCalls throws away what was recorded earlier; the second returns what this
        // Render did. Calls whose name does not start with "Draw" are left out, so state changes
        // do not disturb the comparison.
        qzd3d9::fake::TakeCalls();
        Object(text)->Render();
        std::vector<std::string> draws;
        for (const std::string& call : qzd3d9::fake::TakeCalls()) {
            if (call.rfind("Draw", 0) == 0) {
                draws.push_back(call);
            }
        }
        return draws;
    }

    std::unique_ptr<CStringRendererManager> m_buffers;
};

// The window at (100, 200, 0), the control at (10.75, 20.25, 0.5), the offset (1.5, 2.5, 1):
// floor(112.25) - 0.5 and floor(222.75) - 0.5, z added whole. Scale and roll leave the
// renderer at scale 1 without rotation.
TEST_F(UITexts, FollowTheOffsetAndColourIgnoreScaleAndRollAndFloorThePosition) {
    CUIWindow* window = Open(0, "AS\\t.as",
                             "void Initialize() {\n"
                             "  SetWindowPosition(100, 200, 0);\n"
                             "  AddUIText(5, 10.75, 20.25, 0.5, 0, -1);\n"
                             "  SetOffset(1.5, 2.5, 1); SetColor(1, 0.5, 0.25, 0.75);\n"
                             "  SetScale(3, 4, 5); SetRoll(90, 45, 30);\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    CUIText* text = Text(window, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetBufferIndex(), 0);
    EXPECT_EQ(text->GetRenderer().GetSource(), 0);

    // Layer 1, the default of Open, draws into table 3, the default of Frame. Comparing the whole
    // list also shows that nothing else was submitted.
    EXPECT_EQ(Frame(), Handles{text->GetRenderer().GetRenderObjectHandle()});
    RenderSystem::CBaseRenderObject* object = Object(*text);
    EXPECT_EQ(object->GetPosition(), D3DXVECTOR3(111.5f, 221.5f, 1.5f));
    EXPECT_EQ(object->GetScale(), D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // An exact comparison: the roll of (90, 45, 30) must leave no trace, not even a rounding
    // error.
    EXPECT_TRUE(object->GetRotation() == identity);
    EXPECT_EQ(object->GetBlendPreset(), 0u);
    EXPECT_EQ(object->GetStage(0)->GetTexture(), m_buffers->GetTextBuffer(0)->GetTexture());
    const CVSParamInfo& params = Params(*text);
    // Register c5 carries the colour from SetColor.
    EXPECT_EQ(Values(params.registers[5]), (std::vector<float>{1, 0.5f, 0.25f, 0.75f}));
    // Registers c0 to c11 make 12. The glyphs take two each from c6 on, so three glyphs end at
    // c11.
    EXPECT_EQ(params.count, 12) << "three glyphs, c6 to c11";
    // 4 is the triangle list. Three glyphs of four vertices give 12 vertices, and two triangles
    // each give 6 primitives.
    EXPECT_EQ(Draws(*text), std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,12,0,6)"});
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// Which controls draw and into which table: one row a window.
TEST_F(UITexts, DrawIntoTheControlsTableAndNothingForABufferThatIsNot) {
    // The fifth argument of AddUIText picks the buffer and the layer picks the table, as 2 * layer
    // + 1. Only buffers 0 and 1 exist in this fixture, so the rows naming others expect an open
    // window that submits nothing.
    const struct {
        const char* controls;
        std::int32_t layer;
        std::uint32_t table;
        std::size_t drawn;
        const char* what;
    } cases[] = {
        {"AddUIText(1, 0, 0, 0, 1, -1);", 1, 3, 1, "the name buffer into table 3"},
        {"AddUIText(1, 0, 0, 0, 0, DirectPatNo(4));", 0, 1, 1, "layer 0 is table 1"},
        {"AddUIText(1, 0, 0, 0, 2, -1);", 1, 3, 0, "buffer 2 is none"},
        {"AddUIText(1, 0, 0, 0, 0xFFFFFFFF, -1);", 1, 3, 0, "buffer 0xFFFFFFFF is none"},
        {"AddUIText(1, 0, 0, 0, 0, -1); EnableRendering(false);", 1, 3, 0, "not rendering"},
        {"AddUIText(1, 0, 0, 0, 0, -1); EnableRenderingControl(1, false);", 1, 3, 0, "hidden"},
        {"AddUIText(1, 0, 0, 0, 0, -1); AddUIText(2, 0, 40, 0, 1, -1);", 1, 3, 2, "two"},
    };
    std::int32_t id = 0;
    for (const auto& c : cases) {
        const std::string script = "void Initialize() { " + std::string(c.controls) + " }\n";
        // A fresh id gives each row its own script file, and closing the window at the end of the
        // row keeps its text out of the next row's count.
        CUIWindow* window = Open(id, "AS\\t" + std::to_string(id) + ".as", script, c.layer);
        ASSERT_NE(window, nullptr) << c.what << "\n" << Log();
        EXPECT_EQ(Frame(c.table).size(), c.drawn) << c.what;
        m_windows.CloseDialog(id++);
    }
    // A missing draw must come from the control itself, not from a table that the rendering
    // manager lacks.
    EXPECT_EQ(Log().find("unknown table"), std::string::npos) << Log();
}

// A handler function animates the text and never takes the click.
TEST_F(UITexts, TheHandlerAnimatesAndTheClickStays) {
    // Pass 1 sets the colour and starts the wait, pass 2 is spent waiting, and pass 3 sets the
    // offset. The text therefore moves from floor(0) - 0.5 = -0.5 to floor(4) - 0.5 = 3.5 on the
    // third pass.
    CUIWindow* window = Open(0, "AS\\t.as",
                             "void Initialize() {\n"
                             "  AddUIText(1, 0, 0, 0, 0, GetFunctionID('void Fade()'));\n"
                             "}\n"
                             "void Fade() { SetColor(1, 1, 1, 0.5); WaitCtrl(2); "
                             "SetOffset(4, 0, 0); }\n");
    ASSERT_NE(window, nullptr) << Log();
    CUIText* text = Text(window, 1);
    ASSERT_NE(text, nullptr);
    std::int32_t click = 0;
    // Called directly because Frame drops both the answer and the click. False with the click
    // still 1 means the text left it for others.
    EXPECT_FALSE(Pass(0, 0, 1, &click));
    EXPECT_EQ(click, 1);
    m_windows.Render();
    EXPECT_EQ(Values(Params(*text).registers[5]), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ(Object(*text)->GetPosition(), D3DXVECTOR3(-0.5f, -0.5f, 0));
    // The second pass falls inside WaitCtrl(2), so the position must not change yet.
    Frame();
    EXPECT_EQ(Object(*text)->GetPosition(), D3DXVECTOR3(-0.5f, -0.5f, 0));
    Frame();
    EXPECT_EQ(Object(*text)->GetPosition(), D3DXVECTOR3(3.5f, -0.5f, 0));
}

// Its render object and parameter block go with the control.
TEST_F(UITexts, ClosingTheWindowReleasesTheRenderer) {
    // Both managers are global and may already hold entries, so the test compares with the counts
    // from before and not with zero.
    const std::size_t objects = RenderSystem::g_RenderObjectManager.GetLiveCount();
    const std::size_t blocks = g_VSParamManager.GetLiveCount();
    ASSERT_NE(Open(0, "AS\\t.as", "void Initialize() { AddUIText(1, 0, 0, 0, 0, -1); }\n"),
              nullptr)
        << Log();
    // Opening alone creates the render object and the block; no pass or draw has run yet.
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), objects + 1);
    EXPECT_EQ(g_VSParamManager.GetLiveCount(), blocks + 1);
    m_windows.CloseDialog(0);
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), objects);
    EXPECT_EQ(g_VSParamManager.GetLiveCount(), blocks);
}

} // namespace
