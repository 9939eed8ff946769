// The sample game's pictures on the real program loop, in-process on GL: the program's wiring
// with the stand-ins of the novel settings and render process, in a copy of the built sample
// game, clicked through the scripted input devices, its frames read back.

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
#include "platform/dinput/fake/FakeDInput.h"
#include "program/Program.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tests/program/NovelStandIns.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Probe {
    unsigned x, y;
    std::uint32_t rgb;
    const char* what;
};

// The sky's vertical gradient as the image writer makes it: row y of 600 is
// top + (bottom - top) * y / 599 per channel, rounded.
std::uint32_t SkyAt(unsigned y) {
    const int top[3] = {0x3A, 0x68, 0xA8};
    const int bottom[3] = {0xC0, 0xD8, 0xE8};
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        // Adding 299 before dividing by 599 rounds to the nearest value, which works because no
        // channel gets darker downwards. At y = 300 red is 58 + (134 * 300 + 299) / 599 = 58 + 67
        // = 125, and the whole colour is 0x7DA0C8.
        const int d = (bottom[c] - top[c]) * static_cast<int>(y);
        rgb = rgb << 8 | static_cast<std::uint32_t>(top[c] + (d + 299) / 599);
    }
    return rgb;
}

std::uint32_t AsGiven(std::uint32_t rgb) {
    return rgb;
}

// Half of each channel, with (0, 0, 64) at half alpha over it.
std::uint32_t Darkened(std::uint32_t rgb) {
    // The wall 0x6A8CAF becomes 0x354677: 106 / 2 = 53, 140 / 2 = 70 and 175 / 2 + 32 = 119. Blue
    // is at most 127 + 32 = 159, so it can't carry into green.
    const std::uint32_t r = (rgb >> 16 & 0xFF) / 2;
    const std::uint32_t g = (rgb >> 8 & 0xFF) / 2;
    const std::uint32_t b = (rgb & 0xFF) / 2 + 32;
    return r << 16 | g << 8 | b;
}

// The colours of the demo's pictures (demo/CMakeLists.txt), where the story places them:
// the room at (400, 300), Yuki's 256x512 figure at (600, 300) from (472, 44), her face's
// 32x32 part at (600, 144).
constexpr std::uint32_t kWall = 0x6A8CAF;
constexpr std::uint32_t kFloor = 0x8C6A4A;
constexpr std::uint32_t kWindow = 0x9CC4D8;
constexpr std::uint32_t kSill = 0xD8D0C0;
constexpr std::uint32_t kDoor = 0x5A3A2A;
constexpr std::uint32_t kRug = 0xA03C3C;
constexpr std::uint32_t kYukiBody = 0x3C5A96;
constexpr std::uint32_t kYukiHair = 0x2A2E3C;
// No probe expects this colour; it serves the separate check that the face is not showing part 0.
constexpr std::uint32_t kFacePart0 = 0xE0A088;
constexpr std::uint32_t kFacePart1 = 0xB04858;

// The figure covers x 472 to 727 and y 44 to 555, so the three surround probes lie inside it and
// fail if its transparent texels are drawn opaque. The face part covers x 584 to 615 and y 128 to
// 159; its first and last texel probes are opposite corners, which catch a shift of a single
// pixel.
const std::vector<Probe>& StoryProbes() {
    static const std::vector<Probe> probes = {
        {50, 50, kWall, "the wall"},
        {50, 580, kFloor, "the floor"},
        {190, 300, kDoor, "the door"},
        {350, 500, kRug, "the rug"},
        // Yuki's transparent surround, in the render buffer over the room.
        {505, 85, kWindow, "the window through Yuki's surround"},
        {495, 266, kSill, "the sill through Yuki's surround"},
        {480, 400, kWall, "the wall through Yuki's surround"},
        {600, 400, kYukiBody, "Yuki's body"},
        {565, 90, kYukiHair, "Yuki's hair"},
        {600, 144, kFacePart1, "the face's centre, part 1"},
        {584, 128, kFacePart1, "the face's first texel"},
        {615, 159, kFacePart1, "the face's last texel"},
    };
    return probes;
}

