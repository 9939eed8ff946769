// The program's render process and settings script ports for the novel scene, on the
// recording fake: the process the rendering manager gets, and what the sample game's
// AS\InitNovel.as leaves in the program's novel system.

#include "program/NovelScenePorts.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "game/app/ScreenMetrics.h"
#include "game/novel/MessageLogManager.h"
#include "presentation/renderer/RenderProcess.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "presentation/text/StringRendererManager.h"
#include "program/NovelMemberFactory.h"
#include "program/SceneFactory.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/game/novel/NovelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Gives each test a started device, a rendering manager and an 800 by 600 screen. The factory is a
// member, so the pointer a test installs stays valid until TearDown clears it.
class ProgramNovelPorts : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        qztest::ReleaseNovelSingletons();
        GraphicsTest::SetUp();
        StartDevice();
        RegisterTextureCallbacks();
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
        // Borrowed from the singleton, and valid until TearDown releases it.
        rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        // The metrics are global, so they are copied before being overwritten and put back in
        // TearDown; otherwise later tests would inherit this size. The integer and float forms are
        // set together to keep them in agreement.
        saved = g_ScreenMetrics;
        g_ScreenMetrics.windowWidth = 800;
        g_ScreenMetrics.windowHeight = 600;
        g_ScreenMetrics.windowWidthF = 800.0f;
        g_ScreenMetrics.windowHeightF = 600.0f;
    }
    void TearDown() override {
        // The system is released while the rendering manager and the resource managers still
        // exist, and the factory pointer is cleared only after it. Textures go late, but still
        // before the base fixture's TearDown.
        CQZSingleton<CNovelSystem>::Release();
        CNovelSystem::SetMemberFactory(nullptr);
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_EnvironmentManager.DestroyAll();
        RenderSystem::g_RenderStateManager.ClearAll();
        g_MeshManager.ReleaseAll();
        g_ScreenMetrics = saved;
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        GraphicsTest::TearDown();
        qztest::ReleaseNovelSingletons();
    }

    RenderSystem::CRenderingManager* rendering = nullptr;
    ScreenMetrics saved;
    CDefoNovelMemberFactory factory;
};

TEST_F(ProgramNovelPorts, InstallSetsANewNovelProcessAndRemoveTakesItAway) {
    CDefoNovelRenderProcessPort port;
    port.SetMovieObject(RenderObjectHandle()); // none live: nothing to reach
    port.Install();
    // The cast checks the kind of process. The next check adds that the process publishes itself,
    // so code that asks for the current instance finds the one the rendering manager holds.
    auto* first = dynamic_cast<CRenderProcessSceneNovel*>(rendering->GetRenderProcess());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CRenderProcessSceneNovel::GetInstancePtr(), first);
    EXPECT_EQ(rendering->GetTableCount(), 5u) << "initialised";
    EXPECT_FALSE(first->GetScreenTarget().IsNull());

    // A second entry: the old process goes, a new one takes its place.
    rendering->AddTable(16);
    port.Install();
    auto* second = dynamic_cast<CRenderProcessSceneNovel*>(rendering->GetRenderProcess());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CRenderProcessSceneNovel::GetInstancePtr(), second);
    // A table was added after the first Install, so a count of five shows that the second one set
    // the tables up afresh instead of keeping the old ones.
    EXPECT_EQ(rendering->GetTableCount(), 5u);
    // Each process has a screen target of its own. A count of two would mean that the replaced
    // process had left its texture behind.
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u) << "one screen target";

    RenderSystem::CBaseRenderObject* object = nullptr;
    RenderObjectHandle handle;
    // Creates the object and fills in the handle, which is what the port passes on; the test keeps
    // ownership and removes the object itself.
    object = RenderSystem::CreateRenderObject(&handle);
    ASSERT_NE(object, nullptr);
    port.SetMovieObject(handle);
    EXPECT_EQ(second->GetMovieObject(), handle);
    // A null handle takes the movie away. It is cleared before the object is removed, so the
    // process is not left with a handle to something gone.
    port.SetMovieObject(RenderObjectHandle());
    EXPECT_TRUE(second->GetMovieObject().IsNull());
    RenderSystem::g_RenderObjectManager.Remove(&handle);

    port.Remove();
    EXPECT_EQ(rendering->GetRenderProcess(), nullptr);
    EXPECT_EQ(CRenderProcessSceneNovel::GetInstancePtr(), nullptr);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    // Removing twice must be harmless: nothing is installed by now, and the call only has to
    // return.
    port.Remove();
}

