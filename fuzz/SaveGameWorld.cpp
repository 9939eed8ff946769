/*
 * Builds, once per process, a small game whose state can be saved and loaded without a device.
 * Build makes a temporary game folder, assembles the story and serves it from memory, installs
 * members that draw nothing and only keep a record, and then makes the managers; Leave takes it
 * all down at exit. Nothing here resets the state between loads, so what one load changes is there
 * for the next.
 */
#include "fuzz/SaveGameWorld.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "game/app/GamePorts.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/VCPUSceneManager.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SnapImage.h"
#include "game/vm/VirtualCode.h"
#include "program/Program.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace qzfuzz {

namespace {

// Two messages, each marked read and followed by a text wait and a click wait, with parameter 0
// set to 1 between them, so the waits of the two lines differ in saved state. The raw string hands
// the assembler both backslashes of the file name, while kStoryFile, an ordinary literal, holds
// one.
constexpr char kStorySource[] = R"(.file "bin\\story.bin", novel
    btnmask BTN_LOG
    msgno 0
    msg "Yuki", "yuki", "voice\\yuki.ogg", "The first line."
    setread
    yield Y_TEXT
    yield Y_CLICK
    push imm:1
    pop param:0
    msgno 1
    msg "Haru", "haru", "voice\\haru.ogg", "The second line."
    setread
    yield Y_TEXT
    yield Y_CLICK
    yield Y_END
)";

// A member's record: a count and that many words, checked against the bytes left.
class WordsRecord {
public:
    explicit WordsRecord(std::vector<std::int32_t> words) : m_words(std::move(words)) {}
    // The count takes four bytes and each word four more, so the record {1, 2} is 12 bytes long.
    void Save(QZLib::binary_ostream<256>& out) {
        QZLib::WriteLE(out, static_cast<std::uint32_t>(m_words.size()));
        for (std::int32_t word : m_words) {
            QZLib::WriteLE(out, word);
        }
    }
    void Load(QZLib::binary_istream& in) {
        const auto count = QZLib::ReadLE<std::uint32_t>(in);
        // Dividing the bytes left avoids the overflow that multiplying the count could bring, and
        // the test comes before the vector is allocated. With 10 bytes left, 10 / 4 is 2, so a
        // count of 3 is refused.
        if (count > in.GetRemaining() / 4) {
            throw QZLib::read_error("member record: " + std::to_string(count) + " words");
        }
        std::vector<std::int32_t> words(count);
        for (std::int32_t& word : words) {
            word = QZLib::ReadLE<std::int32_t>(in);
        }
        // The old words are replaced only after the whole record was read; a read that throws
        // halfway leaves them as they were.
        m_words = std::move(words);
    }

private:
    std::vector<std::int32_t> m_words;
};

// There are no renderers: every lookup answers null, and only Save and Load do any work. The other
// members below follow the same pattern, each around its own WordsRecord.
class Renderers : public IRendererManagerPort {
public:
    IRendererPort* GetRenderer(std::uint32_t) override { return nullptr; }
    void Clear() override {}
    void ReapplyAll() override {}
    void DrawAll() override {}
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, std::int32_t) override { m_record.Load(in); }

private:
    WordsRecord m_record{{1, 2}};
};

class RenderSources : public IRenderSourcePort {
public:
    ISingleTexturePort* GetSingle(std::uint32_t) override { return nullptr; }
    IPartsTexturePort* GetParts(std::uint32_t) override { return nullptr; }
    void SwapSingle(std::uint32_t, std::uint32_t) override {}
    void SwapRenderBuffers(std::uint32_t, std::uint32_t) override {}
    std::uint32_t AlphaTextureFormat() override { return 21; }
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, std::int32_t) override { m_record.Load(in); }

private:
    WordsRecord m_record{{3}};
};

class Direction : public IDirectionPort {
public:
    void ClearParams() override {}
    void PushInt(std::int32_t) override {}
    void PushFloat(float) override {}
    void StartDynamic(std::string_view) override {}
    void KillDynamic() override {}
    void StartFixed(std::uint32_t, std::string_view) override {}
    void StopFixed(std::uint32_t) override {}
    // Nothing is ever started, so nothing is ever reported as running.
    bool IsDynamicRunning() override { return false; }
    void Init() override {}
    void Update() override {}
    void Draw() override {}
    void Shutdown() override {}
    void SetDynamicCacheSize(std::uint32_t) override {}
    void SetFixedCacheSize(std::uint32_t) override {}
    void SetFixedCount(std::uint32_t) override {}
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, std::int32_t) override { m_record.Load(in); }