// The size assertions come first so that no probe reads outside a smaller or empty frame. A failed
// ASSERT leaves only this helper: the caller carries on to its next step. The frame's alpha byte
// is masked off because the expected colours have none.
void ExpectProbes(const qztest::Pixels& frame, const std::vector<Probe>& probes,
                  const std::function<std::uint32_t(std::uint32_t)>& expected,
                  const std::string& when, int tolerance) {
    ASSERT_EQ(frame.width, 800u) << when;
    ASSERT_EQ(frame.height, 600u) << when;
    for (const Probe& p : probes) {
        const std::uint32_t got = frame.At(p.x, p.y) & 0xFFFFFF;
        const std::uint32_t want = expected(p.rgb);
        EXPECT_TRUE(qztest::Near(got, want, tolerance))
            << when << ", " << p.what << " at " << p.x << "," << p.y << ": " << qztest::Hex(got)
            << ", want " << qztest::Hex(want);
    }
}

// The application, with a look at the game after each frame.
class WatchedApp : public CMainApp {
public:
    using CMainApp::CMainApp;
    std::function<void()> onFrame;
    void Frame() override {
        CMainApp::Frame();
        if (onFrame) {
            onFrame();
        }
    }
};

class SampleScreen : public testing::Test {
protected:
    // The members are built before this body runs, so the program already exists and the working
    // directory is already the temporary folder when the demo is copied into it.
    SampleScreen() {
        qztest::ReleaseNovelSingletons();
        std::filesystem::copy(QZ_DEMO_DIR, m_game.Path(), std::filesystem::copy_options::recursive);
    }
    ~SampleScreen() override {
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

    CNovelSystem* System() const { return CQZSingleton<CNovelSystem>::PeekInstance(); }
    // Null when the scene at index 0 is missing or is not a novel scene, so callers must check it.
    CSceneNovel* Scene(WatchedApp& app) const {
        return dynamic_cast<CSceneNovel*>(app.GetSceneManager().GetStack().GetScene(0));
    }
    // Once after each frame: whether the render process drew it.
    bool DrewThisFrame() {
        // Compares the process's draw count with the one kept from the last call, so a second call
        // in the same frame gives false. A count from a different process is not comparable: going
        // from 7 to 8 on one process is a draw, but a new process already at 1 gives false and is
        // only remembered.
        StandInRenderProcess* process = m_renderProcess.Process();
        const int drawn = process != nullptr ? process->drawn : 0;
        const bool drew = process == m_lastProcess && drawn > m_lastDrawn;
        m_lastProcess = process;
        m_lastDrawn = drawn;
        return drew;
    }
    bool InState(WatchedApp& app, const char* story, int state) const {
        CSceneNovel* scene = Scene(app);
        return scene != nullptr && System() != nullptr && System()->GetScenarioName() == story &&
               scene->GetState() == state;
    }
    std::string Log() const { return qztest::ReadFile(m_game / "log.txt"); }

    using StandInRenderProcess = qztest::StandInRenderProcess;

    qztest::ScopedAppSetting m_settings;
    qztest::ScopedRuntimeDir m_runtime;
    qztest::TempDir m_game;
    // Must be declared after m_game, whose path its initialiser reads; destruction in reverse
    // order then ends it before the folder.
    qztest::ScopedWorkingDir m_cwd{m_game.Path()};
    CProgram m_program;
    qztest::StandInNovelSetting m_setting;
    qztest::StandInRenderProcessPort m_renderProcess;
    StandInRenderProcess* m_lastProcess = nullptr;
    int m_lastDrawn = 0;
};

// Frames run at the pace of real time and a loaded machine may skip drawing some: each look
// waits for a frame drawn in the state it wants, and the run ends after 45 s at most.
TEST_F(SampleScreen, TheTitleShowsTheSkyThenTheStoryItsRoomWithYukiAndDarkensAfterItsWait) {
    NovelScenePorts ports;
    // The ports point at fixture members, which outlive the factory and the application made in
    // the test body.
    ports.renderProcess = &m_renderProcess;
    ports.novelSetting = &m_setting;
    CProgramSceneFactory scenes(ports);
    qzdinput::fake::Install();
    WatchedApp app(&scenes);

    // The steps advance in this order, at most one per frame, because the branches below form a
    // single else-if chain.
    enum Step { kTitle, kFirstWait, kClicked, kDarkened, kDone } step = kTitle;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    app.onFrame = [&] {
        // Called on every frame, ahead of the step tests, since a short-circuited call would leave
        // an old count behind and report a later draw wrongly.
        const bool drew = DrewThisFrame();
        if (step == kTitle && drew && InState(app, "bin\\title.bin", kNovelTimedWait)) {
            const qztest::Pixels frame = qztest::ReadBackBuffer(g_pD3DDevice);
            std::vector<Probe> sky;
            for (unsigned y : {0u, 150u, 300u, 450u, 599u}) {
                for (unsigned x : {0u, 400u, 799u}) {
                    sky.push_back({x, y, SkyAt(y), "the sky"});
                }
            }
            // The tolerance is wider than the story's 2 because JPEG coding is lossy and shifts
            // the gradient's colours slightly.
            ExpectProbes(frame, sky, &AsGiven, "the title", 6);
            step = kFirstWait;
        } else if (step == kFirstWait && drew &&
                   InState(app, "bin\\story01.bin", kNovelClickWait)) {
            const qztest::Pixels frame = qztest::ReadBackBuffer(g_pD3DDevice);
            ExpectProbes(frame, StoryProbes(), &AsGiven, "the first click wait", 2);
            const std::uint32_t face = frame.At(600, 144) & 0xFFFFFF;
            // The two parts differ by 48, 88 and 48 in red, green and blue, so a correct part 1
            // can't come within 16 of part 0.
            EXPECT_FALSE(qztest::Near(face, kFacePart0, 16)) << qztest::Hex(face);
            // Press and release go to two successive future polls, so the game sees one whole
            // click: at poll 120 the button goes down at 121 and up at 122.
            const int poll = qzdinput::fake::CurrentPoll();
            qzdinput::fake::Button(poll + 1, 0, true);
            qzdinput::fake::Button(poll + 2, 0, false);
            step = kClicked;
        } else if (step == kClicked && InState(app, "bin\\story01.bin", kNovelTimedWait)) {
            // The story returns to the same click-wait state afterwards, so without this step a
            // frame still in the first wait would be probed as the darkened one. No pixels are
            // read here, so the frame need not have been drawn.
            step = kDarkened;
        } else if (step == kDarkened && drew && InState(app, "bin\\story01.bin", kNovelClickWait)) {
            ExpectProbes(qztest::ReadBackBuffer(g_pD3DDevice), StoryProbes(), &Darkened,
                         "after the timed wait", 2);
            step = kDone;
        }
        // On a timeout the loop closes in the normal way with step short of kDone, and the check
        // after RunMainApp fails with the log.
        if (step == kDone || std::chrono::steady_clock::now() > deadline) {
            app.RequestClose();
        }
    };
    g_AppSetting.Load();
    ASSERT_TRUE(EnsureSaveFolder());
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(step, kDone) << Log();

    EXPECT_EQ(m_setting.runs.size(), 2u) << "the title and the story";
    const std::string log = Log();
    // llvmpipe is Mesa's software rasteriser; with another GL driver this fails even if all the
    // pixels match.
    EXPECT_NE(log.find("\tName = [ llvmpipe"), std::string::npos) << log;
    // Any mention of these file names in the log fails the test, whatever the line says.
    for (const char* name :
         {"room.png", "sky.jpg", "yuki.png", "haru.png", "face.png", "face.parts"}) {
        EXPECT_EQ(log.find(name), std::string::npos) << name << "\n" << log;
    }
}

} // namespace
