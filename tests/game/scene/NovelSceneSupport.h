#pragma once
// The novel scene frame by frame. FrameDriver runs the game's frame as the application does
// (the common state, the virtual input device, the scene manager) over a per-frame input
// schedule, with the sound managers on the scripted engine, and stamps the shared trace with
// the frame each call was made in. The scene's own ports have recording fakes on that trace.

#include "game/novel/NovelPorts.h"
#include "game/scene/ScenePorts.h"
#include "game/vm/CorePorts.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tests/game/scene/SceneTestSupport.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/SoundFixtures.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSceneManager;
class CSceneNovel;

namespace qztest {

// Key codes of the nine keys the game reads.
enum Key : uint8_t {
    kKeyReturn = 0x1C,
    kKeyNumpadEnter = 0x9C,
    kKeyLeftControl = 0x1D,
    kKeyRightControl = 0x9D,
    kKeySpace = 0x39,
    kKeyLeftAlt = 0x38,
    kKeyRightAlt = 0xB8,
    kKeyUp = 0xC8,
    kKeyDown = 0xD0,
};
// Mouse buttons by their bit in the press-edge byte.
enum Button : int { kLeft = 0, kRight = 1, kMiddle = 2, kFourth = 3 };

class FakeRenderProcess : public INovelRenderProcessPort {
public:
    explicit FakeRenderProcess(Trace& trace) : m_trace(trace) {}
    void Install() override { m_trace.push_back("RenderProcess.Install()"); }
    void Remove() override { m_trace.push_back("RenderProcess.Remove()"); }
    // Traced with the handle's value.
    void SetMovieObject(RenderObjectHandle object) override;

private:
    Trace& m_trace;
};

class FakeNovelSetting : public INovelSettingPort {
public:
    explicit FakeNovelSetting(Trace& trace) : m_trace(trace) {}
    // Traced, then onRun.
    void Run(std::string_view script) override;

    std::function<void()> onRun;

private:
    Trace& m_trace;
};

// Plays until told otherwise; its quad is the handle kObject.
class FakeMoviePlayer : public IMoviePlayerPort {
public:
    static constexpr uint32_t kObject = 0x00010007;

    explicit FakeMoviePlayer(Trace& trace) : m_trace(trace) {}
    ~FakeMoviePlayer() override { m_trace.push_back("Movie.destroyed"); }
    void Create() override { m_trace.push_back("Movie.Create()"); }
    bool Open(std::string_view name) override;
    void Play() override;
    void CopyFrame() override { m_trace.push_back("Movie.CopyFrame()"); }
    bool IsPlaying() override { return playing; }
    void Stop() override;
    RenderObjectHandle GetRenderObject() override { return RenderObjectHandle(kObject); }

    bool opens = true;
    bool playing = false;

private:
    Trace& m_trace;
};

// A dialog over the novel scene, as the dialog scenes will be: traces "<name> Enter",
// "<name> Update", "<name> Exit" and ends itself at its closeAt-th update (0: never).
class FakeDialogScene : public IBaseSceneState {
public:
    FakeDialogScene(Trace& trace, std::string name, int closeAt)
        : m_trace(trace), m_name(std::move(name)), m_closeAt(closeAt) {}
    void Enter() override { m_trace.push_back(m_name + " Enter"); }
    void Update() override;
    void Exit() override { m_trace.push_back(m_name + " Exit"); }
    void Suspend() override { m_trace.push_back(m_name + " Suspend"); }
    void Resume() override { m_trace.push_back(m_name + " Resume"); }

private:
    Trace& m_trace;
    std::string m_name;
    int m_closeAt;
    int m_updates = 0;
};

// Makes FakeDialogScenes named "UIDialog(script)", "LogDialog(script)" and "ShowCG", tracing
// each request as "Dialogs.Make...(...)".
class FakeDialogs : public IDialogSceneFactoryPort {
public:
    explicit FakeDialogs(Trace& trace) : m_trace(trace) {}
    std::unique_ptr<IBaseSceneState> MakeUIDialog(std::string_view script) override;
    std::unique_ptr<IBaseSceneState> MakeLogDialog(std::string_view script) override;
    std::unique_ptr<IBaseSceneState> MakeShowCG() override;

    // False: every request answers null.
    bool makes = true;
    int closeAt = 1;

private:
    std::unique_ptr<IBaseSceneState> Make(std::string name);
    Trace& m_trace;
};

class FakeSaveGame : public ISaveGamePort {
public:
    explicit FakeSaveGame(Trace& trace) : m_trace(trace) {}
    bool CanLoadGame(std::string_view path) override;
    // Runs onLoad, as the load restores every saved object.
    bool LoadGame(std::string_view path) override;

