// The story's first line on the real program loop, in-process on GL: the program's wiring in a
// copy of the built sample game, the real settings script, and two string renderers where the
// message window's text controls will stand (name buffer 1 at (48, 424), message buffer 0 at
// (48, 464), layer 3, white). Each presented frame is read back at its Present.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/render/RenderStateManager.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/GameMain.h"
#include "game/app/MainApp.h"
#include "game/scene/SceneNovel.h"
#include "platform/d3d9/Backend.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/text/StringRendererManager.h"
#include "program/NovelScenePorts.h"
#include "program/Program.h"
#include "program/SceneFactory.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCell = 24;
constexpr unsigned kLine = 32;
constexpr unsigned kLeft = 48;
constexpr unsigned kNameTop = 424;
constexpr unsigned kMessageTop = 464;
// "おはよう。今日はいい天気だね。" and "ユキ".
constexpr unsigned kMessageCells = 15;
constexpr unsigned kNameCells = 3;

// The real settings, then the two string renderers the text controls will make.
class TextSetting : public INovelSettingPort {
public:
    void Run(std::string_view script) override {
        m_real.Run(script);
        CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
        auto* renderers = system != nullptr
                              ? dynamic_cast<CRendererManager*>(system->GetRendererManager())
                              : nullptr;
        if (renderers == nullptr) {
            return;
        }
        const struct {
            uint32_t id;
            uint32_t buffer;
            float y;
        } shown[] = {{100, 1, float(kNameTop)}, {101, 0, float(kMessageTop)}};
        for (const auto& s : shown) {
            CStringRenderer* renderer = renderers->CreateStringRenderer(s.id);
            renderer->SetSource(s.buffer);
            renderer->SetPosition(float(kLeft), s.y, 0.0f);
            renderer->SetRegistTable(3);
            renderer->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }

private:
    CDefoNovelSettingPort m_real;
};

// Of `cells` cells of a row read back from its top left, which hold at least 3 pixels whose
// channels are all 0xE0 or more.
std::vector<bool> LitCells(const std::vector<std::uint8_t>& rgb, unsigned cells) {
    std::vector<bool> lit(cells, false);
    const unsigned width = cells * kCell;
    for (unsigned c = 0; c < cells; ++c) {
        int bright = 0;
        for (unsigned y = 0; y < kLine; ++y) {
            for (unsigned x = c * kCell; x < (c + 1) * kCell; ++x) {
                const std::uint8_t* p = &rgb[(y * width + x) * 3];
                bright += p[0] >= 0xE0 && p[1] >= 0xE0 && p[2] >= 0xE0 ? 1 : 0;
            }
        }
        lit[c] = bright >= 3;
    }
    return lit;
}

unsigned CountLit(const std::vector<bool>& lit) {
    unsigned n = 0;
    for (bool b : lit) {
        n += b ? 1 : 0;
    }
    return n;
}

// The application, with a look at the game after each frame.
class WatchedApp : public CMainApp {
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

class StoryText : public testing::Test {
protected:
    StoryText() {
        qztest::ReleaseNovelSingletons();
        std::filesystem::copy(QZ_DEMO_DIR, m_game.Path(), std::filesystem::copy_options::recursive);
    }
    ~StoryText() override {
        qzd3d9::SetPresentObserver(nullptr);
        qzdinput::fake::Uninstall();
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
    }
    CSceneNovel* Scene(WatchedApp& app) const {
        return dynamic_cast<CSceneNovel*>(app.GetSceneManager().GetStack().GetScene(0));
    }
    bool InStory(WatchedApp& app, int state) const {
        CSceneNovel* scene = Scene(app);
        CNovelSystem* system = CQZSingleton<CNovelSystem>::PeekInstance();
        return scene != nullptr && system != nullptr &&
               system->GetScenarioName() == "bin\\story01.bin" && scene->GetState() == state;
    }
    std::string Log() const { return qztest::ReadFile(m_game / "log.txt"); }

