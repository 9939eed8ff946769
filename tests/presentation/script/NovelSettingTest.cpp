// The novel settings script on a novel system whose text buffers are the real ones, over the
// recording fake's memory textures: what each native sets, the run's failures, and the sample
// game's own script.

#include "presentation/script/NovelSetting.h"

#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/state/ConfigDataManager.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "presentation/text/StringRendererManager.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The direction scripts' sizes, as they arrive.
class RecordingDirection : public IDirectionPort {
public:
    // The empty methods satisfy the port without recording anything. Only the three size setters
    // leave a trace in calls.
    void ClearParams() override {}
    void PushInt(int32_t) override {}
    void PushFloat(float) override {}
    void StartDynamic(std::string_view) override {}
    void KillDynamic() override {}
    void StartFixed(uint32_t, std::string_view) override {}
    void StopFixed(uint32_t) override {}
    bool IsDynamicRunning() override { return false; }
    void Init() override {}
    void Update() override {}
    void Draw() override {}
    void Shutdown() override {}
    // The value is written as unsigned, so 0xFFFFFFFF from a script appears as 4294967295 and not
    // as -1.
    void SetDynamicCacheSize(uint32_t size) override {
        calls.push_back("dynamic cache " + std::to_string(size));
    }
    void SetFixedCacheSize(uint32_t size) override {
        calls.push_back("fixed cache " + std::to_string(size));
    }
    void SetFixedCount(uint32_t count) override {
        calls.push_back("fixed count " + std::to_string(count));
    }
    void Save(QZLib::binary_ostream<256>&) override {}
    void Load(QZLib::binary_istream&, int32_t) override {}

    // Kept in call order and compared as a whole, so an extra, missing or reordered call fails a
    // test. It grows over several runs until a test clears it.
    std::vector<std::string> calls;
};

// Gives the novel system real text buffers, renderers and render sources, and replaces only the
// direction scripts with the recorder.
class Members : public INovelMemberFactory {
public:
    std::unique_ptr<IDirectionPort> MakeDirection() override {
        auto made = std::make_unique<RecordingDirection>();
        // The raw pointer is taken before ownership moves to the caller, so the tests can still
        // read the recorded calls.
        direction = made.get();
        return made;
    }
    std::unique_ptr<ITextBufferManagerPort> MakeTextBuffers() override {
        return std::make_unique<CStringRendererManager>();
    }
    std::unique_ptr<IRendererManagerPort> MakeRendererManager() override {
        return std::make_unique<CRendererManager>();
    }
    std::unique_ptr<IRenderSourcePort> MakeRenderSources() override {
        return std::make_unique<RenderSource::CRenderSourceManager>();
    }
    // Borrowed: null until MakeDirection has run, and valid only while the port it returned lives.
    RecordingDirection* direction = nullptr;
};

