// The program's novel system with its real render sources and renderers, on the recording fake:
// the story's picture, swap and renderer instructions reach them, and their records come back
// through the system's record and its after-load step.

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/RenderingManager.h"
#include "program/NovelMemberFactory.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tools/save/NovelScreenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using RenderSource::CRenderSourceManager;

// Exact component lists let a failed comparison print the numbers. The values compared this way,
// such as 100.5 and 200.25, have exact binary forms, so no tolerance is needed.
std::vector<float> Values(const D3DXVECTOR4& v) {
    return {v.x, v.y, v.z, v.w};
}
std::vector<float> Values(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}
// Copies the stream's bytes into a container of their own, so that two saves can be compared
// whole.
qztest::Bytes Written(const QZLib::binary_ostream<256>& out) {
    return qztest::Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Order matters here. Textures 0 and 2 are exchanged after loading and before any r_src, so "r_src
// 0, 2" shows the room that was loaded into 0. The raw string keeps both backslashes, and the
// assembler reduces each pair to one, as the names checked below show.
constexpr char kStory[] = R"(
    tex_load 0, "bg\\room.png"
    tex_load_at 1, "ch\\yuki.png", 10.0, 20.0
    tex_load_parts 2, "ch\\yuki.png", "ch\\face.parts"
    parts_load 0, "ch\\face.png", "ch\\face.parts"
    tex_swap 0, 2
    rbuf_swap 0, 1
    r_src 0, 2
    r_table 0, 3
    r_show 0, 1
    r_pos 0, 100.5, 200.25, 1.0
    r_scale 0, 2.0, 1.0, 1.0
    r_roll 0, 90.0, 0.0, 0.0
    r_color 0, 1.0, 0.5, 0.25, 0.75
    r_blend 0, 1
    r_src 4, 0
    r_pat 4, 1
    r_show 4, 1
    r_src 2, 1
    r_show 2, 1
    yield Y_CLICK
)";

// Runs the story against real textures on the fake device. Both systems of the save test are built
// from the one m_factory, which outlives them because it is a member of the fixture.
class ProgramRenderMembers : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        qztest::ReleaseNovelSingletons();
        // The base fixture and the device come before the callbacks and the format choice, and all
        // of that before a test loads its first texture.
        GraphicsTest::SetUp();
        StartDevice();
        RegisterTextureCallbacks();
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
        for (const char* name : {"bg/room.png", "ch/yuki.png", "ch/face.png", "ch/face.parts"}) {
            // copy_file does not create missing folders, so the parent is made first. It is
            // harmless when the folder already exists, as for the second and third file in "ch".
            std::filesystem::create_directories(std::filesystem::path(m_dir / name).parent_path());
            std::filesystem::copy_file(std::string(QZ_DEMO_DIR) + "/" + name, m_dir / name);
        }
        m_files.Add("bin\\wire.bin", qztest::Assemble(kStory, VmMachine::Novel));
    }
    void TearDown() override {
        // Runs roughly against the order of SetUp: the rendering manager and the textures are
        // released before the base fixture takes down what they were created on.
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        GraphicsTest::TearDown();
        qztest::ReleaseNovelSingletons();
    }
    // Gives null if the factory built another kind of member. SetUpScreen asserts on both casts
    // before anything dereferences them.
    static CRenderSourceManager* Sources(CNovelSystem& system) {
        return dynamic_cast<CRenderSourceManager*>(system.GetRenderSources());
    }
    static CRendererManager* Renderers(CNovelSystem& system) {
        return dynamic_cast<CRendererManager*>(system.GetRendererManager());
    }
    // The sample's screen with a second render buffer, 64x32, for the swap to show.
    static void SetUpScreen(CNovelSystem& system) {
        ASSERT_NE(Sources(system), nullptr);
        ASSERT_NE(Renderers(system), nullptr);
        qztools::MakeSampleScreen(*Renderers(system), *Sources(system), D3DFMT_A8R8G8B8);
        RenderSource::CRenderBufferPool& buffers = Sources(system)->GetRenderBufferPool();
        // Both buffers are created after Alloc and differ in width, so 800 or 64 later tells which
        // buffer a slot holds.
        buffers.Alloc(2);
        ASSERT_TRUE(buffers.Get(0)->Create(D3DFMT_A8R8G8B8, 800, 600, nullptr));
        ASSERT_TRUE(buffers.Get(1)->Create(D3DFMT_A8R8G8B8, 64, 32, nullptr));
    }

    qztest::ScopedCodeFiles m_files;
    CDefoNovelMemberFactory m_factory;
};

