/*
 * Drives the novel scene frame by frame against recording fakes, so tests can check which calls
 * were made and in which frame. Every fake appends a line of text to one shared trace, and the
 * frame driver notes the trace's length as each frame begins. Queries such as InFrame and FrameOf
 * cut the trace at those marks. Tests add code files and schedule input first, then start the
 * scene flow, run frames and read the trace. Teardown order matters: scenes exit first, while the
 * system, ports and singletons they use are still alive.
 */
#include "tests/game/scene/NovelSceneSupport.h"

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/GamePorts.h"
#include "game/app/ScreenMetrics.h"
#include "game/scene/SceneManager.h"
#include "game/scene/SceneNovel.h"
#include "game/state/ConfigDataManager.h"
#include "program/InputPort.h"
#include "program/Program.h"

#include <algorithm>

namespace qztest {

// Fakes.

void FakeRenderProcess::SetMovieObject(RenderObjectHandle object) {
    m_trace.push_back("RenderProcess.SetMovieObject(" + std::to_string(object.GetValue()) + ")");
}

void FakeNovelSetting::Run(std::string_view script) {
    m_trace.push_back("NovelSetting.Run(" + std::string(script) + ")");
    if (onRun) {
        onRun();
    }
}

bool FakeMoviePlayer::Open(std::string_view name) {
    m_trace.push_back("Movie.Open(" + std::string(name) + ")");
    return opens;
}

void FakeMoviePlayer::Play() {
    m_trace.push_back("Movie.Play()");
    playing = true;
}

void FakeMoviePlayer::Stop() {
    m_trace.push_back("Movie.Stop()");
    playing = false;
}

void FakeDialogScene::Update() {
    m_trace.push_back(m_name + " Update");
    // The count goes up before the comparison, so closeAt 1 ends the scene in its first update,
    // while 0 is already passed by then and does not match.
    if (++m_updates == m_closeAt) {
        EndScene();
    }
}

// The request is traced before makes is looked at, so a refused request still shows in the trace.
// The same text, arguments included, becomes the scene's name and prefixes its later entries.
std::unique_ptr<IBaseSceneState> FakeDialogs::Make(std::string name) {
    m_trace.push_back("Dialogs.Make" + name);
    if (!makes) {
        return nullptr;
    }
    return std::make_unique<FakeDialogScene>(m_trace, std::move(name), closeAt);
}

std::unique_ptr<IBaseSceneState> FakeDialogs::MakeUIDialog(std::string_view script) {
    return Make("UIDialog(" + std::string(script) + ")");
}

std::unique_ptr<IBaseSceneState> FakeDialogs::MakeLogDialog(std::string_view script) {
    return Make("LogDialog(" + std::string(script) + ")");
}

std::unique_ptr<IBaseSceneState> FakeDialogs::MakeShowCG() {
    return Make("ShowCG()");
}

bool FakeSaveGame::CanLoadGame(std::string_view path) {
    m_trace.push_back("Save.CanLoadGame(" + std::string(path) + ")");
    return canLoad;
}

// Succeeds whatever canLoad says; that flag only steers CanLoadGame.
bool FakeSaveGame::LoadGame(std::string_view path) {
    m_trace.push_back("Save.LoadGame(" + std::string(path) + ")");
    if (onLoad) {
        onLoad();
    }
    return true;
}

// The frame driver.

namespace {

// The calls the novel scene makes in every frame, whatever it waits for.
bool IsEveryFrameCall(const std::string& text) {
    // Entries are compared whole, so SetMovieObject with a nonzero handle is not filtered out and
    // still shows in InFrame.
    static const char* const kCalls[] = {
        "RenderProcess.SetMovieObject(0)", "Renderers.DrawAll()", "Windows.Render()",
        "Choices.Render()", "Direction.Draw()", "Direction.Update()",
    };
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test; the arguments after the bracket are ignored.
    if (text.rfind("Windows.Input(", 0) == 0) {
        return true;
    }
    return std::find(std::begin(kCalls), std::end(kCalls), text) != std::end(kCalls);
}

void ReleaseFrameSingletons() {
    ReleaseGameManagers();
    CQZSingleton<CAppCommonInfo>::Release();
    CQZSingleton<CVirtualInputDevice>::Release();
}

} // namespace

FrameDriver::FrameDriver(Trace& trace) : m_trace(trace) {
    g_ScreenMetrics = ScreenMetrics::From(g_AppSetting);
    // The common state's mouse, as the application's start-up sets it up.
    CQZSingleton<CAppCommonInfo>::GetInstance()->GetMouse().Init(nullptr);
    m_manager = std::make_unique<CSceneManager>();
}

// The scenes go first, so their exits still find the input devices, callbacks and singletons. The
// global metrics are reset last, so the next test does not inherit them.
FrameDriver::~FrameDriver() {
    Stop();
    // Before the common state goes: the device list holds its mouse.
    ReleaseDirectInput();
    g_CallbackManager.ClearAll();
    ReleaseFrameSingletons();
    g_ScreenMetrics = ScreenMetrics{};
}

// Frame and Begin use the manager unchecked, so neither may be called after this. Scene answers
// null from here on, and the trace queries keep working.
void FrameDriver::Stop() {
    m_manager.reset();
}

void FrameDriver::AddCode(const std::string& name, std::string_view source, VmMachine machine) {
    m_files.Add(name, Assemble(source, machine));
}

// The name is pasted as it stands into a quoted string of the assembler source, so the caller must
// double its backslashes.
std::string FrameDriver::OneStory(const std::string& name) {
    return R"(
    scene rec
    yield 1
rest:
    yield 0
    jmp rest
rec:
    .word SCENE_NOVEL, ")" +
           name + "\"\n";
}

void FrameDriver::Start(ISceneFactoryPort& factory, std::string_view sceneFlow) {
    AddCode(kSceneCodeName, sceneFlow, VmMachine::Scene);
    Begin(factory);
}

void FrameDriver::Begin(ISceneFactoryPort& factory) {
    m_manager->SetSceneFactory(&factory);
    m_manager->Start();
}

void FrameDriver::Key(int at, uint8_t key, bool down) {
    qzdinput::fake::Key(at, key, down);
}

void FrameDriver::Press(int at, uint8_t key) {
    Key(at, key, true);
    Key(at + 1, key, false);
}

void FrameDriver::Mouse(int at, int button, bool down) {
    qzdinput::fake::Button(at, button, down);
}

void FrameDriver::Click(int at, int button) {
    Mouse(at, button, true);
    Mouse(at + 1, button, false);
}

// A wheel notch is 120 device units, so -2 notches are scheduled as -240.
void FrameDriver::Wheel(int at, int notches) {
    qzdinput::fake::Wheel(at, notches * 120);
}

void FrameDriver::Pointer(int at, int x, int y) {
    qzdinput::fake::Pointer(at, x, y);
}

// Actions for one frame run in the order they were added. Add them before that frame begins: a
// past frame's list is not run again, and an action must not add to its own frame's list while
// Frame is iterating over it.
void FrameDriver::At(int at, std::function<void()> action) {
    m_actions[at].push_back(std::move(action));
}

void FrameDriver::Frame() {
    // Numbering starts at 1, so the start of frame n is stored at index n - 1.
    ++frame;
    m_frameStarts.push_back(m_trace.size());
    if (auto it = m_actions.find(frame); it != m_actions.end()) {
        for (const std::function<void()>& action : it->second) {
            action();
        }
    }
    // The order carries the input through: the common state is updated first, the virtual device
    // then takes its mouse and wheel values, and the scenes run last on this frame's input.
    CAppCommonInfo& common = *CQZSingleton<CAppCommonInfo>::GetInstance();
    common.Update();
    CQZSingleton<CVirtualInputDevice>::GetInstance()->Update(
        g_KeyBoard.GetState(), common.GetMouseTrig(), common.GetWheel());
    m_manager->Update();
}

void FrameDriver::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        Frame();
    }
}

