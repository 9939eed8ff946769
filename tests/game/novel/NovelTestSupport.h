#pragma once
// A novel system built over recording fakes of every port: each call appends "Port.Op(args)"
// to one shared trace, in the order made. Floats print with %g, strings as they are, "none" for
// an absent origin. Lookups by index or id are not traced; the receiver's name carries the
// index ("Text[2]", "Renderer[4]", "Slot[3]").

#include "game/novel/NovelPorts.h"
#include "game/novel/NovelSystem.h"
#include "game/vm/CorePorts.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

using Trace = std::vector<std::string>;

std::string Fmt(float value);

// A record's tag: each member fake writes one u32 and reads it back, so the order of the
// records in the stream shows.
class TaggedRecord {
public:
    TaggedRecord(Trace& trace, std::string name, uint32_t tag)
        : m_trace(trace), m_name(std::move(name)), m_tag(tag) {}
    void Save(QZLib::binary_ostream<256>& out);
    void Load(QZLib::binary_istream& in);

private:
    Trace& m_trace;
    std::string m_name;
    uint32_t m_tag;
};

class FakeTextBuffer : public ITextBufferPort {
public:
    FakeTextBuffer(Trace& trace, int32_t index);
    void Begin() override;
    void ClearTexture() override;
    void SetText(std::string_view text, int32_t r, int32_t g, int32_t b) override;
    void End() override;
    void ResetChars() override;
    void SetRevealCount(uint32_t count) override;
    void RevealAll() override;
    uint32_t GetRevealCount() override { return revealCount; }
    uint32_t GetCharCount() override { return charCount; }

    std::string text;
    uint32_t revealCount = 0;
    // Laid-out characters: spaces and line breaks have none.
    uint32_t charCount = 0;

private:
    Trace& m_trace;
    std::string m_name;
};

class FakeTextBuffers : public ITextBufferManagerPort {
public:
    FakeTextBuffers(Trace& trace, std::initializer_list<int32_t> indices);
    ITextBufferPort* GetBuffer(int32_t index) override;
    void Clear() override;
    FakeTextBuffer& At(int32_t index) { return *m_buffers.at(index); }
    // New empty buffers at the indices, as the novel settings script makes them.
    void Create(std::initializer_list<int32_t> indices);

private:
    Trace& m_trace;
    std::map<int32_t, std::unique_ptr<FakeTextBuffer>> m_buffers;
};

class FakeRenderer : public IRendererPort {
public:
    FakeRenderer(Trace& trace, uint32_t id) : m_trace(trace), m_name(Name(id)) {}
    void SetSource(uint32_t index) override;
    void SetRegistTable(uint32_t layer) override;
    void SetRendering(bool on) override;
    void SetPosition(float x, float y, float z) override;
    void SetScale(float x, float y, float z) override;
    void SetRoll(float yaw, float pitch, float roll) override;
    void SetColor(float r, float g, float b, float a) override;
    void SetBlendRenderState(uint32_t preset) override;
    void SetPatNo(uint32_t pattern) override;

    float roll[3] = {};

private:
    static std::string Name(uint32_t id) { return "Renderer[" + std::to_string(id) + "]"; }
    Trace& m_trace;
    std::string m_name;
};

class FakeRenderers : public IRendererManagerPort {
public:
    FakeRenderers(Trace& trace, std::initializer_list<uint32_t> ids);
    IRendererPort* GetRenderer(uint32_t id) override;
    void Clear() override;
    void ReapplyAll() override;
    void DrawAll() override;
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, int32_t) override { m_record.Load(in); }
    FakeRenderer& At(uint32_t id) { return *m_renderers.at(id); }
    // A renderer more, as a settings script makes them.
    void Add(uint32_t id) { m_renderers[id] = std::make_unique<FakeRenderer>(m_trace, id); }

private:
    Trace& m_trace;
    TaggedRecord m_record;
    std::map<uint32_t, std::unique_ptr<FakeRenderer>> m_renderers;
};

class FakeRenderSources : public IRenderSourcePort {
public:
    // The alpha texture format it answers: D3DFMT_A8R8G8B8.
    static constexpr uint32_t kAlphaFormat = 21;

    FakeRenderSources(Trace& trace, uint32_t singles, uint32_t parts);
    ISingleTexturePort* GetSingle(uint32_t index) override;
    IPartsTexturePort* GetParts(uint32_t index) override;
    void SwapSingle(uint32_t i, uint32_t j) override;
    void SwapRenderBuffers(uint32_t i, uint32_t j) override;
    uint32_t AlphaTextureFormat() override { return kAlphaFormat; }
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, int32_t) override { m_record.Load(in); }

