// The game's frame on GL (offscreen), CMainApp with the program's wiring in a copy of the
// built sample game, on a clock that only moves when the frame timer sleeps, so frames run back
// to back and every one is drawn. BM_NovelFrame: story01 from its first reveal on, the novel
// render process composing the room, Yuki and the screen target. BM_BareFrame: the same start
// with no scene flow and a render process that only clears, so a frame is Clear and Present.
// Each is timed with glFinish after every frame and without it.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/render/RenderProcess.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/GameMain.h"
#include "game/app/MainApp.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneNovel.h"
#include "platform/win32/Time.h"
#include "program/Program.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Frames allowed to reach story01's first reveal: the title rests a second of game time.
constexpr int kMaxFramesToStory = 2000;

class SleepingClock : public qzplatform::IClock {
public:
    DWORD Now() override { return m_now; }
    void Sleep(DWORD milliseconds) override { m_now += milliseconds; }

private:
    DWORD m_now = 0;
};

// A frame of a process that draws nothing: the back buffer cleared to black.
class ClearProcess : public RenderSystem::IRenderProcess {
public:
    void Initialize() override {}
    void Update() override {}
    void Render() override {
        g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
};

class TimedApp : public CMainApp {
public:
    using CMainApp::CMainApp;
    std::function<void()> onFrame;
    void Frame() override {
        CMainApp::Frame();
        ++frames;
        if (onFrame) {
            onFrame();
        }
    }
    int frames = 0;
};

// A copy of the built sample game as the working folder, the start-up settings and the clock,
// all as they were afterwards; the game's globals released as a process exit would leave them.
class GameRun {
public:
    GameRun() : m_settings(g_AppSetting) {
        char pattern[] = "/tmp/qzbench_text_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        m_folder = pattern;
        std::error_code error;
        std::filesystem::copy(QZ_DEMO_DIR, m_folder, std::filesystem::copy_options::recursive,
                              error);
        m_previousFolder = std::filesystem::current_path(error);
        std::filesystem::current_path(m_folder, error);
        m_previousClock = qzplatform::SetClock(&m_clock);
        m_ready = !error;
    }
    ~GameRun() {
        ReleaseGameManagers();
        CQZSingleton<QZResolutionAdjuster>::Release();
        CQZSingleton<CQZFontTextureManager>::Release();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        RenderSystem::g_RenderStateManager.ClearAll();
        g_AdapterInfo.Clear();
        ClearDeviceCallbacks();
        g_CallbackManager.ClearAll();
        g_Windowed = 1;
        g_DeviceState = kDeviceReady;
        qzplatform::SetClock(m_previousClock);
        g_AppSetting = m_settings;
        std::error_code error;
        if (!m_previousFolder.empty()) {
            std::filesystem::current_path(m_previousFolder, error);
        }
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, error);
        }
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // The game until `ready` holds after a frame, then the timed frames; false when it never
    // held or the game did not start.
    bool Time(TimedApp& app, benchmark::State& state, bool finish,
              const std::function<bool()>& ready) {
        if (!m_ready) {
            return false;
        }
        bool timed = false;
        app.onFrame = [&] {
            if (!timed && ready()) {
                timed = true;
                for (auto _ : state) {
                    app.CMainApp::Frame();
                    if (finish) {
                        glFinish();
                    }
                }
            }
            if (timed || app.frames > kMaxFramesToStory) {
                app.onFrame = nullptr;
                app.RequestClose();
            }
        };
        g_AppSetting.Load();
        return EnsureSaveFolder() && RunMainApp(app) == 0 && timed;
    }

private:
    AppSetting m_settings;
    SleepingClock m_clock;
    qzplatform::IClock* m_previousClock = nullptr;
    std::filesystem::path m_folder;
    std::filesystem::path m_previousFolder;
    bool m_ready = false;
};

void BM_NovelFrame(benchmark::State& state, bool finish) {
    GameRun run;
    CProgram program;
    TimedApp app(program.Wiring().sceneFactory);
    const bool timed = run.Time(app, state, finish, [&] {
        auto* scene =
            dynamic_cast<CSceneNovel*>(app.GetSceneManager().GetStack().GetScene(0));
        CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
        return scene != nullptr && system != nullptr &&
               system->GetScenarioName() == "bin\\story01.bin" &&
               scene->GetState() == kNovelTextReveal;
    });
    if (!timed) {
        state.SkipWithError("story01's first reveal was not reached");
    }
}
BENCHMARK_CAPTURE(BM_NovelFrame, finish, true)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_NovelFrame, no_finish, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

void BM_BareFrame(benchmark::State& state, bool finish) {
    GameRun run;
    CProgram program;
    TimedApp app(nullptr);
    const bool timed = run.Time(app, state, finish, [&] {
        if (app.frames == 1) {
            auto* process = new ClearProcess();
            process->Initialize();
            CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()->SetRenderProcess(
                process);
        }
        return app.frames > 1;
    });
    if (!timed) {
        state.SkipWithError("the game did not start");
    }
}
BENCHMARK_CAPTURE(BM_BareFrame, finish, true)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_BareFrame, no_finish, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

} // namespace