// The novel scene's enter steps as far as the script: the process, the system's Reset, then
// the sample's AS\InitNovel.as.
TEST_F(ProgramNovelPorts, TheSettingsScriptLeavesTheStorysScreenAndNoStringRenderer) {
    std::filesystem::create_directories(m_dir / "AS");
    std::filesystem::copy_file(std::string(QZ_DEMO_DIR) + "/AS/InitNovel.as",
                               m_dir / "AS/InitNovel.as");
    // Must come before the first GetInstance, or the singleton would be built without the
    // program's members.
    CNovelSystem::SetMemberFactory(&factory);
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    ASSERT_NE(system, nullptr);
    CDefoNovelRenderProcessPort process;
    CDefoNovelSettingPort setting;
    // The same system is entered twice and must end with the same counts both times. If the second
    // entry added to the first, the id map, for one, would hold more than six renderers.
    for (int entry = 0; entry < 2; ++entry) {
        // The process comes first because the script builds on its tables: Install leaves five,
        // and the count is six once the script has run. Reset stands between them so that it does
        // not undo what the script sets up.
        process.Install();
        system->Reset();
        setting.Run("AS\\InitNovel.as");

        auto* sources =
            dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources());
        auto* renderers = dynamic_cast<CRendererManager*>(system->GetRendererManager());
        auto* buffers = dynamic_cast<CStringRendererManager*>(system->GetTextBuffers());
        ASSERT_NE(sources, nullptr);
        ASSERT_NE(renderers, nullptr);
        ASSERT_NE(buffers, nullptr);
        EXPECT_EQ(sources->GetSinglePool().GetCount(), 4u) << entry;
        EXPECT_EQ(sources->GetPartsPool().GetCount(), 4u) << entry;
        // ASSERT, not EXPECT, because the next line dereferences the first buffer; the layer count
        // below is asserted for the same reason.
        ASSERT_EQ(sources->GetRenderBufferPool().GetCount(), 1u) << entry;
        EXPECT_EQ(sources->GetRenderBufferPool().Get(0)->GetWidth(), 800) << entry;
        ASSERT_EQ(system->GetRenderBufferLayerCount(), 1u) << entry;
        EXPECT_EQ(system->GetRenderBufferLayer(0)->layer, 5u) << entry;
        EXPECT_EQ(rendering->GetTableCount(), 6u) << entry;
        // Each getter is asked for one kind of renderer, so ids 0 to 5 are checked for kind as
        // well as presence. The id map's size of six then rules out extra ones.
        EXPECT_NE(renderers->GetSingleTextureRenderer(0), nullptr) << entry;
        EXPECT_NE(renderers->GetSingleTextureRenderer(1), nullptr) << entry;
        EXPECT_NE(renderers->GetRenderBufferRenderer(2), nullptr) << entry;
        EXPECT_NE(renderers->GetAlphaFadeRenderer(3), nullptr) << entry;
        EXPECT_NE(renderers->GetTexturePartRenderer(4), nullptr) << entry;
        EXPECT_NE(renderers->GetAtmosphericPolygonRenderer(5), nullptr) << entry;
        EXPECT_EQ(renderers->GetIdMap().Size(), 6u) << entry;
        EXPECT_TRUE(renderers->GetList(kRendererString).empty()) << entry;
        EXPECT_EQ(buffers->GetCount(), 10) << entry;
        EXPECT_EQ(CQZSingleton<CMessageLogManager>::GetInstance()->GetRowCount(), 4u) << entry;
    }
    // Read once after the loop, so an error or warning from either entry fails the test, with the
    // whole log as the message.
    const std::string log = LogText();
    EXPECT_EQ(log.find(" : ERR "), std::string::npos) << log;
    EXPECT_EQ(log.find(" : WARN "), std::string::npos) << log;
}

TEST_F(ProgramNovelPorts, TheNovelSceneGetsTheProgramsPorts) {
    CProgramSceneFactory scenes;
    // A cast from a null port also gives null, so these checks cover both a port left unset and
    // one of another kind.
    EXPECT_NE(dynamic_cast<CDefoNovelRenderProcessPort*>(scenes.GetNovelPorts().renderProcess),
              nullptr);
    EXPECT_NE(dynamic_cast<CDefoNovelSettingPort*>(scenes.GetNovelPorts().novelSetting), nullptr);
}

} // namespace