private:
    class Single : public ISingleTexturePort {
    public:
        Single(Trace& trace, uint32_t index)
            : m_trace(trace), m_name("Single[" + std::to_string(index) + "]") {}
        bool Load(std::string_view name, uint32_t format, const float* origin) override;
        bool LoadWithParts(std::string_view name, std::string_view partsFile,
                           uint32_t format) override;

    private:
        Trace& m_trace;
        std::string m_name;
    };
    class Parts : public IPartsTexturePort {
    public:
        Parts(Trace& trace, uint32_t index)
            : m_trace(trace), m_name("Parts[" + std::to_string(index) + "]") {}
        bool Load(std::string_view name, uint32_t format, std::string_view partsFile) override;

    private:
        Trace& m_trace;
        std::string m_name;
    };

    Trace& m_trace;
    TaggedRecord m_record;
    std::vector<std::unique_ptr<Single>> m_singles;
    std::vector<std::unique_ptr<Parts>> m_parts;
};

class FakeWindows : public IUIWindowManagerPort {
public:
    FakeWindows(Trace& trace, std::initializer_list<int32_t> ids);
    void Reset() override;
    bool OpenDialog(int32_t id, std::string_view script, float x, float y, float z,
                    int32_t layer) override;
    void CloseDialog(int32_t id) override;
    IUIWindowPort* FindWindow(int32_t id) override;
    // Traced with the click as it came in.
    bool Input(float x, float y, int32_t& click) override;
    void Render() override;
    void Remove(int32_t id) { m_windows.erase(id); }

    // A window takes every left click: the click is cleared and Input answers true.
    bool takeClicks = false;

private:
    class Window : public IUIWindowPort {
    public:
        Window(Trace& trace, int32_t id)
            : m_trace(trace), m_name("Window[" + std::to_string(id) + "]") {}
        void SetPosition(float x, float y, float z) override;
        void EnableControl(int32_t id, bool enable) override;

    private:
        Trace& m_trace;
        std::string m_name;
    };

    Trace& m_trace;
    std::map<int32_t, std::unique_ptr<Window>> m_windows;
};

class FakeDirection : public IDirectionPort {
public:
    explicit FakeDirection(Trace& trace) : m_trace(trace), m_record(trace, "Direction", 0xD1D1) {}
    void ClearParams() override;
    void PushInt(int32_t value) override;
    void PushFloat(float value) override;
    void StartDynamic(std::string_view file) override;
    void KillDynamic() override;
    void StartFixed(uint32_t slot, std::string_view file) override;
    void StopFixed(uint32_t slot) override;
    bool IsDynamicRunning() override { return dynamicRunning; }
    void Init() override;
    void Update() override;
    void Draw() override;
    void Shutdown() override;
    void SetDynamicCacheSize(uint32_t size) override;
    void SetFixedCacheSize(uint32_t size) override;
    void SetFixedCount(uint32_t count) override;
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, int32_t) override { m_record.Load(in); }

    bool dynamicRunning = false;

private:
    Trace& m_trace;
    TaggedRecord m_record;
};

class FakeChoices : public IChoicePort {
public:
    explicit FakeChoices(Trace& trace) : m_trace(trace), m_record(trace, "Choices", 0xC4C4) {}
    void Reset() override;
    void LoadScript(std::string_view file) override;
    void SetCreateParams(int32_t c0, int32_t c1, int32_t c2, int32_t c3) override;
    void AddChoice(float x, float y, float z, int32_t pattern, int32_t value, float hitX,
                   float hitY, float hitW, float hitH) override;
    void DeleteNodes() override;
    void SetTimeout(int32_t frames, int32_t defaultValue) override;
    void InitEngine() override;
    // Answers the front of answers, which it takes; false once they are used up.
    bool Update(float x, float y, int32_t click) override;
    void Render() override;
    // The last option's value unless a result is set.
    int32_t GetResult() override {
        return result.value_or(values.empty() ? 0 : values.back());
    }
    void Save(QZLib::binary_ostream<256>& out) override { m_record.Save(out); }
    void Load(QZLib::binary_istream& in, int32_t) override { m_record.Load(in); }

    // The values of the options added, in order.
    std::vector<int32_t> values;
    std::deque<bool> answers;
    std::optional<int32_t> result;

private:
    Trace& m_trace;
    TaggedRecord m_record;
};

// Loads every name but "" and those in missing; each line lasts lengthFrames.
class FakeVoice : public IVoiceBufferPort {
public:
    explicit FakeVoice(Trace& trace) : m_trace(trace) {}
    bool Load(std::string_view name) override;
    void Play(int32_t numerator, int32_t denominator) override;
    void Stop() override;
    int32_t GetLengthFrames() override { return loaded ? lengthFrames : 0; }

    std::set<std::string> missing = {"missing.ogg"};
    int32_t lengthFrames = 0;
    bool loaded = false;

private:
    Trace& m_trace;
};