// Builds a fresh novel system for each test, runs a script through CASNovelSetting and leaves the
// results to be read from the system's parts. The pointers are borrowed from that system and
// become invalid once TearDown releases it.
class NovelSetting : public qztest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(qztest::LoadBuiltInTables());
        // The novel scene's five layers.
        for (int i = 0; i < 5; ++i) {
            manager->AddTable(256);
        }
        // The render buffers take their alpha or opaque format from this device info, so it has to
        // be filled before a script makes one.
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
        // Drops a log left by earlier code, so the row counts in the tests start from nothing.
        CQZSingleton<CMessageLogManager>::Release();
        // Must come before the instance is fetched, because the system gets its members from this
        // factory.
        CNovelSystem::SetMemberFactory(&members);
        system = CQZSingleton<CNovelSystem>::GetInstance();
        ASSERT_NE(system, nullptr);
        buffers = CStringRendererManager::GetInstancePtr();
        ASSERT_NE(buffers, nullptr);
        // The system hands out ports. The casts recover the concrete managers that Members made,
        // whose lists and pools the tests inspect.
        renderers = dynamic_cast<CRendererManager*>(system->GetRendererManager());
        ASSERT_NE(renderers, nullptr);
        sources = dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources());
        ASSERT_NE(sources, nullptr);
        // The baseline is taken after all setup, so tests compare against textures plus the number
        // they expect a script to add.
        textures = g_TextureManager.GetLiveCount();
    }
    void TearDown() override {
        // The script engine and context go before the novel system that the natives act on.
        setting.Release();
        CQZSingleton<CNovelSystem>::Release();
        // The factory is a member of this fixture and must not stay registered after the fixture
        // is gone.
        CNovelSystem::SetMemberFactory(nullptr);
        CQZSingleton<CMessageLogManager>::Release();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        qztest::ReleaseBuiltInTables();
        RenderTest::TearDown();
    }
    // Writes the text as it stands, byte for byte the script's content, and runs it through the
    // same relative path the tests look for in log lines.
    void RunScript(const std::string& text) {
        std::filesystem::create_directories(m_dir / "AS");
        qztest::WriteFile(m_dir / "AS/InitNovel.as", text);
        setting.Run("AS\\InitNovel.as");
    }
    void RunInitialize(const std::string& body) {
        RunScript("void Initialize() {\n" + body + "\n}\n");
    }
    // This is the message log with its rows. Script errors are read through LogText instead.
    static CMessageLogManager& Log() { return *CQZSingleton<CMessageLogManager>::GetInstance(); }
    // Reads the face back from the font object itself. GetObjectA returns the number of bytes it
    // filled, so anything but the full structure counts as failure and gives an empty string, as a
    // null buffer does.
    static std::string FaceOf(CStringRenderTexture* buffer) {
        LOGFONTA lf{};
        if (buffer == nullptr ||
            GetObjectA(buffer->GetFont().GetFont(), sizeof lf, &lf) != sizeof lf) {
            return "";
        }
        // The length is bounded by the array, so the read stays inside it even without a
        // terminator.
        return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    }

    // Script paths are relative, such as AS\InitNovel.as, and resolve below the test's directory.
    // m_dir comes from a base class and therefore already exists here.
    qztest::ScopedWorkingDir m_cwd{m_dir.Path()};
    Members members;
    CNovelSystem* system = nullptr;
    CStringRendererManager* buffers = nullptr;
    CRendererManager* renderers = nullptr;
    RenderSource::CRenderSourceManager* sources = nullptr;
    CASNovelSetting setting;
    std::size_t textures = 0;
};

TEST_F(NovelSetting, TextBuffersTakeTheirFaceFromTheSelector) {
    // The arguments are font height, alignment, area width and height, cell width, line height and
    // face selector. Selector 1 gives Mincho, while 2 and the out-of-list 7 both give Gothic.
    // Alignment 3 is right, 2 is centre and 0 is left.
    RunInitialize("AddTextBuffer(24, 3, 720, 96, 24, 32, 1);\n"
                  "AddTextBuffer(24, 2, 240, 32, 24, 32, 2);\n"
                  "AddTextBuffer(20, 0, 240, 32, 20, 24, 7);");
    ASSERT_EQ(buffers->GetCount(), 3);
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(0)), kTextFaceMincho);
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(1)), kTextFaceGothic);
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(2)), kTextFaceGothic);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetAlignment(), kAlignRight);
    EXPECT_EQ(buffers->GetTextBuffer(1)->GetAlignment(), kAlignCenter);
    EXPECT_EQ(buffers->GetTextBuffer(2)->GetAlignment(), kAlignLeft);
    for (int i = 0; i < 3; ++i) {
        // This native has no pitch argument, and its buffers are fixed pitch whichever face was
        // chosen.
        EXPECT_TRUE(buffers->GetTextBuffer(i)->IsFixedPitch()) << i;
    }
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetAreaWidth(), 720.0f);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetCellWidth(), 24.0f);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetLineHeight(), 32.0f);
    EXPECT_EQ(buffers->GetTextBuffer(2)->GetFontHeight(), 20.0f);
    // One glyph texture for each buffer, on top of those that existed after setup.
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures + 3);
    EXPECT_EQ(LogText(), "");
}

TEST_F(NovelSetting, NamedFacesWithTheirPitchAndAlignment) {
    // "ＭＳ 明朝" in code page 932, as the shipped scripts hold it.
    RunInitialize("AddTextBufferFont(20, '\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9', 640, 24, 20, "
                  "24, false, 2);\n"
                  "AddTextBufferFont(22, 'IPAGothic', 200, 24, 22, 24, true, 0);");
    ASSERT_EQ(buffers->GetCount(), 2);
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(0)), kTextFaceMincho);
    EXPECT_FALSE(buffers->GetTextBuffer(0)->IsFixedPitch());
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetAlignment(), kAlignCenter);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetFontHeight(), 20.0f);
    // The font object reports the name it was asked for, so this does not depend on which fonts
    // are installed.
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(1)), "IPAGothic");
    EXPECT_TRUE(buffers->GetTextBuffer(1)->IsFixedPitch());
    EXPECT_EQ(LogText(), "");
}