void FrameDriver::RunTo(int at) {
    while (frame < at) {
        Frame();
    }
}

std::vector<std::string> FrameDriver::InFrame(int at, bool everything) const {
    std::vector<std::string> texts;
    if (at < 1 || at > frame) {
        return texts;
    }
    // With starts 0, 4 and 9, frame 2 covers entries 4 to 8. The last frame has no successor and
    // runs to the end of the trace, so entries made after it, such as scene exits in Stop, count
    // as its own.
    const size_t begin = m_frameStarts[size_t(at - 1)];
    const size_t end = at < frame ? m_frameStarts[size_t(at)] : m_trace.size();
    for (size_t i = begin; i < end && i < m_trace.size(); ++i) {
        if (everything || !IsEveryFrameCall(m_trace[i])) {
            texts.push_back(m_trace[i]);
        }
    }
    return texts;
}

// Matches whole entries, and a frame is listed once per match: two equal entries in frame 3 give
// 3, 3.
std::vector<int> FrameDriver::FramesOf(const std::string& text) const {
    std::vector<int> frames;
    for (int at = 1; at <= frame; ++at) {
        for (const std::string& entry : InFrame(at, true)) {
            if (entry == text) {
                frames.push_back(at);
            }
        }
    }
    return frames;
}

int FrameDriver::FrameOf(const std::string& text, int from) const {
    for (int at : FramesOf(text)) {
        if (at >= from) {
            return at;
        }
    }
    return 0;
}