// Tracks and slots as one receiver each: "Track" for whatever GetTrack handed out, "Slot[i]".
class FakeMusic : public IBGMManagerPort, public ILoopSEManagerPort {
public:
    explicit FakeMusic(Trace& trace);
    IMusicInfoPort* GetTrack(int32_t which) override;
    IMusicInfoPort* GetOtherTrack() override;
    void SwapTracks() override;
    IMusicInfoPort* GetSlot(int32_t index) override;

private:
    class Info : public IMusicInfoPort {
    public:
        Info(Trace& trace, std::string name) : m_trace(trace), m_name(std::move(name)) {}
        bool LoadFile(std::string_view name) override;
        void Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) override;
        void PlayDefault(int32_t volume) override;
        void Stop() override;
        void StartFade(int32_t frames, int32_t target) override;
        void SetVolumeIndices(int32_t volumeIndex, int32_t maxVolumeIndex) override;

    private:
        Trace& m_trace;
        std::string m_name;
    };

    Trace& m_trace;
    Info m_track;
    std::vector<std::unique_ptr<Info>> m_slots;
};

class FakeSnap : public ISnapImagePort {
public:
    explicit FakeSnap(Trace& trace) : m_trace(trace) {}
    void SetFileFlag(int32_t flag) override;
    void LoadFromFile(std::string_view name) override;

private:
    Trace& m_trace;
};

// The application's requests traced; the rest of the port does nothing.
class FakeApp : public IAppPort {
public:
    explicit FakeApp(Trace& trace) : m_trace(trace) {}
    void SetCaption(std::string_view) override {}
    bool IsFullScreen() override { return false; }
    void SetScreenMode(int) override {}
    bool CheckFileExists(std::string_view) override { return false; }
    void ShellOpen(std::string_view) override {}
    void RequestClose() override { m_trace.push_back("App.RequestClose()"); }
    void RequestReset() override { m_trace.push_back("App.RequestReset()"); }
    void SaveConfigFile() override { m_trace.push_back("App.SaveConfigFile()"); }

private:
    Trace& m_trace;
};

class FakeInput : public IInputPort {
public:
    bool IsNext() override { return next; }
    bool IsSkipHeld() override { return skipHeld; }

    bool next = false;
    bool skipHeld = false;
};

// Makes the member fakes and keeps a pointer to each; the novel system owns them.
class FakeMembers : public INovelMemberFactory {
public:
    explicit FakeMembers(Trace& trace) : m_trace(trace) {}

    std::unique_ptr<IRendererManagerPort> MakeRendererManager() override;
    std::unique_ptr<IDirectionPort> MakeDirection() override;
    std::unique_ptr<IRenderSourcePort> MakeRenderSources() override;
    std::unique_ptr<IUIWindowManagerPort> MakeWindowManager() override;
    std::unique_ptr<ITextBufferManagerPort> MakeTextBuffers() override;
    std::unique_ptr<IChoicePort> MakeChoices() override;
    std::unique_ptr<IVoiceBufferPort> MakeVoiceBuffer(CVoiceBuffer& buffer) override;

    FakeRenderers* renderers = nullptr;
    FakeDirection* direction = nullptr;
    FakeRenderSources* sources = nullptr;
    FakeWindows* windows = nullptr;
    FakeTextBuffers* buffers = nullptr;
    FakeChoices* choices = nullptr;
    FakeVoice* voice = nullptr;

private:
    Trace& m_trace;
};

// Deletes the config data and the message log.
void ReleaseNovelSingletons();

// A novel system over the fakes: renderers 1 and 4, four single and four parts sources,
// windows 0 and 1, text buffers 0 to 7 (0 the message, 1 the name), every port of the machine
// installed. Config: fast skip 0, character interval and auto wait entry 0 of one-entry tables
// holding 0. Speaker "K" has volume value 9 (80), max entry 3 (50) and switch 10 (1).
class NovelTest : public testing::Test {
protected:
    NovelTest();
    ~NovelTest() override;

    CNovelSystem& System() { return *m_system; }
    CVCPUNovel& Cpu() { return m_system->GetVCPU(); }
    CConfigDataManager& Config();
    // Assembles the source for the novel machine as the code file name, sets it and runs it
    // from 0.
    int32_t Run(std::string_view source, const std::string& name = "bin\\test.bin");
    // The trace from here on.
    void ClearTrace() { m_trace.clear(); }

    ScopedGameFolder m_folder;
    ScopedCodeFiles m_files;
    Trace m_trace;
    FakeMembers m_members{m_trace};
    FakeMusic m_music{m_trace};
    FakeSnap m_snap{m_trace};
    FakeApp m_app{m_trace};
    FakeInput m_input;
    std::unique_ptr<CNovelSystem> m_system;
};

} // namespace qztest