    bool canLoad = true;
    std::function<void()> onLoad;

private:
    Trace& m_trace;
};

// Runs frames as CMainApp::Frame does, without drawing, in a game folder with its log, the
// scripted input devices and sound engine and the window's metrics. Frame n is the devices'
// poll n. The trace outlives the driver; every singleton the frames create is released at its
// end.
class FrameDriver {
public:
    explicit FrameDriver(Trace& trace);
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // Serves a code file assembled from source.
    void AddCode(const std::string& name, std::string_view source, VmMachine machine);
    void AddCodeBytes(const std::string& name, const Bytes& bytes) { m_files.Add(name, bytes); }
    // The scene flow's code file; the manager loads it and starts its scenes through factory.
    void Start(ISceneFactoryPort& factory, std::string_view sceneFlow);
    // The same with the scene flow's code file served already.
    void Begin(ISceneFactoryPort& factory);
    // The scene flow that plays one story, then rests.
    static std::string OneStory(const std::string& name);
    // Exits and deletes every scene now, while what they use still lives.
    void Stop();

    void Frame();
    void Frames(int n);
    // Frames until the frame number is reached.
    void RunTo(int frame);
    int frame = 0;

    // The input schedule, by frame number; keys and buttons stay as set.
    void Key(int at, uint8_t key, bool down);
    // Down at the frame, up at the next.
    void Press(int at, uint8_t key);
    void Mouse(int at, int button, bool down);
    void Click(int at, int button = kLeft);
    // Notches, positive away from the player.
    void Wheel(int at, int notches);
    // In pixels of the game's window, which is the virtual screen in a window.
    void Pointer(int at, int x, int y);
    // Runs at the start of the frame, before its input.
    void At(int at, std::function<void()> action);

    // The trace entries made in a frame. Without everything, the calls the scene makes in
    // every frame (pointer, drawing, direction steps) are left out.
    std::vector<std::string> InFrame(int at, bool everything = false) const;
    // The frame of the first entry from frame `from` on that is the text, or 0.
    int FrameOf(const std::string& text, int from = 1) const;
    // The frames of every entry that is the text.
    std::vector<int> FramesOf(const std::string& text) const;
    // The frame the story marked K in, or 0.
    int MarkFrame(int k) const { return FrameOf("mark " + std::to_string(k)); }

    CSceneManager& Manager() { return *m_manager; }
    // The novel scene at the bottom of the stack, or null.
    CSceneNovel* Scene() const;
    const ScopedGameFolder& Folder() const { return m_folder; }

private:
    Trace& m_trace;
    ScopedGameFolder m_folder;
    ScopedCodeFiles m_files;
    ScopedFakeSound m_sound;
    ScopedFakeInput m_input;
    std::vector<size_t> m_frameStarts;
    std::map<int, std::vector<std::function<void()>>> m_actions;
    std::unique_ptr<CSceneManager> m_manager;
};

// The novel scene over a novel system built on the member fakes, with the scene's port fakes,
// on the frame driver. The settings script makes text buffers 0 to 7 (0 the message, 1 the
// name). Config as NovelTest's; the character interval is 1 frame.
class NovelSceneTest : public testing::Test {
protected:
    NovelSceneTest();
    ~NovelSceneTest() override;

    // The story, for the novel machine, as "bin\story.bin"; the flow starts it in frame 1.
    void Start(std::string_view story);
    void SetCharInterval(uint32_t frames);
    CNovelSystem& System() { return *m_system; }
    CConfigDataManager& Config();
    CSceneNovel& Scene();

    Trace m_trace;
    FakeMembers m_members{m_trace};
    FakeApp m_app{m_trace};
    MarkingParameters m_marks{m_trace};
    FakeRenderProcess m_renderProcess{m_trace};
    FakeNovelSetting m_setting{m_trace};
    FakeDialogs m_dialogs{m_trace};
    FakeSaveGame m_save{m_trace};
    NovelScenePorts m_ports;
    std::unique_ptr<CNovelSystem> m_system;
    // The movie player of the scene made last.
    FakeMoviePlayer* m_movie = nullptr;
    bool m_movieOpens = true;
    std::unique_ptr<IInputPort> m_input;
    std::unique_ptr<ISceneFactoryPort> m_factory;
    // Destroyed first: its scenes exit over the system and the fakes.
    FrameDriver m_driver{m_trace};
};

} // namespace qztest