CSceneNovel* FrameDriver::Scene() const {
    return m_manager ? dynamic_cast<CSceneNovel*>(m_manager->GetStack().GetScene(0)) : nullptr;
}

// The novel scene's fixture.

namespace {

class NovelSceneFactory : public ISceneFactoryPort {
public:
    NovelSceneFactory(CNovelSystem& system, const NovelScenePorts& ports, Trace& trace,
                      FakeMoviePlayer*& movie, const bool& opens)
        : m_system(system), m_ports(ports), m_trace(trace), m_movie(movie), m_opens(opens) {}

    // The raw pointer is kept before ownership passes to the scene, so the test can reach the
    // player only while that scene lives. The opens flag is read here, so a later change to the
    // test's flag does not affect a player already made.
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override {
        auto movie = std::make_unique<FakeMoviePlayer>(m_trace);
        movie->opens = m_opens;
        m_movie = movie.get();
        return std::make_unique<CSceneNovel>(m_system, m_ports, std::move(movie));
    }
    bool LoadScenario(const std::string& name) override { return m_system.LoadScenario(name); }
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string&) override {
        return nullptr;
    }

private:
    CNovelSystem& m_system;
    const NovelScenePorts& m_ports;
    Trace& m_trace;
    FakeMoviePlayer*& m_movie;
    const bool& m_opens;
};

} // namespace

NovelSceneTest::NovelSceneTest() {
    // Drops singletons left from earlier use before the system and config below are set up.
    ReleaseNovelSingletons();
    m_ports.renderProcess = &m_renderProcess;
    m_ports.novelSetting = &m_setting;
    m_ports.dialogs = &m_dialogs;
    m_ports.saveGame = &m_save;
    m_setting.onRun = [this] { m_members.buffers->Create({0, 1, 2, 3, 4, 5, 6, 7}); };
    m_system = std::make_unique<CNovelSystem>(m_members);
    m_input = std::make_unique<CVirtualInputPort>();
    m_system->SetInputPort(m_input.get());
    m_system->SetTextBufferForMessageWindow(0, 1);
    CVCPUNovel& cpu = m_system->GetVCPU();
    InstallGamePorts(cpu);
    cpu.SetBGMManagerPort(&GetGameBGMManagerPort());
    cpu.SetLoopSEManagerPort(&GetGameLoopSEManagerPort());
    cpu.SetAppPort(&m_app);
    cpu.SetGameParameterPort(&m_marks);
    // The factory keeps references to the ports, the movie pointer and the opens flag, so a test
    // can still change them up to the moment the scene is made.
    m_factory = std::make_unique<NovelSceneFactory>(*m_system, m_ports, m_trace, m_movie,
                                                    m_movieOpens);

    CConfigDataManager& config = Config();
    config.InitConfigValue(CFG_CHAR_DRAW_INTERVAL, 0);
    config.InitConfigValue(CFG_AUTOMODE_WAIT_FRAME, 0);
    config.InitConfigValue(CFG_ENABLE_FAST_SKIP, 0);
    config.InitConfigValue(CFG_STOP_VOICE, 0);
    config.InitConfigValue(CFG_VOLUME_SE, 100);
    config.AddIntervalRenderingText(1);
    config.AddWaitFrameAutoSkipMode(0);
    config.AddMaxVolume(100.0f);
    config.AddMaxVolume(100.0f);
}

// The driver member would be destroyed only after this body, so its scenes are stopped here by
// hand, before the system they run on is reset.
NovelSceneTest::~NovelSceneTest() {
    m_driver.Stop();
    m_system.reset();
}

void NovelSceneTest::Start(std::string_view story) {
    m_driver.AddCode("bin\\story.bin", story, VmMachine::Novel);
    // The file is served under a name with one backslash; the flow gets it doubled because it is
    // written into assembler source.
    m_driver.Start(*m_factory, FrameDriver::OneStory("bin\\\\story.bin"));
}

void NovelSceneTest::SetCharInterval(uint32_t frames) {
    Config().InitIntervalRenderingText();
    Config().AddIntervalRenderingText(frames);
}

CConfigDataManager& NovelSceneTest::Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

CSceneNovel& NovelSceneTest::Scene() {
    CSceneNovel* scene = m_driver.Scene();
    EXPECT_NE(scene, nullptr);
    return *scene;
}

} // namespace qztest