    // Frames back to back: the frame timer's sleeps move the clock, so no frame is late and
    // every frame is drawn.
    qztest::FakeClock m_clock;
    qztest::ScopedClock m_scopedClock{&m_clock};
    qztest::ScopedAppSetting m_settings;
    qztest::ScopedRuntimeDir m_runtime;
    qztest::TempDir m_game;
    qztest::ScopedWorkingDir m_cwd{m_game.Path()};
    CProgram m_program;
    CDefoNovelRenderProcessPort m_renderProcess;
    TextSetting m_setting;
};

// The reveal is measured against the frames run, on the frames drawn; the run ends after 45 s
// at most.
TEST_F(StoryText, TheFirstLineRevealsCellByCellAndAClickShowsItWhole) {
    NovelScenePorts ports;
    ports.renderProcess = &m_renderProcess;
    ports.novelSetting = &m_setting;
    CProgramSceneFactory scenes(ports);
    qzdinput::fake::Install();
    WatchedApp app(&scenes);

    struct Seen {
        int frame;
        std::vector<bool> name;
        std::vector<bool> message;
    };
    std::vector<Seen> revealing;
    std::vector<Seen> afterClick;
    int clickFrame = -1;
    int wholeByFrame = -1;
    bool inReveal = false;
    qzd3d9::SetPresentObserver([&](const qzd3d9::IPresentedFrame& presented) {
        if (!inReveal && clickFrame < 0) {
            return;
        }
        std::vector<std::uint8_t> name;
        std::vector<std::uint8_t> message;
        if (!presented.ReadRgb(kLeft, kNameTop, kNameCells * kCell, kLine, name) ||
            !presented.ReadRgb(kLeft, kMessageTop, kMessageCells * kCell, kLine, message)) {
            return;
        }
        Seen seen{app.frames + 1, LitCells(name, kNameCells), LitCells(message, kMessageCells)};
        (clickFrame < 0 ? revealing : afterClick).push_back(std::move(seen));
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    bool done = false;
    app.onFrame = [&] {
        inReveal = InStory(app, kNovelTextReveal);
        // Mid-line: a click once six cells have shown.
        if (clickFrame < 0 && !revealing.empty() && CountLit(revealing.back().message) >= 6) {
            const int poll = qzdinput::fake::CurrentPoll();
            qzdinput::fake::Button(poll + 1, 0, true);
            qzdinput::fake::Button(poll + 2, 0, false);
            clickFrame = app.frames + 1;
        }
        if (clickFrame >= 0 && wholeByFrame < 0) {
            CStringRenderTexture* buffer =
                CStringRendererManager::GetInstancePtr() != nullptr
                    ? CStringRendererManager::GetInstancePtr()->GetTextBuffer(0)
                    : nullptr;
            if (buffer != nullptr && buffer->GetRevealCount() >= kMessageCells) {
                wholeByFrame = app.frames;
            }
        }
        done = !afterClick.empty() && afterClick.back().frame >= clickFrame + 2;
        if (done || std::chrono::steady_clock::now() > deadline) {
            app.RequestClose();
        }
    };
    g_AppSetting.Load();
    ASSERT_TRUE(EnsureSaveFolder());
    EXPECT_EQ(RunMainApp(app), 0);
    ASSERT_TRUE(done) << Log();

    // The name: "ユキ" in cells 0 and 1, nothing in 2, on every frame of the line.
    for (const Seen& seen : revealing) {
        EXPECT_EQ(seen.name, (std::vector<bool>{true, true, false})) << "frame " << seen.frame;
    }
    // The message: its lit cells from the left, one more every 3 frames, on every frame.
    ASSERT_FALSE(revealing.empty());
    for (size_t i = 1; i < revealing.size(); ++i) {
        EXPECT_EQ(revealing[i].frame, revealing[i - 1].frame + 1) << "each frame drawn";
    }
    int first = -1;
    for (const Seen& seen : revealing) {
        const unsigned lit = CountLit(seen.message);
        for (unsigned c = 0; c < kMessageCells; ++c) {
            EXPECT_EQ(seen.message[c], c < lit) << "frame " << seen.frame << " cell " << c;
        }
        if (lit == 0) {
            continue;
        }
        if (first < 0) {
            first = seen.frame - 3 * int(lit - 1);
        }
        const int expected = 1 + (seen.frame - first) / 3;
        EXPECT_NEAR(double(lit), double(expected), 1.0) << "frame " << seen.frame;
    }
    // The click shows the line whole within 2 frames.
    EXPECT_GE(wholeByFrame, 0);
    EXPECT_LE(wholeByFrame, clickFrame + 2);
    for (const Seen& seen : afterClick) {
        if (seen.frame >= clickFrame + 2) {
            EXPECT_EQ(CountLit(seen.message), kMessageCells) << "frame " << seen.frame;
        }
    }
    const std::string log = Log();
    EXPECT_EQ(log.find(" : ERR "), std::string::npos) << log;
    EXPECT_EQ(log.find(" : WARN "), std::string::npos) << log;
}

} // namespace