TEST_F(NovelSetting, AnAreaWithoutTextureIsOneLine) {
    // The first area has width 0 and gets no texture, but its buffer is still added. The second
    // call therefore still makes buffer 1, and later indexes in a script do not shift.
    RunInitialize("AddTextBuffer(24, 0, 0, 96, 24, 32, 0);\n"
                  "AddTextBuffer(24, 0, 720, 96, 24, 32, 0);");
    EXPECT_EQ(buffers->GetCount(), 2);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures + 1);
    const std::string log = LogText();
    // Counting line ends proves that exactly one line was written, and the search below that it
    // names buffer 0.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("Text buffer 0: no glyph texture"), std::string::npos) << log;
}

TEST_F(NovelSetting, MessageWindowLogRowsAndTheTextRenderer) {
    // A row from before the run, there to show that the script's two rows replace it instead of
    // joining it.
    Log().AddRow(7, 8);
    RunInitialize("SetTextBufferForMessageWindow(2, 3);\n"
                  "AddTextBufferForLogWindow(4, 5);\n"
                  "AddTextBufferForLogWindow(6, 7);\n"
                  "AddTextRenderer(0);\n"
                  "AddTextRenderer(1);");
    // The indexes are stored as given: no text buffer exists in this test, and the calls still log
    // nothing.
    EXPECT_EQ(system->GetMessageBuffer(), 2u);
    EXPECT_EQ(system->GetNameBuffer(), 3u);
    // The run starts with no rows: the earlier one is gone.
    EXPECT_EQ(Log().GetRowCount(), 2u);
    // No renderer of any kind, and nothing else made.
    for (uint32_t kind = 0; kind < kRendererKinds; ++kind) {
        EXPECT_TRUE(renderers->GetList(kind).empty()) << kind;
    }
    EXPECT_EQ(buffers->GetCount(), 0);
    EXPECT_EQ(LogText(), "");
}

TEST_F(NovelSetting, DirectionSizesReachTheDirectionScripts) {
    // The first number sets the dynamic cache. The second is used twice, for the fixed cache and
    // the fixed count, so 4 and 8 lead to three calls.
    RunInitialize("SetDirectionScript(4, 8);");
    ASSERT_NE(members.direction, nullptr);
    EXPECT_EQ(members.direction->calls,
              (std::vector<std::string>{"dynamic cache 4", "fixed cache 8", "fixed count 8"}));
    // Passed as given: the direction scripts bound them.
    members.direction->calls.clear();
    RunInitialize("SetDirectionScript(0xFFFFFFFF, 0);");
    EXPECT_EQ(members.direction->calls, (std::vector<std::string>{"dynamic cache 4294967295",
                                                                  "fixed cache 0",
                                                                  "fixed count 0"}));
}

TEST_F(NovelSetting, WordWrapCharactersAndSpeakers) {
    // Set before the run so that ClearNotHeadString has something to remove. The check on "x"
    // further down depends on it.
    system->AddNotHeadString("x");
    RunInitialize("SetWordWrap(28, 1, false);\n"
                  "ClearNotHeadString();\n"
                  "AddNotHeadString('\x81\x42\x81\x41');\n" // 。、
                  "ClearNotTailString();\n"
                  "AddNotTailString('\x81\x75');\n" // 「
                  "SetDefaultCharSetting(1, 2, 3);\n"
                  "SetCharSetting('yuki', USER_CFG_INDEX + 1, 2, USER_CFG_INDEX);\n"
                  "SetCharSetting('haru', 10, 11, 12);\n"
                  "SetCharSetting('haru', 20, 21, 22);");
    // Widths are in half-width units: 28 full-width characters give 28 * 2 = 56, and one more
    // allowed before the wrap gives (28 + 1) * 2 = 58.
    EXPECT_EQ(system->GetWordWrap().GetLineWidth(), 56);
    EXPECT_EQ(system->GetWordWrap().GetPullBackWidth(), 58);
    EXPECT_FALSE(system->IsNamedWrap());
    // The string passed was four bytes long. A count of 2 shows that it is split into double-byte
    // characters, not into bytes.
    EXPECT_EQ(system->GetWordWrap().GetNotHeadCount(), 2u);
    EXPECT_TRUE(system->GetWordWrap().IsNotHead("\x81\x42"));
    EXPECT_FALSE(system->GetWordWrap().IsNotHead("x"));
    EXPECT_EQ(system->GetWordWrap().GetNotTailCount(), 1u);
    EXPECT_TRUE(system->GetWordWrap().IsNotTail("\x81\x75"));
    CCharacterInfoManager& characters = system->GetCharacterInfo();
    EXPECT_EQ(characters.GetDefaultInfo().GetVolumeIndex(), 1u);
    EXPECT_EQ(characters.GetDefaultInfo().GetMaxVolumeIndex(), 2u);
    EXPECT_EQ(characters.GetDefaultInfo().GetEnableIndex(), 3u);
    // Setting 'haru' twice leaves one entry, so there are two speakers after three calls.
    EXPECT_EQ(characters.GetCount(), 2u);
    const CCharacterInfo& yuki = characters.GetInfo("yuki");
    // The script arguments come in the order volume, maximum volume, enable. USER_CFG_INDEX is 7
    // here, so the volume entry is 8 and the enable entry 7.
    EXPECT_EQ(yuki.GetVolumeIndex(), 8u);
    EXPECT_EQ(yuki.GetMaxVolumeIndex(), 2u);
    EXPECT_EQ(yuki.GetEnableIndex(), 7u);
    // Overwritten key by key.
    EXPECT_EQ(characters.GetInfo("haru").GetVolumeIndex(), 20u);
    EXPECT_EQ(characters.GetInfo("haru").GetEnableIndex(), 22u);
    EXPECT_EQ(LogText(), "");
}