TEST_F(ProgramRenderMembers, TheStorysGraphicsReachTheRealMembersAndComeBackWithAGame) {
    // Held by pointer so that the first system can be destroyed in mid-test, before the one that
    // loads the game is built.
    auto system = std::make_unique<CNovelSystem>(m_factory);
    // The screen has to exist before the story runs: its instructions address slots and renderers
    // by number and do not make them.
    SetUpScreen(*system);
    ASSERT_TRUE(system->LoadScenario("bin\\wire.bin"));
    EXPECT_EQ(system->GetVCPU().Run(), 1);

    CRenderSourceManager& sources = *Sources(*system);
    RenderSource::CSingleTexturePool& singles = sources.GetSinglePool();
    // Single 0 and 2 swapped: the picture with parts at 0, the room at 2.
    EXPECT_EQ(singles.Get(0)->GetName(), "ch\\yuki.png");
    // The picture is 256 by 512 in both slots and only its origin differs. With parts it starts at
    // (-16, -16) and ends at (240, 496); loaded at (10, 20) it ends at (266, 532). The room,
    // loaded without a position, is centred: 800 by 600 gives -400 to 400 and -300 to 300.
    EXPECT_EQ(Values(singles.Get(0)->GetRect()), (std::vector<float>{-16, -16, 240, 496}));
    EXPECT_EQ(Values(singles.Get(1)->GetRect()), (std::vector<float>{10, 20, 266, 532}));
    EXPECT_EQ(singles.Get(2)->GetName(), "bg\\room.png");
    EXPECT_EQ(Values(singles.Get(2)->GetRect()), (std::vector<float>{-400, -300, 400, 300}));
    EXPECT_EQ(singles.Get(0)->GetFormat(), uint32_t(D3DFMT_A8R8G8B8)) << "the alpha format";
    EXPECT_EQ(sources.GetPartsPool().Get(0)->GetParts().GetCount(), 2u);
    // Slot 0 was created 800 wide, so 64 shows that rbuf_swap exchanged the buffers.
    EXPECT_EQ(sources.GetRenderBufferPool().Get(0)->GetWidth(), 64);

    CRendererManager& renderers = *Renderers(*system);
    IRenderer& room = *renderers.GetRenderer(0);
    EXPECT_EQ(room.GetSource(), 2);
    // The source number alone would not draw anything; the texture must also have reached the
    // render object's first stage.
    EXPECT_EQ(room.GetRenderObject()->GetStage(0)->GetTexture(), singles.Get(2)->GetTexture());
    EXPECT_EQ(room.GetRegistTable(), 3u);
    EXPECT_TRUE(room.IsRendering());
    EXPECT_EQ(Values(room.GetPosition()), (std::vector<float>{100.5f, 200.25f, 1}));
    EXPECT_EQ(Values(room.GetScale()), (std::vector<float>{2, 1, 1}));
    // The story gives the roll in degrees and the renderer keeps radians: 90 becomes half of pi.
    // The conversion rounds, hence the tolerance.
    EXPECT_NEAR(room.GetRoll().x, 1.5707964f, 1e-6f);
    EXPECT_EQ(Values(room.GetColor()), (std::vector<float>{1, 0.5f, 0.25f, 0.75f}));
    EXPECT_EQ(room.GetBlendRenderState(), 1u);
    auto& face = static_cast<CTexturePartRenderer&>(*renderers.GetRenderer(4));
    EXPECT_EQ(face.GetSource(), 0);
    EXPECT_EQ(face.GetPatNo(), 1);
    IRenderer& buffer = *renderers.GetRenderer(2);
    EXPECT_EQ(buffer.GetSource(), 1);
    EXPECT_EQ(buffer.GetRenderObject()->GetStage(0)->GetTexture(),
              sources.GetRenderBufferPool().Get(1)->GetTexture());

    // The game saved, then loaded into a system whose scene set up the same screen.
    QZLib::binary_ostream<256> out;
    system->Write(out);
    const qztest::Bytes saved = Written(out);
    // The first system goes before the rendering manager, and both before the second system is
    // built, so the loaded game cannot lean on objects of the saved one.
    system.reset();
    CQZSingleton<RenderSystem::CRenderingManager>::Release();
    auto loaded = std::make_unique<CNovelSystem>(m_factory);
    SetUpScreen(*loaded);
    {
        QZLib::binary_istream in(saved.data(), uint32_t(saved.size()));
        loaded->Read(in, 0);
        // Nothing may be left over: a reader that took fewer bytes than the writer produced would
        // show here.
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    // Called once the whole record has been read. The checks on live textures and render objects
    // come after this step.
    loaded->AfterLoad();
    QZLib::binary_ostream<256> again;
    loaded->Write(again);
    // Saving again must give the same bytes, which covers saved fields that have no check of their
    // own below.
    EXPECT_EQ(Written(again), saved);

    CRenderSourceManager& back = *Sources(*loaded);
    EXPECT_EQ(back.GetSinglePool().Get(2)->GetName(), "bg\\room.png");
    EXPECT_NE(g_TextureManager.Get(back.GetSinglePool().Get(2)->GetTexture()), nullptr);
    // SetUpScreen made slot 1 64 wide again, so 800 can only come from the load repeating the
    // story's swap.
    EXPECT_EQ(back.GetRenderBufferPool().Get(1)->GetWidth(), 800);
    CRendererManager& reapplied = *Renderers(*loaded);
    EXPECT_EQ(reapplied.GetRenderer(0)->GetRenderObject()->GetStage(0)->GetTexture(),
              back.GetSinglePool().Get(2)->GetTexture());
    EXPECT_EQ(reapplied.GetRenderer(2)->GetRenderObject()->GetStage(0)->GetTexture(),
              back.GetRenderBufferPool().Get(1)->GetTexture());
    EXPECT_EQ(Values(reapplied.GetRenderer(0)->GetPosition()),
              (std::vector<float>{100.5f, 200.25f, 1}));
    EXPECT_EQ(LogText().find("not loaded"), std::string::npos) << LogText();
}

// The same story without SetUpScreen: no slots or renderers are there to address, yet the run must
// still reach its yield and return 1 as before.
TEST_F(ProgramRenderMembers, WithoutTheSettingsTheInstructionsFindNothing) {
    CNovelSystem system(m_factory);
    ASSERT_TRUE(system.LoadScenario("bin\\wire.bin"));
    EXPECT_EQ(system.GetVCPU().Run(), 1);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    EXPECT_EQ(system.GetRendererManager()->GetRenderer(0), nullptr);
    // Nothing was tried, so no picture is named.
    EXPECT_EQ(LogText().find(".png"), std::string::npos) << LogText();
}

} // namespace
