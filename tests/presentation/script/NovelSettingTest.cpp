// The novel settings script on a novel system whose text buffers are the real ones, over the
// recording fake's memory textures: what each native sets, the run's failures, and the sample
// game's own script.

#include "presentation/script/NovelSetting.h"

#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "presentation/text/StringRendererManager.h"
#include "tests/engine/graphics/GraphicsFixture.h"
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

    std::vector<std::string> calls;
};

class Members : public INovelMemberFactory {
public:
    std::unique_ptr<IDirectionPort> MakeDirection() override {
        auto made = std::make_unique<RecordingDirection>();
        direction = made.get();
        return made;
    }
    std::unique_ptr<ITextBufferManagerPort> MakeTextBuffers() override {
        return std::make_unique<CStringRendererManager>();
    }
    RecordingDirection* direction = nullptr;
};

class NovelSetting : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDevice();
        ASSERT_EQ(CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0),
                  1);
        CQZSingleton<CMessageLogManager>::Release();
        CNovelSystem::SetMemberFactory(&members);
        system = CQZSingleton<CNovelSystem>::GetInstance();
        ASSERT_NE(system, nullptr);
        buffers = CStringRendererManager::GetInstancePtr();
        ASSERT_NE(buffers, nullptr);
        textures = g_TextureManager.GetLiveCount();
    }
    void TearDown() override {
        setting.Release();
        CQZSingleton<CNovelSystem>::Release();
        CNovelSystem::SetMemberFactory(nullptr);
        CQZSingleton<CMessageLogManager>::Release();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        GraphicsTest::TearDown();
    }
    void RunScript(const std::string& text) {
        std::filesystem::create_directories(m_dir / "AS");
        qztest::WriteFile(m_dir / "AS/InitNovel.as", text);
        setting.Run("AS\\InitNovel.as");
    }
    void RunInitialize(const std::string& body) {
        RunScript("void Initialize() {\n" + body + "\n}\n");
    }
    static CMessageLogManager& Log() { return *CQZSingleton<CMessageLogManager>::GetInstance(); }
    static std::string FaceOf(CStringRenderTexture* buffer) {
        LOGFONTA lf{};
        if (buffer == nullptr ||
            GetObjectA(buffer->GetFont().GetFont(), sizeof lf, &lf) != sizeof lf) {
            return "";
        }
        return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    }

    qztest::ScopedWorkingDir m_cwd{m_dir.Path()};
    Members members;
    CNovelSystem* system = nullptr;
    CStringRendererManager* buffers = nullptr;
    CASNovelSetting setting;
    std::size_t textures = 0;
};

TEST_F(NovelSetting, TextBuffersTakeTheirFaceFromTheSelector) {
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
        EXPECT_TRUE(buffers->GetTextBuffer(i)->IsFixedPitch()) << i;
    }
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetAreaWidth(), 720.0f);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetCellWidth(), 24.0f);
    EXPECT_EQ(buffers->GetTextBuffer(0)->GetLineHeight(), 32.0f);
    EXPECT_EQ(buffers->GetTextBuffer(2)->GetFontHeight(), 20.0f);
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
    EXPECT_EQ(FaceOf(buffers->GetTextBuffer(1)), "IPAGothic");
    EXPECT_TRUE(buffers->GetTextBuffer(1)->IsFixedPitch());
    EXPECT_EQ(LogText(), "");
}

TEST_F(NovelSetting, AnAreaWithoutTextureIsOneLine) {
    RunInitialize("AddTextBuffer(24, 0, 0, 96, 24, 32, 0);\n"
                  "AddTextBuffer(24, 0, 720, 96, 24, 32, 0);");
    EXPECT_EQ(buffers->GetCount(), 2);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures + 1);
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("Text buffer 0: no glyph texture"), std::string::npos) << log;
}

TEST_F(NovelSetting, MessageWindowLogRowsAndTheTextRenderer) {
    Log().AddRow(7, 8);
    RunInitialize("SetTextBufferForMessageWindow(2, 3);\n"
                  "AddTextBufferForLogWindow(4, 5);\n"
                  "AddTextBufferForLogWindow(6, 7);\n"
                  "AddTextRenderer(0);\n"
                  "AddTextRenderer(1);");
    EXPECT_EQ(system->GetMessageBuffer(), 2u);
    EXPECT_EQ(system->GetNameBuffer(), 3u);
    // The run starts with no rows: the earlier one is gone.
    EXPECT_EQ(Log().GetRowCount(), 2u);
    // No renderer of any kind, and nothing else made.
    EXPECT_EQ(system->GetRendererManager(), nullptr);
    EXPECT_EQ(buffers->GetCount(), 0);
    EXPECT_EQ(LogText(), "");
}

TEST_F(NovelSetting, DirectionSizesReachTheDirectionScripts) {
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
    EXPECT_EQ(system->GetWordWrap().GetLineWidth(), 56);
    EXPECT_EQ(system->GetWordWrap().GetPullBackWidth(), 58);
    EXPECT_FALSE(system->IsNamedWrap());
    EXPECT_EQ(system->GetWordWrap().GetNotHeadCount(), 2u);
    EXPECT_TRUE(system->GetWordWrap().IsNotHead("\x81\x42"));
    EXPECT_FALSE(system->GetWordWrap().IsNotHead("x"));
    EXPECT_EQ(system->GetWordWrap().GetNotTailCount(), 1u);
    EXPECT_TRUE(system->GetWordWrap().IsNotTail("\x81\x75"));
    CCharacterInfoManager& characters = system->GetCharacterInfo();
    EXPECT_EQ(characters.GetDefaultInfo().GetVolumeIndex(), 1u);
    EXPECT_EQ(characters.GetDefaultInfo().GetMaxVolumeIndex(), 2u);
    EXPECT_EQ(characters.GetDefaultInfo().GetEnableIndex(), 3u);
    EXPECT_EQ(characters.GetCount(), 2u);
    const CCharacterInfo& yuki = characters.GetInfo("yuki");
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

    ClearLog();
    std::filesystem::remove(m_dir / "AS/InitNovel.as");
    setting.Run("AS\\InitNovel.as");
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("InitNovel.as"), std::string::npos) << log;
    EXPECT_EQ(Log().GetRowCount(), 1u);
    EXPECT_EQ(buffers->GetCount(), 0);
}

TEST_F(NovelSetting, AScriptWithoutInitializeOnlyEmptiesTheRows) {
    Log().AddRow(0, 1);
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
    EXPECT_EQ(buffers->GetCount(), 2);
    setting.Release();
    EXPECT_EQ(setting.GetEngine(), nullptr);
    EXPECT_EQ(setting.GetContext(), nullptr);
}

TEST(NovelSettingEngine, Manifest) {
    const std::vector<std::string> expected = {
        "void AddTextBuffer(int, int, int, int, int, int, int)",
        "void AddTextBufferFont(int, string&in, int, int, int, int, bool, int)",
        "void SetTextBufferForMessageWindow(int, int)",
        "void AddTextBufferForLogWindow(int, int)",
        "void AddTextRenderer(uint)",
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