// A failed build runs nothing and leaves the rows; so does a file that is not there.
TEST_F(NovelSetting, AFailingOrMissingScriptRunsNothing) {
    Log().AddRow(0, 1);
    RunScript("void Initialize() {\n  SetTextBufferForMessageWindow(5, 6);\n  nonsense;\n}\n");
    EXPECT_NE(LogText().find("AS\\InitNovel.as(3,"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find(" : ERR  : "), std::string::npos) << LogText();
    EXPECT_EQ(system->GetMessageBuffer(), 0u);
    EXPECT_EQ(Log().GetRowCount(), 1u);

    // The second half needs an empty log, because it counts the lines a missing file causes.
    ClearLog();
    std::filesystem::remove(m_dir / "AS/InitNovel.as");
    // Run directly, since RunScript would write the file again.
    setting.Run("AS\\InitNovel.as");
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("InitNovel.as"), std::string::npos) << log;
    EXPECT_EQ(Log().GetRowCount(), 1u);
    EXPECT_EQ(buffers->GetCount(), 0);
}

TEST_F(NovelSetting, AScriptWithoutInitializeOnlyEmptiesTheRows) {
    Log().AddRow(0, 1);
    // The script builds, so the rows are emptied even though there is no Initialize to call. Other
    // is not run in its place, and the missing entry is not logged.
    RunScript("void Other() { AddTextBuffer(24, 0, 720, 96, 24, 32, 0); }\n");
    EXPECT_EQ(Log().GetRowCount(), 0u);
    EXPECT_EQ(buffers->GetCount(), 0);
    EXPECT_EQ(LogText(), "");
}

// The engine and the context stay until Release; a second run starts afresh.
TEST_F(NovelSetting, TheEngineStaysUntilRelease) {
    RunInitialize("AddTextBuffer(24, 0, 720, 96, 24, 32, 0);");
    EXPECT_NE(setting.GetEngine(), nullptr);
    EXPECT_NE(setting.GetContext(), nullptr);
    RunInitialize("AddTextBuffer(24, 0, 720, 96, 24, 32, 0);");
    EXPECT_NE(setting.GetEngine(), nullptr);
    // Starting afresh concerns the script only. The novel system keeps its buffers, so the second
    // run adds another to the first.
    EXPECT_EQ(buffers->GetCount(), 2);
    // TearDown calls Release once more, so it has to accept a setting that is already released.
    setting.Release();
    EXPECT_EQ(setting.GetEngine(), nullptr);
    EXPECT_EQ(setting.GetContext(), nullptr);
}