private:
    // The inner braces are an empty vector: this record starts as a bare count of zero, four bytes
    // long.
    WordsRecord m_record{{}};
};

class Choices : public IChoicePort {
public:
    void Reset() override {}
    void LoadScript(std::string_view) override {}
    void SetCreateParams(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void AddChoice(float, float, float, std::int32_t, std::int32_t, float, float, float,
                   float) override {}
    void DeleteNodes() override {}
    void SetTimeout(std::int32_t, std::int32_t) override {}
    void InitEngine() override {}
    bool Update(float, float, std::int32_t) override { return false; }
    void Render() override {}
    std::int32_t GetResult() override { return 0; }
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, std::int32_t) override { m_record.Load(in); }

private:
    WordsRecord m_record{{4, 5, 6}};
};

// Each call makes a new member holding its starting words and passes its ownership to the caller.
class Members : public INovelMemberFactory {
public:
    std::unique_ptr<IRendererManagerPort> MakeRendererManager() override {
        return std::make_unique<Renderers>();
    }
    std::unique_ptr<IDirectionPort> MakeDirection() override {
        return std::make_unique<Direction>();
    }
    std::unique_ptr<IRenderSourcePort> MakeRenderSources() override {
        return std::make_unique<RenderSources>();
    }
    std::unique_ptr<IChoicePort> MakeChoices() override { return std::make_unique<Choices>(); }
};

// Built on first use and shared by Build, Leave and WorldFolder. It stays empty until Build has
// made the folder.
std::string& Folder() {
    static std::string folder;
    return folder;
}

// The managers reach each other's holders from their destructors: they go, last made first,
// before static destruction takes the holders in no order. The folder goes with them.
void Leave() {
    ReleaseGameManagers();
    SetApplicationFolder("");
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // process from inside an exit handler.
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

bool Build() {
    char pattern[] = "/tmp/qzfuzz-save-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "save-game world: no temporary folder\n");
        return false;
    }
    Folder() = std::string(pattern) + "/";
    SetApplicationFolder(Folder());

    qztools::AssembleResult story = qztools::AssembleScenario(kStorySource);
    // Exactly one file is expected, because files[0] alone is served under kStoryFile.
    if (!story.Ok() || story.files.size() != 1) {
        std::fprintf(stderr, "save-game world: the story does not assemble\n%s",
                     story.Report().c_str());
        return false;
    }
    // The loader is called after Build has returned, so the bytes are static, which also lets the
    // function below use them without a capture. Any name but kStoryFile gets an empty pointer.
    static std::vector<unsigned char> code = story.files[0].bytes;
    SetVirtualCodeLoader([](const std::string& name) {
        return name == kStoryFile ? MakeVirtualCode(name, code.data(), std::uint32_t(code.size()))
                                  : VirtualCodePtr();
    });

    // Only the address is handed over, so the factory must outlive Build. It is in place before
    // the novel system is first asked for below.
    static Members members;
    CNovelSystem::SetMemberFactory(&members);
    CQZSingleton<CGameFlagsManager>::GetInstance()->Alloc(16);
    CQZSingleton<CGameParameterManager>::GetInstance()->Alloc(4);
    CQZSingleton<CSEManager>::GetInstance()->Alloc(4);
    // These calls are made for their effect, which is that the managers exist; the returned
    // pointers are not needed.
    CQZSingleton<CBGMManager>::GetInstance();
    CQZSingleton<CLoopSEManager>::GetInstance();
    CQZSingleton<CMessageLogManager>::GetInstance();
    // The typed operands reach the real parameters, as in the program.
    InstallGamePorts(CQZSingleton<CNovelSystem>::GetInstance()->GetVCPU());
    // The application owns the scene flow's machine; here it lives as long as the process.
    static CVCPUSceneManager sceneFlow;
    CSnapImage* snap = CQZSingleton<CSnapImage>::GetInstance();
    snap->SetSize(16, 12);
    snap->Register("SnapImage", 0);
    CQZSingleton<CSaveDataManager>::GetInstance()->SetSaveDataInfo(4, 2);
    // Registered last on purpose of order: exit handlers and static destructors run in reverse, so
    // Leave runs while the folder name, the code, the factory and the scene flow above are still
    // alive.
    std::atexit(&Leave);
    return true;
}

} // namespace

bool EnterSaveGameWorld() {
    // The static's initialiser runs once, so a failure is remembered too: later calls answer false
    // without trying again.
    static const bool built = Build();
    return built;
}

const std::string& WorldFolder() {
    return Folder();
}

} // namespace qzfuzz