// Three render buffers on a manager of five tables: layers 5, 6 and 7, each a table of 16,
// each buffer in the format its last argument picks.
TEST_F(NovelSetting, RenderBuffersGetTheirOwnTables) {
    // The counts are for single textures, parts and render buffers, in that order. The width 64.9
    // is cut to 64, and a last argument of 0 picks the alpha format while 1 picks the opaque one.
    RunInitialize("SetRenderSourceCnt(4, 2, 3);\n"
                  "SetRenderBuffer(0, 800, 600, 0);\n"
                  "SetRenderBuffer(1, 64.9, 32, 1);\n"
                  "SetRenderBuffer(2, 16, 16, 0);");
    EXPECT_EQ(sources->GetSinglePool().GetCount(), 4u);
    EXPECT_EQ(sources->GetPartsPool().GetCount(), 2u);
    ASSERT_EQ(sources->GetRenderBufferPool().GetCount(), 3u);
    // Five tables from SetUp plus one for each of the three buffers.
    ASSERT_EQ(manager->GetTableCount(), 8u);
    ASSERT_EQ(system->GetRenderBufferLayerCount(), 3u);
    const CQZAppDeviceInfo& info = *CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    // Expected size and format for each buffer, indexed like the pool.
    const struct {
        int width;
        int height;
        uint32_t format;
    } made[] = {{800, 600, info.m_alphaRenderTarget.m_format},
                {64, 32, info.m_opaqueRenderTarget.m_format},
                {16, 16, info.m_alphaRenderTarget.m_format}};
    for (uint32_t i = 0; i < 3; ++i) {
        const auto layer = system->GetRenderBufferLayer(i);
        ASSERT_TRUE(layer.has_value()) << i;
        // New tables go behind the existing five, so buffer 0 sits on layer 5, buffer 1 on 6 and
        // buffer 2 on 7.
        EXPECT_EQ(layer->layer, 5 + i);
        EXPECT_EQ(layer->buffer, i);
        EXPECT_EQ(manager->GetTable(5 + i)->GetCapacity(), 16u) << i;
        const RenderSource::CRenderBuffer& buffer = *sources->GetRenderBufferPool().Get(i);
        EXPECT_EQ(buffer.GetWidth(), made[i].width) << i;
        EXPECT_EQ(buffer.GetHeight(), made[i].height) << i;
        EXPECT_EQ(buffer.GetFormat(), made[i].format) << i;
        EXPECT_NE(g_TextureManager.Get(buffer.GetTexture()), nullptr) << i;
    }
    // If the two formats were equal, the format checks in the loop could not tell a wrong choice
    // from a right one.
    EXPECT_NE(info.m_alphaRenderTarget.m_format, info.m_opaqueRenderTarget.m_format);
    EXPECT_EQ(LogText(), "");
}

// Each renderer by its id, of its kind, showing the novel system's render sources; the text
// renderer makes none.
TEST_F(NovelSetting, RenderersByIdOverTheRenderSources) {
    // Each native takes the id under which its renderer is found later. Ids 0 and 1 share a kind,
    // so this also shows that one kind can hold several.
    RunInitialize("AddSingleTextureRenderer(0);\n"
                  "AddSingleTextureRenderer(1);\n"
                  "AddRenderingBufferRenderer(2);\n"
                  "AddAlphaFadeTextureRenderer(3);\n"
                  "AddPartTextureRenderer(4);\n"
                  "AddPolygonRenderer(5);\n"
                  "AddTextRenderer(6);");
    ASSERT_NE(renderers->GetSingleTextureRenderer(0), nullptr);
    ASSERT_NE(renderers->GetSingleTextureRenderer(1), nullptr);
    ASSERT_NE(renderers->GetRenderBufferRenderer(2), nullptr);
    ASSERT_NE(renderers->GetAlphaFadeRenderer(3), nullptr);
    ASSERT_NE(renderers->GetTexturePartRenderer(4), nullptr);
    ASSERT_NE(renderers->GetAtmosphericPolygonRenderer(5), nullptr);
    // AddTextRenderer was given id 6, yet nothing is registered under it and the string list stays
    // empty.
    EXPECT_EQ(renderers->GetRenderer(6), nullptr);
    EXPECT_TRUE(renderers->GetList(kRendererString).empty());
    EXPECT_EQ(renderers->GetSingleTextureRenderer(0)->GetSourceManager(), sources);
    EXPECT_EQ(renderers->GetSingleTextureRenderer(1)->GetSourceManager(), sources);
    EXPECT_EQ(renderers->GetRenderBufferRenderer(2)->GetSourceManager(), sources);
    EXPECT_EQ(renderers->GetAlphaFadeRenderer(3)->GetSourceManager(), sources);
    EXPECT_EQ(renderers->GetTexturePartRenderer(4)->GetSourceManager(), sources);
    EXPECT_EQ(LogText(), "");
}

// Numbers from the script that would ask for billions of sources, a buffer of no source or a
// size no target has: one line naming the native and the value, the pool as it was, and the
// table and layer still added so later layers keep their numbers.
TEST_F(NovelSetting, ContentNumbersAreRefusedWithOneLine) {
    // Each row holds the script call, the start of the expected log line, the two pool counts
    // afterwards and whether render buffer 0 got a texture. An empty line means the call must
    // succeed silently. Each count is judged alone: with -1 single textures that pool stays at 3,
    // while the render buffers still change to 2.
    const struct {
        const char* name;
        std::string call;
        std::string line;
        uint32_t singles;
        uint32_t buffers;
        bool made;
    } cases[] = {
        {"negative count", "SetRenderSourceCnt(-1, 2, 2);",
         "SetRenderSourceCnt: -1 single textures refused", 3, 2, false},
        {"count above 65,536", "SetRenderSourceCnt(2, 2, 65537);",
         "SetRenderSourceCnt: 65537 render buffers refused", 2, 1, false},
        {"index beyond the pool", "SetRenderBuffer(5, 800, 600, 0);",
         "SetRenderBuffer: no render buffer 5 in a pool of 1", 3, 1, false},
        {"index as unsigned", "SetRenderBuffer(0xFFFFFFFF, 800, 600, 0);",
         "SetRenderBuffer: no render buffer 4294967295", 3, 1, false},
        {"width below 1", "SetRenderBuffer(0, 0.5, 600, 0);",
         "SetRenderBuffer: render buffer 0 of 0.5 x 600 refused", 3, 1, false},
        {"height above 8,192", "SetRenderBuffer(0, 800, 8192.5, 0);",
         "SetRenderBuffer: render buffer 0 of 800 x 8192.5 refused", 3, 1, false},
        {"infinite width", "float big = 1e38; SetRenderBuffer(0, big * 10, 600, 0);",
         "SetRenderBuffer: render buffer 0 of inf x 600 refused", 3, 1, false},
        {"width not a number", "float big = 1e38; SetRenderBuffer(0, big * 10 * 0, 600, 0);",
         "SetRenderBuffer: render buffer 0 of ", 3, 1, false},
        {"negative height", "SetRenderBuffer(0, 800, -600, 0);",
         "SetRenderBuffer: render buffer 0 of 800 x -600 refused", 3, 1, false},
        {"the largest side", "SetRenderBuffer(0, 8192, 1, 0);", "", 3, 1, true},
    };
    // In the overflow rows, 1e38 * 10 exceeds a float and becomes infinity, and infinity times 0
    // is not a number. The row for the latter expects only the text before the width, so it does
    // not depend on how such a value is printed.
    for (const auto& c : cases) {
        // Every case starts from 3 single textures and 1 render buffer, which is why an untouched
        // pool shows as 3 or 1 in the table.
        sources->GetSinglePool().Alloc(3);
        sources->GetRenderBufferPool().Alloc(1);
        // Layers are cleared but tables are not, so the table count grows from case to case and
        // has to be read again each time.
        system->ClearRenderBufferLayers();
        const uint32_t tables = manager->GetTableCount();
        ClearLog();
        RunInitialize(c.call);
        const std::string log = LogText();
        if (c.line.empty()) {
            EXPECT_EQ(log, "") << c.name;
        } else {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << "\n" << log;
            // Position 0 means the log begins with the expected text. The line may go on after it,
            // as the shorter entries need.
            EXPECT_EQ(log.find(c.line), 0u) << c.name << "\n" << log;
        }
        EXPECT_EQ(sources->GetSinglePool().GetCount(), c.singles) << c.name;
        EXPECT_EQ(sources->GetRenderBufferPool().GetCount(), c.buffers) << c.name;
        const RenderSource::CRenderBuffer* buffer = sources->GetRenderBufferPool().Get(0);
        // A missing buffer and a buffer without a texture both count as not made.
        EXPECT_EQ(buffer != nullptr && static_cast<bool>(buffer->GetTexture()), c.made) << c.name;
        // Searches the whole call, because some cases declare a variable first. A refused
        // SetRenderBuffer still adds its table and layer, whereas SetRenderSourceCnt adds neither.
        if (c.call.find("SetRenderBuffer") != std::string::npos) {
            EXPECT_EQ(manager->GetTableCount(), tables + 1) << c.name;
            ASSERT_EQ(system->GetRenderBufferLayerCount(), 1u) << c.name;
            // The old table count is also the index of the table just added.
            EXPECT_EQ(system->GetRenderBufferLayer(0)->layer, tables) << c.name;
        } else {
            EXPECT_EQ(manager->GetTableCount(), tables) << c.name;
        }
    }
}

// The sample game's own script as the build ships it (code page 932), on the device's formats:
// the screen of the story's table, the text buffers, wrap and speakers.
TEST_F(NovelSetting, TheSampleScriptSetsUpTheNovelScreen) {
    const std::string script = qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/AS/InitNovel.as");
    ASSERT_FALSE(script.empty());
    // A row that the script did not make. Without the clearing at the start of the run, the count
    // below would be 5.
    Log().AddRow(0, 1);
    RunScript(script);
    const std::string log = LogText();
    // Only errors and warnings are ruled out, so other log lines do not fail the test.
    EXPECT_EQ(log.find(" : ERR "), std::string::npos) << log;
    EXPECT_EQ(log.find(" : WARN "), std::string::npos) << log;

    // The message window's buffers.
    EXPECT_EQ(system->GetMessageBuffer(), 0u);
    EXPECT_EQ(system->GetNameBuffer(), 1u);
    CStringRenderTexture* message = buffers->GetTextBuffer(0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(FaceOf(message), kTextFaceGothic);
    EXPECT_EQ(message->GetFontHeight(), 24.0f);
    EXPECT_EQ(message->GetAreaWidth(), 720.0f);
    EXPECT_EQ(message->GetAreaHeight(), 96.0f);
    EXPECT_EQ(message->GetCellWidth(), 24.0f);
    EXPECT_EQ(message->GetLineHeight(), 32.0f);
    EXPECT_EQ(message->GetAlignment(), kAlignLeft);
    EXPECT_TRUE(message->IsFixedPitch());
    CStringRenderTexture* name = buffers->GetTextBuffer(1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetAreaWidth(), 240.0f);
    EXPECT_EQ(name->GetAreaHeight(), 32.0f);
    // A default handle means no texture, so every buffer the script asks for must have had a
    // usable area.
    for (int i = 0; i < buffers->GetCount(); ++i) {
        EXPECT_NE(buffers->GetTextBuffer(i)->GetTexture(), Handle<_tagQZTexture>()) << i;
    }

    // Four log rows, each a text and a name buffer in Mincho, made afresh by the run: with
    // four entries every Mincho buffer shows one.
    EXPECT_EQ(Log().GetRowCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The first and third strings are two double-byte characters each. A row showing the key
        // 'yuki' instead would count 4 characters and fail below.
        Log().GetRing().Push().Set("\x82\xE4\x82\xAB", "yuki", "\x82\xA0\x82\xA2", "");
    }
    // The rows are filled from the ring here, before their character counts are read.
    Log().Refresh();
    int mincho = 0;
    // Buffers 0 and 1 are the message window's text and name, checked above.
    for (int i = 2; i < buffers->GetCount(); ++i) {
        CStringRenderTexture* row = buffers->GetTextBuffer(i);
        if (FaceOf(row) == kTextFaceMincho) {
            ++mincho;
            EXPECT_EQ(row->GetCharCount(), 2u) << i;
        }
    }
    // Four rows with a text and a name buffer each make 4 * 2 = 8.
    EXPECT_EQ(mincho, 8);

    // The pools and renderers of the story's table.
    EXPECT_EQ(sources->GetSinglePool().GetCount(), 4u);
    EXPECT_EQ(sources->GetPartsPool().GetCount(), 4u);
    ASSERT_EQ(sources->GetRenderBufferPool().GetCount(), 1u);
    const RenderSource::CRenderBuffer& target = *sources->GetRenderBufferPool().Get(0);
    EXPECT_EQ(target.GetWidth(), 800);
    EXPECT_EQ(target.GetHeight(), 600);
    EXPECT_EQ(target.GetFormat(),
              CQZSingleton<CQZAppDeviceInfo>::GetInstance()->m_alphaRenderTarget.m_format);
    ASSERT_EQ(system->GetRenderBufferLayerCount(), 1u);
    EXPECT_EQ(system->GetRenderBufferLayer(0)->layer, 5u);
    EXPECT_EQ(system->GetRenderBufferLayer(0)->buffer, 0u);
    // The five tables from SetUp and one for the single render buffer, which therefore lies on
    // layer 5.
    ASSERT_EQ(manager->GetTableCount(), 6u);
    EXPECT_EQ(manager->GetTable(5)->GetCapacity(), 16u);
    ASSERT_NE(renderers->GetSingleTextureRenderer(0), nullptr);
    ASSERT_NE(renderers->GetSingleTextureRenderer(1), nullptr);
    ASSERT_NE(renderers->GetRenderBufferRenderer(2), nullptr);
    ASSERT_NE(renderers->GetAlphaFadeRenderer(3), nullptr);
    ASSERT_NE(renderers->GetTexturePartRenderer(4), nullptr);
    ASSERT_NE(renderers->GetAtmosphericPolygonRenderer(5), nullptr);
    // Ids 0 to 5 and no others, so a text renderer in the script would not show up here.
    EXPECT_EQ(renderers->GetIdMap().Size(), 6u);
    EXPECT_TRUE(renderers->GetList(kRendererString).empty());
    // Stops before id 5, the polygon renderer, whose render sources are not checked here. The cast
    // gives the first five a common type to ask for theirs.
    for (uint32_t id = 0; id < 5; ++id) {
        const auto* bound = dynamic_cast<BaseNovelRenderObject*>(renderers->GetRenderer(id));
        ASSERT_NE(bound, nullptr) << id;
        EXPECT_EQ(bound->GetSourceManager(), sources) << id;
    }

    ASSERT_NE(members.direction, nullptr);
    EXPECT_EQ(members.direction->calls,
              (std::vector<std::string>{"dynamic cache 4", "fixed cache 8", "fixed count 8"}));
    // 28 full-width characters and one more before the wrap: 29 fit 720 pixels.
    EXPECT_EQ(system->GetWordWrap().GetLineWidth(), 56);
    EXPECT_EQ(system->GetWordWrap().GetPullBackWidth(), 58);
    EXPECT_TRUE(system->IsNamedWrap());
    EXPECT_GT(system->GetWordWrap().GetNotHeadCount(), 0u);
    EXPECT_GT(system->GetWordWrap().GetNotTailCount(), 0u);
    EXPECT_TRUE(system->GetWordWrap().IsNotHead("\x81\x42")); // 。
    EXPECT_TRUE(system->GetWordWrap().IsNotTail("\x81\x75")); // 「

    // The speakers on the system script's entries.
    CCharacterInfoManager& characters = system->GetCharacterInfo();
    EXPECT_EQ(characters.GetCount(), 2u);
    // Each speaker uses two neighbouring entries, enable first and volume next. With
    // USER_CFG_INDEX at 7, yuki has 7 and 8, and haru has 9 and 10.
    const struct {
        const char* key;
        uint32_t enable;
        uint32_t volume;
    } speakers[] = {{"yuki", USER_CFG_INDEX, USER_CFG_INDEX + 1},
                    {"haru", USER_CFG_INDEX + 2, USER_CFG_INDEX + 3}};
    for (const auto& speaker : speakers) {
        const CCharacterInfo& info = characters.GetInfo(speaker.key);
        EXPECT_EQ(info.GetEnableIndex(), speaker.enable) << speaker.key;
        EXPECT_EQ(info.GetVolumeIndex(), speaker.volume) << speaker.key;
        EXPECT_EQ(info.GetMaxVolumeIndex(), 2u) << speaker.key;
    }
}

// Pins the declarations that scripts are compiled against. Changing a parameter type or a name in
// RegisterNovelSettingAPI breaks existing scripts that use it, so this list has to change together
// with them.
TEST(NovelSettingEngine, Manifest) {
    const std::vector<std::string> expected = {
        "void AddTextBuffer(int, int, int, int, int, int, int)",
        "void AddTextBufferFont(int, string&in, int, int, int, int, bool, int)",
        "void SetRenderSourceCnt(int, int, int)",
        "void SetRenderBuffer(uint, float, float, uint)",
        "void SetTextBufferForMessageWindow(int, int)",
        "void AddTextBufferForLogWindow(int, int)",
        "void AddSingleTextureRenderer(uint)",
        "void AddAlphaFadeTextureRenderer(uint)",
        "void AddPartTextureRenderer(uint)",
        "void AddRenderingBufferRenderer(uint)",
        "void AddTextRenderer(uint)",
        "void AddPolygonRenderer(uint)",
        "void SetDirectionScript(uint, uint)",
        "void SetWordWrap(int, int, bool)",
        "void SetDefaultCharSetting(uint, uint, uint)",
        "void SetCharSetting(string&in, uint, uint, uint)",
        "void ClearNotHeadString()",
        "void ClearNotTailString()",
        "void AddNotHeadString(string&in)",
        "void AddNotTailString(string&in)",
    };
    qztest::ExpectManifest(&RegisterNovelSettingAPI, expected);
}

} // namespace
