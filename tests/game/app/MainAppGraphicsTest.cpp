// The game's DirectX start-up and the drawing steps of its frame, over the recording fake and
// on the real GL backend.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/D3DXRuntime.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZIndexBuffer.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/ASMShader.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderElementManager.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ShaderParamInfo.h"
#include "engine/render/ResourceManager.h"
#include "engine/input/DirectInput.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/GameMain.h"
#include "game/app/MainApp.h"
#include "game/state/ConfigDataManager.h"
#include "game/app/ScreenMetrics.h"
#include "game/sound/BGMManager.h"
#include "game/sound/LoopSEManager.h"
#include "game/sound/SEManager.h"
#include "platform/d3d9/Backend.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "platform/win32/Display.h"
#include "platform/win32/MessageBox.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/FakeClock.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/PatternRenderProcess.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

namespace {

using Calls = std::vector<std::string>;

// The real application with taps for the tests: it keeps what InitDirectX answered, counts frames,
// and calls onFrame after the base class has done its frame. The hook therefore sees the state
// that the frame left behind, its Present included, and can end the loop with RequestClose.
class GraphicsApp : public CMainApp {
public:
    std::function<void(GraphicsApp&)> onFrame;
    // -1 means InitDirectX was never reached, which keeps that apart from its own answers, 0 for
    // failure and 1 for success.
    int initResult = -1;
    int frames = 0;
    int InitDirectX() override {
        initResult = CMainApp::InitDirectX();
        return initResult;
    }
    void Frame() override {
        // Counted before the cap is checked, so the first frame the hook sees is number 1, and a
        // frame stopped by the cap is still in the count.
        ++frames;
        // Past the cap neither the base frame nor the hook runs, so a hook can't rely on being
        // called for each counted frame.
        if (qztest::FrameCapReached(*this, frames)) {
            return;
        }
        CMainApp::Frame();
        if (onFrame) {
            onFrame(*this);
        }
    }
};

// Fixture that runs the application on a recording Direct3D fake. The application works on
// process-wide singletons and globals, so SetUp and TearDown both put them back: a test must
// neither inherit state from an earlier one nor leave any behind. Derived fixtures that want the
// real GL backend call this SetUp first and then uninstall the fake.
class MainAppGraphics : public testing::Test {
protected:
    void SetUp() override {
        g_CallbackManager.ClearAll();
        // Released rather than reset: the next GetInstance builds a new object, so a screen mode
        // or mouse position from an earlier test can't carry over.
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        g_AppSetting.ResetToDefaults();
        g_ScreenMetrics = ScreenMetrics{};
        script = &qzd3d9::fake::Install();
    }
    void TearDown() override {
        // The backend goes back first, then the switches, since tests arm forced Present and
        // cooperative-level answers that would otherwise hit the next test's device.
        qzd3d9::fake::Uninstall();
        qzd3d9::ResetSwitches();
        SetD3DXRuntimeProbe(nullptr);
        g_AdapterInfo.Clear();
        ClearDeviceCallbacks();
        g_CallbackManager.ClearAll();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        // Start-up reads the settings file.
        CQZSingleton<CConfigDataManager>::Release();
        CQZSingleton<QZResolutionAdjuster>::Release();
        // Tests that switch to full screen end with 0 here, and the next start-up has to begin in
        // a window.
        g_Windowed = 1;
        g_DeviceState = kDeviceReady;
    }
    // Runs the application for `frames` frames.
    int Run(GraphicsApp& app, int frames) {
        // Replaces any hook set earlier, so a test with its own hook calls RunMainApp directly.
        // The close request comes at the end of frame number `frames`, which lets that frame
        // finish: Run(app, 2) draws two frames.
        app.onFrame = [frames](GraphicsApp& a) {
            if (a.frames >= frames) {
                a.RequestClose();
            }
        };
        return RunMainApp(app);
    }
    Calls Calls_(const char* prefix) {
        Calls out;
        for (const std::string& c : script->calls) {
            // rfind with position 0 can match only at the start, so this is a prefix test:
            // "CheckDeviceType" picks up "CheckDeviceType(22,22)". The recorded order is kept.
            if (c.rfind(prefix, 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::string Log() const { return qztest::ReadFile(m_folder / "log.txt"); }

    // Points at the script of the fake installed last. Tests that install a new fake for each case
    // must assign it again, as Calls_ reads the recorded calls through it.
    qzd3d9::fake::Script* script = nullptr;
    // Frames never run late, so every one is drawn.
    qztest::FakeClock m_clock;
    // Holds the address of m_clock, so it has to be declared after it: members are destroyed in
    // reverse order, and the clock must outlive this.
    qztest::ScopedClock m_scopedClock{&m_clock};
    qztest::ScopedAppSetting m_settings;
    qztest::ScopedRuntimeDir m_runtime;
    qztest::TempDir m_folder;
    // Declared after m_folder for two reasons: it is built from that folder's path, and it is
    // destroyed first, so the process has left the folder by the time m_folder goes.
    qztest::ScopedWorkingDir m_cwd{m_folder.Path()};
};

// Each non-zero probe answer must stop start-up with exit code 1, one box and no Direct3D call at
// all, which places the runtime check ahead of everything the fake records.
TEST_F(MainAppGraphics, MissingD3DXShowsItsBoxOwnedByTheWindow) {
    for (int answer : {1, 2, 3}) {
        // The probe lambda captures nothing and so can't see a local; a static is reachable
        // without a capture. It is assigned on its own line because a static's initializer would
        // run just once, leaving the first answer in place for all three rounds.
        static int s_answer;
        s_answer = answer;
        SetD3DXRuntimeProbe([] { return s_answer; });
        qztest::ScopedMessageBoxRecorder boxes;
        GraphicsApp app;
        EXPECT_EQ(Run(app, 1), 1);
        EXPECT_EQ(app.initResult, 0);
        ASSERT_EQ(boxes.calls.size(), 1u);
        // A non-null owner shows that the window already exists when the check runs.
        EXPECT_NE(boxes.calls[0].owner, nullptr);
        // The literal is split after \x83 because a hex escape takes as many hex digits as follow:
        // "\x83C" would be read as one escape, not as the byte 0x83 and the letter C.
        EXPECT_EQ(boxes.calls[0].caption, "DirectX\x83\x89\x83\x93\x83^\x83"
                                          "C\x83\x80\x83G\x83\x89\x81[");
        // Matches the start of the text only. The split before DirectX is needed because D is a
        // hex digit and would be swallowed by the escape before it.
        EXPECT_EQ(boxes.calls[0].text.rfind("\x95K\x97v\x82\xC8"
                                            "DirectX",
                                            0),
                  0u);
        EXPECT_NE(boxes.calls[0].text.find("\n\x90\xBB\x95i"), std::string::npos);
        EXPECT_EQ(boxes.calls[0].type, MB_OK);
        EXPECT_TRUE(script->calls.empty());
    }
}

// Each case breaks one later step of the device start-up than the case before. All must end alike:
// exit code 1, InitDirectX answering 0, no frame and no message box.
TEST_F(MainAppGraphics, StartUpFailuresStopWithoutABox) {
    struct Case {
        const char* name;
        std::function<void(qzd3d9::fake::Script&)> prepare;
    } cases[] = {
        {"no Direct3D", [](qzd3d9::fake::Script& s) { s.createFails = true; }},
        {"no back-buffer format",
         [](qzd3d9::fake::Script& s) {
             s.checkDeviceType = [](D3DFORMAT, D3DFORMAT, BOOL) { return D3DERR_NOTAVAILABLE; };
         }},
        {"no texture format",
         [](qzd3d9::fake::Script& s) {
             s.checkFormat = [](D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) {
                 return D3DERR_NOTAVAILABLE;
             };
         }},
        {"no device",
         [](qzd3d9::fake::Script& s) {
             // Both device types have to fail; with the HAL entry alone, a start-up that falls
             // back to the reference device could still succeed.
             s.createDeviceResults = {{D3DDEVTYPE_HAL, D3DERR_NOTAVAILABLE},
                                      {D3DDEVTYPE_REF, D3DERR_NOTAVAILABLE}};
         }},
    };
    for (const Case& c : cases) {
        // A fresh script for each case, so the failure set by the previous one doesn't stop this
        // run at an earlier step.
        script = &qzd3d9::fake::Install();
        c.prepare(*script);
        qztest::ScopedMessageBoxRecorder boxes;
        GraphicsApp app;
        EXPECT_EQ(Run(app, 1), 1) << c.name;
        EXPECT_EQ(app.initResult, 0) << c.name;
        EXPECT_EQ(app.frames, 0) << c.name;
        EXPECT_TRUE(boxes.calls.empty()) << c.name;
        // What was made is released through the shutdown list.
        EXPECT_EQ(g_pD3DDevice, nullptr) << c.name;
        EXPECT_EQ(g_pD3D, nullptr) << c.name;
        // TearDown runs once for the whole test, so the adapter data a case gathered must be
        // cleared here before the next start-up gathers it again.
        g_AdapterInfo.Clear();
    }
}

// DirectInput comes after the device and before the sound: without it the start-up stops
// there, and what the device start-up made goes with the window.
TEST_F(MainAppGraphics, WithoutDirectInputTheStartUpStopsBeforeTheSound) {
    // The loop variable is a pointer to a member of the script, which lets one body fail either
    // step: creating the DirectInput object, or initializing the object already created.
    for (HRESULT qzdinput::fake::Script::*step :
         {&qzdinput::fake::Script::create, &qzdinput::fake::Script::initialize}) {
        script = &qzd3d9::fake::Install();
        qzdinput::fake::Install();
        qzdinput::fake::GetScript().*step = DIERR_GENERIC;
        qztest::ScopedMessageBoxRecorder boxes;
        GraphicsApp app;
        EXPECT_EQ(Run(app, 1), 1);
        EXPECT_EQ(app.initResult, 0);
        EXPECT_EQ(app.frames, 0);
        EXPECT_TRUE(boxes.calls.empty());
        const std::string log = Log();
        // The log line expected depends on which step failed, so the two failures stay
        // distinguishable in the log.
        const std::string& line = step == &qzdinput::fake::Script::create
                                      ? qztest::kInputNotCreatedLine
                                      : qztest::kInputNotInitializedLine;
        // Searching for both lines joined by the newline proves the error directly follows the
        // announcement, with nothing logged between them.
        EXPECT_NE(log.find("Initialize DirectInput...\n" + line), std::string::npos) << log;
        EXPECT_EQ(log.find("XAudio2"), std::string::npos) << log;
        EXPECT_EQ(g_pD3DDevice, nullptr);
        // Matters most for the initialize case, where an object may already exist when the failure
        // comes and has to be released again.
        EXPECT_EQ(qzdinput::fake::LiveObjects(), 0);
        // The fixture knows nothing of the input fake, so it is removed here, at the end of each
        // round.
        qzdinput::fake::Uninstall();
        g_AdapterInfo.Clear();
    }
}

TEST_F(MainAppGraphics, BackBufferFormatFallsBackTo16Bit) {
    // Looks at the back-buffer format alone, so the first format tried is refused and the search
    // has to go on to R5G6B5.
    script->checkDeviceType = [](D3DFORMAT, D3DFORMAT back, BOOL) {
        return back == D3DFMT_R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
    };
    GraphicsApp app;
    EXPECT_EQ(Run(app, 1), 0);
    // The first number, the display format, stays the same while the second moves on to the
    // fallback. The exact list also proves that the search stops at the first accepted pair.
    EXPECT_EQ(Calls_("CheckDeviceType"),
              (Calls{"CheckDeviceType(22,22)", "CheckDeviceType(22,23)"}));
    // The fallback must reach both parameter sets, since a later switch to full screen uses the
    // other one.
    EXPECT_EQ(g_DXPPManager.m_windowed.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(g_DXPPManager.m_fullScreen.BackBufferFormat, D3DFMT_R5G6B5);
}

// The configured size belongs to full screen only: the device is made windowed at 800x600, while
// 1280 waits in the full-screen parameters. The Present and BeginScene counts must match, so each
// scene begun was also shown.
TEST_F(MainAppGraphics, StartUpMakesTheDeviceAndAnEmptyFrameThenFramesDraw) {
    g_AppSetting.fullWidth = 1280;
    g_AppSetting.fullHeight = 720;
    GraphicsApp app;
    EXPECT_EQ(Run(app, 2), 0);
    EXPECT_EQ(app.initResult, 1);
    EXPECT_EQ(Calls_("CreateDevice"), (Calls{"CreateDevice(HAL,0x44,800x600,windowed)"}));
    EXPECT_EQ(g_DXPPManager.m_fullScreen.BackBufferWidth, 1280u);
    // The empty frame, then two drawn frames.
    EXPECT_EQ(Calls_("Present").size(), 3u);
    EXPECT_EQ(Calls_("BeginScene").size(), 3u);
    EXPECT_NE(Log().find("Success Initialization of DirectXGraphics"), std::string::npos);
    EXPECT_NE(Log().find("Release DirectXGraphics objects"), std::string::npos);
}

TEST_F(MainAppGraphics, ALostDeviceDrawsNothingUntilItIsBack) {
    GraphicsApp app;
    // The answers are used up in order. The first goes to the empty frame of start-up and the
    // second to frame 1, so the loss shows up at the end of frame 1.
    qzd3d9::Switches().presentResults = {D3D_OK, D3DERR_DEVICELOST};
    // Two polls still answer "lost", one in frame 2 and one in frame 3. With the list used up,
    // frame 4 finds the device ready to be reset. That leaves four Presents: the empty frame and
    // frames 1, 4 and 5.
    qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    EXPECT_EQ(Run(app, 5), 0);
    EXPECT_EQ(app.frames, 5);
    // Empty frame and frame 1 present; frames 2 and 3 wait; frame 4 resets and draws, frame 5
    // draws.
    EXPECT_EQ(Calls_("Present").size(), 4u);
    EXPECT_EQ(Calls_("Reset").size(), 1u);
}

TEST_F(MainAppGraphics, TheIdleStepChangesTheDisplayModeThroughTheDevice) {
    GraphicsApp app;
    bool asked = false;
    app.onFrame = [&](GraphicsApp& a) {
        if (!asked) {
            asked = true;
            // This only asks for the mode. The change is made outside the frame, so the hook asks
            // once and watches g_Windowed in later frames.
            CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(1);
        } else if (g_Windowed == 0) {
            a.RequestClose();
        }
        // Without this limit a switch that never comes would leave the loop running; with it the
        // expectations below report the failure.
        if (a.frames > 20) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(g_Windowed, 0);
    // Exactly one reset, at the default full-screen size: the mode is changed on the existing
    // device, not by making a new one.
    EXPECT_EQ(Calls_("Reset"), (Calls{"Reset(800x600,full-screen)"}));
}

TEST_F(MainAppGraphics, OnTheGlBackendTheAdapterReportNamesTheRenderer) {
    // SetUp installed the fake; without it the program gets the real GL backend. From here on
    // `script` tells nothing about the run.
    qzd3d9::fake::Uninstall();
    GraphicsApp app;
    EXPECT_EQ(Run(app, 2), 0);
    EXPECT_EQ(app.initResult, 1);
    EXPECT_NE(Log().find("\tName = [ llvmpipe"), std::string::npos) << Log();
    EXPECT_NE(Log().find("\tDriver = [ offscreen ]"), std::string::npos);
}

// Pins both the members and the order of the three device lists. The shader kinds stand only in
// the release list, as Direct3D 9 shaders survive a reset and need no work on a loss.
TEST_F(MainAppGraphics, StartUpPutsEveryKindOnTheDeviceListsInOrder) {
    GraphicsApp app;
    std::vector<DeviceCallback> lost, reset, release;
    app.onFrame = [&](GraphicsApp& a) {
        // Copied while the application is running, because RunMainApp has already shut everything
        // down when it returns.
        lost = GetDeviceLostCallbacks();
        reset = GetDeviceResetCallbacks();
        release = GetDeviceReleaseCallbacks();
        a.RequestClose();
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Textures, index buffers, vertex buffers, depth buffers, the two shader kinds, meshes,
    // surfaces; then the render system's texture cache, which a reset empties, and its
    // bindings, which a loss drops.
    EXPECT_EQ(lost, (std::vector<DeviceCallback>{&OnLostDeviceTextures, &OnLostDeviceIndexBuffers,
                                                 &OnLostDeviceVertexBuffers, &OnLostDeviceZBuffers,
                                                 &OnLostDeviceMeshes, &OnLostDeviceSurfaces,
                                                 &RenderSystem::OnLostDeviceTextureBindings}));
    // Differs from the loss list in its last entry: a loss drops the bindings, a reset empties the
    // cache.
    EXPECT_EQ(reset,
              (std::vector<DeviceCallback>{&OnResetDeviceTextures, &OnResetDeviceIndexBuffers,
                                           &OnResetDeviceVertexBuffers, &OnResetDeviceZBuffers,
                                           &OnResetDeviceMeshes, &OnResetDeviceSurfaces,
                                           &RenderSystem::OnResetDeviceTextureCache}));
    // Depth buffers have an entry here that keeps them, so a test that makes one must release it
    // itself, as MainAppLostDevice does.
    EXPECT_EQ(release,
              (std::vector<DeviceCallback>{&ReleaseAllTextures, &ReleaseAllIndexBuffers,
                                           &ReleaseAllVertexBuffers, &KeepZBuffersAtRelease,
                                           &ReleaseAllVertexShaders, &ReleaseAllPixelShaders,
                                           &ReleaseAllMeshes, &ReleaseAllSurfaces}));
}

TEST_F(MainAppGraphics, TheBuiltInShadersLoadIntoTheTablesOrAreNamed) {
    // Without the files each is named by the file layer, and start-up goes on.
    GraphicsApp app;
    EXPECT_EQ(Run(app, 1), 0);
    for (const char* name : {"PartRender.vso", "PartsRender.vso", "AtmosphericPolygon.vso",
                             "StringRender.vso", "BBRender.vso", "AlphaFade.pso"}) {
        EXPECT_NE(Log().find(std::string("[") + name + "]"), std::string::npos) << name;
    }
    // The slots are made even when the files are missing, so the fixed table indices stay usable
    // and hold empty handles. The numbers match the files: five vertex shaders, five meshes and
    // one pixel shader.
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_textures.GetSize(), 1);
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_meshes.GetSize(), 5);
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_vertexShaders.GetSize(), 5);
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_pixelShaders.GetSize(), 1);
}

TEST_F(MainAppGraphics, TheBuiltInMeshesLoadIntoTheirTableOrAreNamed) {
    const char* const names[] = {"PartRender.mesh", "PartsRender.mesh", "AtmosphericPolygon.mesh",
                                 "StringRender.mesh", "BBRender.mesh"};
    // Without the files each is named by the file layer, its slot stays empty, and start-up
    // goes on.
    {
        GraphicsApp app;
        std::vector<bool> empty;
        app.onFrame = [&](GraphicsApp& a) {
            for (int i = 0; i < 5; ++i) {
                // Collected during the run and compared afterwards, as the tables belong to the
                // running application.
                empty.push_back(RenderSystem::g_ResourceManager.m_meshes.Get(i)->IsNull());
            }
            a.RequestClose();
        };
        EXPECT_EQ(RunMainApp(app), 0);
        EXPECT_EQ(empty, std::vector<bool>(5, true));
        for (const char* name : names) {
            EXPECT_NE(Log().find(std::string("[") + name + "]"), std::string::npos) << name;
        }
    }
    // The sample game's meshes, each in its slot with its counts.
    for (const char* name : names) {
        // Copied into the working folder after the first run, so the second application in this
        // test finds the files that the first one missed.
        std::filesystem::copy_file(std::string(QZ_DEMO_DIR) + "/" + name, m_folder / name);
    }
    // Vertex and face counts by slot. Each pair is made of quads, with 4 vertices and 2 faces
    // apiece: 248 and 124 are 62 quads, 500 and 250 are 125, 128 and 64 are 32.
    const DWORD want[5][2] = {{4, 2}, {248, 124}, {4, 2}, {500, 250}, {128, 64}};
    GraphicsApp app;
    std::vector<std::vector<DWORD>> counts;
    app.onFrame = [&](GraphicsApp& a) {
        for (int i = 0; i < 5; ++i) {
            CQZMesh* mesh = g_MeshManager.Get(*RenderSystem::g_ResourceManager.m_meshes.Get(i));
            // A mesh that didn't load adds an empty vector, so it fails the comparison under its
            // name instead of crashing on a null pointer.
            counts.push_back(mesh != nullptr ? std::vector<DWORD>{mesh->GetMesh()->GetNumVertices(),
                                                                  mesh->GetMesh()->GetNumFaces()}
                                             : std::vector<DWORD>{});
        }
        a.RequestClose();
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Must hold before the loop indexes counts[i]; it fails if the hook never ran or ran more than
    // once.
    ASSERT_EQ(counts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(counts[i], (std::vector<DWORD>{want[i][0], want[i][1]})) << names[i];
    }
    // The first run did log these names, so this also relies on the log being started anew by the
    // second run.
    EXPECT_EQ(Log().find(".mesh"), std::string::npos) << Log();
}

// The manager is released first so that the one examined was set up by this start-up. PeekInstance
// doesn't create one, which makes the null check meaningful, and the final release is the test's
// own because the fixture leaves this singleton alone.
TEST_F(MainAppGraphics, StartUpGivesEachGlyphContainer256Glyphs) {
    CQZSingleton<CQZFontTextureManager>::Release();
    GraphicsApp app;
    EXPECT_EQ(Run(app, 1), 0);
    CQZFontTextureManager* glyphs = CQZSingleton<CQZFontTextureManager>::PeekInstance();
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->GetGlyphCount(), 256u);
    // Nothing in the game asks for a glyph.
    EXPECT_EQ(glyphs->GetContainerCount(), 0u);
    CQZSingleton<CQZFontTextureManager>::Release();
}

// The real program loop on GL in a folder holding the sample game: resources of every kind
// the game makes come through a lost device and a switch to full screen.
class MainAppLostDevice : public MainAppGraphics {
protected:
    // The base SetUp has to come first, as it installs the fake that is taken away here. The
    // sample game is copied rather than used in place, so what the run writes, such as its log,
    // stays in the temp folder.
    void SetUp() override {
        MainAppGraphics::SetUp();
        qzd3d9::fake::Uninstall();
        std::filesystem::copy(QZ_DEMO_DIR, m_folder.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        // Depth buffers are not on the release list; the scene flow's title chime made the
        // sound managers.
        g_ZBufferManager.ReleaseAll();
        CQZSingleton<CSEManager>::Release();
        CQZSingleton<CBGMManager>::Release();
        CQZSingleton<CLoopSEManager>::Release();
        MainAppGraphics::TearDown();
    }
    // Makes the resources and keeps what they hold.
    void Make() {
        // The four resources cover both kinds of recovery: the two loaded from files must return
        // with the same bytes, while the target and the depth buffer only have to exist again. A
        // failed ASSERT leaves just this helper, and the hook that called it carries on.
        ASSERT_EQ(CreateTextureFromFile(&texture, "ch\\yuki.png", D3DFMT_A8R8G8B8), 1);
        ASSERT_EQ(CreateTexture(&target, D3DFMT_A8R8G8B8, 64, 64, 1), 1);
        ASSERT_EQ(CreateZBuffer(800, 600, &depth), 1);
        ASSERT_EQ(CreateSurfaceFromFile(&surface, "bg\\room.png", D3DFMT_X8R8G8B8), 1);
        textureBytes = TextureBytes();
        surfaceBytes = SurfaceBytes();
        ASSERT_FALSE(textureBytes.empty());
        ASSERT_FALSE(surfaceBytes.empty());
    }
    // Paints the target red so that a later read can tell a new texture from the old one: a target
    // that somehow survived would still be red, and one made again reads 0.
    void ClearTargetRed() {
        IDirect3DSurface9* back = nullptr;
        // GetRenderTarget adds a reference to the back buffer. It has to be bound again and then
        // released below; a reference kept here would make a strict reset refuse.
        g_pD3DDevice->GetRenderTarget(0, &back);
        ASSERT_EQ(g_TextureManager.Get(target)->SetAsRenderTarget(0), D3D_OK);
        g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        g_pD3DDevice->SetRenderTarget(0, back);
        back->Release();
        EXPECT_EQ(TargetPixel(), 0xFFFF0000u);
    }
    // Reads one pixel near the middle of the 64x64 target. 0xDEADBEEF stands for "could not be
    // read" and equals neither the red nor the 0 that the tests look for, so a failed read can't
    // pass.
    std::uint32_t TargetPixel() {
        IDirect3DTexture9* t = g_TextureManager.Get(target)->GetTexture();
        if (t == nullptr) {
            return 0xDEADBEEF;
        }
        IDirect3DSurface9* level = nullptr;
        t->GetSurfaceLevel(0, &level);
        qztest::Pixels p = qztest::ReadTarget(g_pD3DDevice, level);
        // The level surface carries its own reference, which would keep the target alive across
        // the reset if it weren't dropped here.
        level->Release();
        return p.argb.empty() ? 0xDEADBEEF : p.At(31, 31);
    }
    // Copies the raw rows of the top level, padding included, which is enough for comparing before
    // with after. An empty string means the lock failed; Make rejects that, so two failed reads
    // can't count as equal.
    std::string TextureBytes() {
        IDirect3DTexture9* t = g_TextureManager.Get(texture)->GetTexture();
        D3DLOCKED_RECT locked{};
        if (t == nullptr || FAILED(t->LockRect(0, &locked, nullptr, 0))) {
            return {};
        }
        // Reads 512 rows, the height of the picture Make loads. A shorter picture would make this
        // run past the locked memory.
        std::string bytes(static_cast<const char*>(locked.pBits),
                          static_cast<size_t>(locked.Pitch) * 512);
        t->UnlockRect(0);
        return bytes;
    }
    std::string SurfaceBytes() {
        int pitch = 0;
        CQZSurface* s = g_SurfaceManager.Get(surface);
        void* bits = s->Lock(&pitch);
        if (bits == nullptr) {
            return {};
        }
        // The surface is taken to be 600 rows high, so another picture in Make needs another
        // number here.
        std::string bytes(static_cast<const char*>(bits), static_cast<size_t>(pitch) * 600);
        s->Unlock();
        return bytes;
    }
    // States the two kinds of recovery: the red is gone from the target because it was made again
    // in the default pool, whereas the file-based texture and surface hold the bytes noted by
    // Make.
    void ExpectCameBack(const char* after) {
        EXPECT_EQ(TargetPixel(), 0u) << after;
        EXPECT_EQ(g_TextureManager.Get(target)->GetDesc().Pool, D3DPOOL_DEFAULT) << after;
        EXPECT_NE(g_ZBufferManager.Get(depth)->GetSurface(), nullptr) << after;
        EXPECT_EQ(TextureBytes(), textureBytes) << after;
        EXPECT_EQ(SurfaceBytes(), surfaceBytes) << after;
    }

    // Handles are kept instead of pointers, because the Direct3D objects behind them are replaced
    // on a reset. Each check therefore asks the manager again.
    Handle<_tagQZTexture> texture, target;
    Handle<_tagQZZBuffer> depth;
    Handle<_tagQZSurface> surface;
    std::string textureBytes, surfaceBytes;
};

TEST_F(MainAppLostDevice, ALostDeviceGivesBackEveryResourceTheWayItWasMade) {
    GraphicsApp app;
    int lostAt = 0;
    bool checked = false;
    app.onFrame = [&](GraphicsApp& a) {
        if (a.frames == 1) {
            Make();
            ClearTargetRed();
            // With a strict reset, one default-pool resource left alive makes the reset fail, so
            // coming back at all proves that each of them was let go.
            qzd3d9::Switches().strictReset = true;
            // The hook runs after frame 1 has been presented, so this failure meets the Present of
            // a later frame. The cooperative-level answer below then says that the device may be
            // reset.
            qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
            qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICENOTRESET};
        } else if (lostAt == 0 && g_DeviceState != kDeviceReady) {
            lostAt = a.frames;
        } else if (lostAt != 0 && !checked && g_DeviceState == kDeviceReady) {
            checked = true;
            ExpectCameBack("the reset");
        }
        // The frame limit ends a run whose device never recovers; `checked` is then still false
        // and the test fails.
        if (checked || a.frames > 30) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_NE(lostAt, 0);
    EXPECT_TRUE(checked);
    EXPECT_GT(app.frames, lostAt);
    EXPECT_EQ(Log().find("Shader ["), std::string::npos) << Log();
}

// A render target left bound on a stage, through the binding cache and beyond it, is unbound
// by the loss: otherwise the device would keep it alive and every strict reset would fail.
TEST_F(MainAppLostDevice, ATargetLeftBoundOnAStageDoesNotStopTheReset) {
    GraphicsApp app;
    bool lost = false;
    bool back = false;
    app.onFrame = [&](GraphicsApp& a) {
        if (a.frames == 1) {
            Make();
            ClearTargetRed();
            RenderSystem::CRenderElementManager* elements =
                RenderSystem::CRenderElementManager::GetInstancePtr();
            ASSERT_NE(elements, nullptr);
            // Stage 2 is bound through the element manager's cache. The next line binds stage 5
            // straight on the device, where the cache has no record of it, so clearing only the
            // cached stages would not be enough.
            elements->SetTexture(2, target);
            g_pD3DDevice->SetTexture(5, g_TextureManager.Get(target)->GetTexture());
            qzd3d9::Switches().strictReset = true;
            qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
            qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICENOTRESET};
        } else if (!lost && g_DeviceState != kDeviceReady) {
            lost = true;
        } else if (lost && g_DeviceState == kDeviceReady) {
            back = true;
        }
        if (back || a.frames > 30) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_TRUE(lost);
    EXPECT_TRUE(back) << Log();
}

// Takes the same path as a lost device but starts from a request for the other mode. No failure is
// armed, so the reset comes from the switch itself, and g_Windowed turning 0 marks its end.
TEST_F(MainAppLostDevice, AFullScreenSwitchGivesBackEveryResourceTheWayItWasMade) {
    GraphicsApp app;
    bool checked = false;
    app.onFrame = [&](GraphicsApp& a) {
        if (a.frames == 1) {
            Make();
            ClearTargetRed();
            qzd3d9::Switches().strictReset = true;
            CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(1);
        } else if (!checked && g_Windowed == 0) {
            checked = true;
            ExpectCameBack("the switch to full screen");
        }
        if (checked || a.frames > 30) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_TRUE(checked);
}

// The render system on the real program loop on GL, with the sample game's meshes, shaders and
// pictures: a test render process draws every kind of drawer through real render objects in
// one table, and the back buffer is probed after the frame, then again after a lost device.
class TestRenderProcess : public RenderSystem::IRenderProcess {
public:
    using Probe = std::function<void()>;
    // Takes its own copy of the handles, so the scene must be complete before the process is made;
    // objects added to the fixture's list later would not be drawn.
    explicit TestRenderProcess(std::vector<RenderSystem::RenderObjectHandle> objects)
        : m_objects(std::move(objects)) {}
    // Leaves a single table, number 0, which Update fills and Render sorts. The tables made by
    // start-up are deleted first, so nothing but the test's objects is drawn.
    void Initialize() override {
        auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        manager->DeleteAllTables();
        manager->AddTable(32);
        CBaseAppRenderProcess::RegisterStatePresets();
    }
    // Submits the objects each frame, as drawers do during the scene update.
    void Update() override {
        auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        for (RenderSystem::RenderObjectHandle h : m_objects) {
            manager->AddObject(0, h);
        }
    }
    void Render() override {
        qztest::SetScreenCamera(g_pD3DDevice);
        // The common state under all the objects, ended by kStateListEnd. The alpha test passes
        // values above 0, so a picture's fully clear texels are dropped and what lies behind a
        // sprite shows through.
        static const QZStateListEntry kBase[] = {{D3DRS_LIGHTING, FALSE},
                                                 {D3DRS_ALPHABLENDENABLE, TRUE},
                                                 {D3DRS_ALPHATESTENABLE, TRUE},
                                                 {D3DRS_ALPHAREF, 0},
                                                 {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                                                 {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                                 {kStateListEnd, 0}};
        // Clamped so that sampling at the edge of a whole picture doesn't wrap round and bring in
        // the colour of the opposite side.
        static const QZStateListEntry kClamp[] = {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                  {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
                                                  {kStateListEnd, 0}};
        ApplyRenderStateList(kBase);
        // All four stages get the same starting point, since the alpha-fade sprite uses stage 1 as
        // well as stage 0.
        for (DWORD stage = 0; stage < 4; ++stage) {
            ApplyTextureStageStateList(stage, CBaseAppRenderProcess::kTextureStagePresets[0]);
            ApplySamplerStateList(stage, kClamp);
        }
        auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        // Sorting has to precede the draw: the objects go from far to near, from the background at
        // z 290 to the sprites at z 5, and blending needs what lies behind to be there already.
        manager->SortTable(0);
        manager->DrawDescending();
        ++drawn;
        // Runs after the last draw but still inside Render, while the finished picture is in the
        // back buffer and before the frame is presented.
        if (probe) {
            probe();
        }
    }

    int drawn = 0;
    Probe probe;

private:
    std::vector<RenderSystem::RenderObjectHandle> m_objects;
};

class MainAppRendering : public MainAppLostDevice {
protected:
    // The state presets are cleared before the base TearDown, so the next test registers them from
    // an empty manager.
    void TearDown() override {
        RenderSystem::g_RenderStateManager.ClearAll();
        MainAppLostDevice::TearDown();
    }
    // Makes an object with no culling and the default presets and notes its handle for the render
    // process. The position is rounded down to a whole pixel and moved by half a pixel, because
    // Direct3D 9 puts pixel centres on whole coordinates: x = 20 becomes 19.5, and texels then
    // fall exactly on pixels.
    RenderSystem::CBaseRenderObject* NewObject(float x, float y, float z) {
        RenderSystem::RenderObjectHandle handle;
        RenderSystem::CBaseRenderObject* object = RenderSystem::CreateRenderObject(&handle);
        object->SetPosition(std::floor(x) - 0.5f, std::floor(y) - 0.5f, z);
        object->SetCullMode(D3DCULL_NONE);
        object->PushPreset(1);
        object->SetBlendPreset(0);
        objects.push_back(handle);
        return object;
    }
    static void Point(RenderSystem::CSpriteTextureInfoNode* stage, Handle<_tagQZTexture> texture) {
        stage->SetEnabled(1);
        stage->SetTexture(texture);
        stage->PushStagePreset(0);
        stage->PushSamplerPreset(0);
    }
    // A shader binding with the table's vertex shader and a new parameter block whose matrix
    // register is 0 and c4 (1, 0, 0, 0).
    CVSParamInfo* Shade(RenderSystem::CBaseRenderObject* object, int vertexShader,
                        RenderSystem::CASMShader** binding = nullptr) {
        VSParamHandle params;
        CVSParamInfo* block = CreateVSParamInfo(&params);
        // The matrix fills c0 to c3, four registers from 0 on, so the first free one is c4, and a
        // count of 5 covers c0 to c4.
        block->worldViewProjectionRegister = 0;
        block->registers[4] = D3DXVECTOR4(1, 0, 0, 0);
        block->count = 5;
        auto* shader = new RenderSystem::CASMShader();
        shader->SetVertexShader(*RenderSystem::g_ResourceManager.m_vertexShaders.Get(vertexShader));
        shader->SetVSParams(params);
        object->SetShader(shader);
        if (binding != nullptr) {
            *binding = shader;
        }
        return block;
    }
    // The count follows the highest register set and never shrinks: after c7 it is 8, and setting
    // c5 afterwards leaves it at 8. A register passed over on the way is still counted, so callers
    // fill the range without gaps.
    static void Set(CVSParamInfo* block, int reg, D3DXVECTOR4 value) {
        block->registers[reg] = value;
        block->count = std::max(block->count, reg + 1);
    }
    // Takes the mesh from the table by slot. The model is returned so that a caller can narrow it
    // to the quads it needs; without that the mesh's default range is used.
    RenderSystem::CRenderMesh* Mesh(RenderSystem::CBaseRenderObject* object, int mesh) {
        auto* model =
            new RenderSystem::CRenderMesh(*RenderSystem::g_ResourceManager.m_meshes.Get(mesh));
        object->SetModel(model);
        return model;
    }
    // The frame's drawers, made after start-up loaded the tables.
    void MakeScene() {
        ASSERT_EQ(CreateTextureFromFile(&yuki, "ch\\yuki.png", D3DFMT_A8R8G8B8), 1);
        ASSERT_EQ(CreateTextureFromFile(&haru, "ch\\haru.png", D3DFMT_A8R8G8B8), 1);
        ASSERT_EQ(CreateTextureFromFile(&room, "bg\\room.png", D3DFMT_A8R8G8B8), 1);
        // Read from the loaded texture, so the pixel rectangles below stay right whatever size the
        // texture got.
        const float roomW = float(g_TextureManager.Get(room)->GetDesc().Width);
        const float roomH = float(g_TextureManager.Get(room)->GetDesc().Height);
        // Turns a rectangle in picture pixels into texture coordinates by dividing by the
        // texture's size.
        auto roomUV = [&](float l, float t, float r, float b) {
            return D3DXVECTOR4(l / roomW, t / roomH, r / roomW, b / roomH);
        };
        // The background: mesh 2 over the screen in one colour, farthest of all.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(0, 0, 290);
            Mesh(o, 2);
            // Replaces the c4 that Shade filled in, as this shader takes its flat colour from
            // there. The same colour is 0x336699 in the probes.
            Set(Shade(o, 2), 4, D3DXVECTOR4(0.2f, 0.4f, 0.6f, 1.0f));
        }
        // Three overlapping sprites, tinted apart; the nearest is drawn last.
        const float xs[3] = {20, 120, 220};
        // Sprite 0 is the farthest and sprite 2 the nearest. They are 256 pixels wide and only 100
        // apart, so each covers part of the one before, and a wrong order would change the probed
        // colours.
        const float zs[3] = {100, 50, 10};
        const D3DXVECTOR4 tints[3] = {{1, 1, 1, 1}, {0.5f, 1, 1, 1}, {1, 1, 0.5f, 1}};
        for (int i = 0; i < 3; ++i) {
            RenderSystem::CBaseRenderObject* o = NewObject(xs[i], 40, zs[i]);
            Point(o->GetStage(0), yuki);
            Mesh(o, 0);
            CVSParamInfo* block = Shade(o, 0);
            // c5 is the rectangle in pixels, c6 its texture coordinates and c7 the tint. The
            // rectangle is 256x512 with the whole picture on it, so one texel covers one pixel.
            Set(block, 5, D3DXVECTOR4(0, 0, 256, 512));
            Set(block, 6, D3DXVECTOR4(0, 0, 1, 1));
            Set(block, 7, tints[i]);
        }
        // Two parts of the room in one draw: the window, and the rug 40 pixels below it.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(600, 20, 20);
            Point(o->GetStage(0), room);
            // Two quads are needed, hence 8 vertices and 4 triangles of the mesh.
            Mesh(o, 1)->SetRange(0, 0, 8, 0, 4);
            CVSParamInfo* block = Shade(o, 1);
            for (int k = 0; k < 2; ++k) {
                // Each part takes four registers, starting at 5 + 4k: part 0 uses c5 to c8 and
                // part 1 uses c9 to c12.
                Set(block, 5 + 4 * k, D3DXVECTOR4(0, 0, 64, 32));
                Set(block, 6 + 4 * k, k == 0 ? roomUV(560, 120, 624, 152)
                                             : roomUV(360, 490, 424, 522));
                Set(block, 7 + 4 * k, D3DXVECTOR4(1, 1, 1, 1));
                // The offset moves part 1 down by 40. The parts are 32 high, so 8 rows of
                // background remain between them.
                Set(block, 8 + 4 * k, D3DXVECTOR4(0, 40.0f * k, 0, 0));
            }
        }
        // Three glyph quads taken from the door, 20 pixels apart.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(600, 120, 20);
            Point(o->GetStage(0), room);
            // Three quads: 12 vertices and 6 triangles.
            Mesh(o, 3)->SetRange(0, 0, 12, 0, 6);
            CVSParamInfo* block = Shade(o, 3);
            Set(block, 5, D3DXVECTOR4(1, 1, 1, 1));
            for (int k = 0; k < 3; ++k) {
                // After the shared colour in c5 each glyph has two registers from 6 + 2k, so the
                // last one uses c10 and c11. Glyphs are 16 wide at steps of 20: glyph 0 covers
                // columns 600 to 615, and the probe at 618 falls in the gap.
                Set(block, 6 + 2 * k, D3DXVECTOR4(20.0f * k, 0, 20.0f * k + 16, 16));
                Set(block, 7 + 2 * k, roomUV(150, 250, 166, 266));
            }
        }
        // One billboard of the window: identity rows, a 48-pixel square.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(600, 200, 20);
            Point(o->GetStage(0), room);
            Mesh(o, 4)->SetRange(0, 0, 4, 0, 2);
            CVSParamInfo* block = Shade(o, 4);
            // c5 to c7 are the rows of a unit matrix, so the square stays upright and unscaled and
            // its probe point is easy to work out.
            Set(block, 5, D3DXVECTOR4(1, 0, 0, 0));
            Set(block, 6, D3DXVECTOR4(0, 1, 0, 0));
            Set(block, 7, D3DXVECTOR4(0, 0, 1, 0));
            Set(block, 8, D3DXVECTOR4(1, 1, 1, 1));
            Set(block, 9, roomUV(560, 120, 608, 168));
            Set(block, 10, D3DXVECTOR4(0, 0, 48, 48));
        }
        // An alpha-fade sprite: part of the first speaker's coat at half alpha, masked by the
        // second speaker's opaque coat.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(720, 400, 5);
            Point(o->GetStage(0), yuki);
            Point(o->GetStage(1), haru);
            Mesh(o, 0);
            // The binding is needed here because the pixel shader and its parameters are added to
            // the same object that Shade made.
            RenderSystem::CASMShader* binding = nullptr;
            CVSParamInfo* block = Shade(o, 0, &binding);
            Set(block, 5, D3DXVECTOR4(0, 0, 64, 64));
            // Texels 70 to 134 across and 220 to 284 down, divided by the picture's 256x512. That
            // is 64x64 texels on a 64x64 rectangle, again one to one.
            Set(block, 6, D3DXVECTOR4(70 / 256.0f, 220 / 512.0f, 134 / 256.0f, 284 / 512.0f));
            Set(block, 7, D3DXVECTOR4(1, 1, 1, 1));
            PSParamHandle ps;
            // The fourth component halves the alpha, which leaves an even mix of coat and
            // background at the probe.
            const D3DXVECTOR4 fade(1, 1, 1, 0.5f);
            CreatePSParamInfo(&ps)->Set(0, &fade, 1);
            binding->SetPixelShader(*RenderSystem::g_ResourceManager.m_pixelShaders.Get(0));
            binding->SetPSParams(ps);
        }
        // A polygon from memory, fixed function, in its vertices' colour.
        {
            RenderSystem::CBaseRenderObject* o = NewObject(20, 560, 5);
            auto* model = new RenderSystem::CRenderMemoryMesh();
            // The format flags must describe PolygonVertex exactly: three floats of position, then
            // the colour. No shader is set on this object, so the fixed-function pipeline draws
            // it.
            model->SetData(kPolygon, D3DFVF_XYZ | D3DFVF_DIFFUSE, 4, kQuadIndices, 2,
                           D3DPT_TRIANGLELIST);
            o->SetModel(model);
        }
    }
    struct PolygonVertex {
        float x, y, z;
        DWORD colour;
    };
    static constexpr PolygonVertex kPolygon[4] = {{0, 0, 0, 0xFFFF8000u},
                                                  {100, 0, 0, 0xFFFF8000u},
                                                  {0, 30, 0, 0xFFFF8000u},
                                                  {100, 30, 0, 0xFFFF8000u}};
    // Two triangles sharing the edge between vertices 1 and 2 make up the 100x30 rectangle.
    static constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

    // Each probe: where, what, and what it shows.
    struct Probe {
        unsigned x, y;
        std::uint32_t rgb;
        const char* what;
    };
    static std::vector<Probe> Probes() {
        // The background's 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, which is 0x33, 0x66 and
        // 0x99.
        const std::uint32_t background = 0x336699;
        // The expected colours follow from the tints. The coat is 3C5A96; sprite 1 halves its red
        // to 1E and sprite 2 its blue to 4B. The alpha fade averages coat and background: red (60
        // + 51) / 2 is about 55, or 0x37, green (90 + 102) / 2 is 96, or 0x60, and blue (150 +
        // 153) / 2 is about 151, or 0x97.
        return {
            {450, 20, background, "background above the sprites"},
            {780, 590, background, "background in the corner"},
            // Sprite 0's face where sprite 1 is transparent; the coats tinted apart.
            {148, 140, 0xD8B8A0, "sprite 0's face under sprite 1's clear surround"},
            {100, 400, 0x3C5A96, "sprite 0's coat alone"},
            {200, 400, 0x1E5A96, "sprite 1's coat over sprite 0"},
            {300, 400, 0x3C5A4B, "sprite 2's coat, the nearest, over sprite 1"},
            // Texel for texel at the edges (texel = pixel - (20, 40)): the face starts at
            // column 98, the head at row 40.
            {117, 140, 0x2A2E3C, "sprite 0's head left of its face"},
            {118, 140, 0xD8B8A0, "sprite 0's face at its first column"},
            {128, 79, background, "above sprite 0's head"},
            {128, 80, 0x2A2E3C, "sprite 0's head at its first row"},
            {20, 39, background, "just above sprite 0"},
            {590, 36, background, "left of the batch"},
            {632, 36, 0x9CC4D8, "batch part 0: the window"},
            {632, 76, 0xA03C3C, "batch part 1: the rug"},
            {608, 128, 0x5A3A2A, "glyph 0"},
            {628, 128, 0x5A3A2A, "glyph 1"},
            {648, 128, 0x5A3A2A, "glyph 2"},
            {618, 128, background, "between glyphs 0 and 1"},
            {624, 224, 0x9CC4D8, "the billboard"},
            {752, 432, 0x376097, "the alpha fade over the background"},
            {70, 575, 0xFF8000, "the polygon from memory"},
            {125, 575, background, "right of the polygon"},
        };
    }
    // Compares the colour without its alpha byte and allows the small difference that Near
    // permits. The width check comes first because the points are fixed for an 800-pixel back
    // buffer.
    void ExpectProbes(const char* when) {
        qztest::Pixels frame = qztest::ReadBackBuffer(g_pD3DDevice);
        ASSERT_EQ(frame.width, 800u) << when;
        for (const Probe& p : Probes()) {
            std::uint32_t got = frame.At(p.x, p.y) & 0xFFFFFF;
            EXPECT_TRUE(qztest::Near(got, p.rgb))
                << when << ", " << p.what << " at " << p.x << "," << p.y << ": "
                << qztest::Hex(got) << ", want " << qztest::Hex(p.rgb);
        }
    }

    // Filled by NewObject and copied into the render process, in the order of creation; the
    // drawing order comes from z.
    std::vector<RenderSystem::RenderObjectHandle> objects;
    Handle<_tagQZTexture> yuki, haru, room;
};

TEST_F(MainAppRendering, EveryDrawerDrawsThroughRenderObjectsAndComesBackAfterALoss) {
    GraphicsApp app;
    TestRenderProcess* process = nullptr;
    int probed = 0;
    int lostAt = 0;
    app.onFrame = [&](GraphicsApp& a) {
        if (a.frames == 1) {
            // The scene needs the mesh and shader tables that start-up loads, so it is made in the
            // hook of frame 1 and not before the run.
            MakeScene();
            process = new TestRenderProcess(objects);
            process->Initialize();
            process->probe = [&] {
                // The loss is armed from inside Render, so it hits the Present of the very frame
                // that was just probed. `probed` keeps later draws from arming it a second time.
                if (probed == 0) {
                    ExpectProbes("the first frame");
                    ++probed;
                    qzd3d9::Switches().strictReset = true;
                    qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
                    qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICENOTRESET};
                } else if (lostAt != 0 && probed == 1) {
                    ExpectProbes("the frame after the reset");
                    ++probed;
                }
            };
            CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()->SetRenderProcess(process);
        } else if (probed == 1 && lostAt == 0 && g_DeviceState != kDeviceReady) {
            lostAt = a.frames;
        }
        if (probed == 2 || a.frames > 30) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Two rounds of probes, one on each side of the loss. Without this a run ended by the frame
    // limit would pass unnoticed.
    EXPECT_EQ(probed, 2);
    EXPECT_NE(lostAt, 0);
    EXPECT_EQ(Log().find(".mesh"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("not drawn"), std::string::npos) << Log();
}

// The screen adjuster on the real program loop on GL: the pattern render process draws the
// virtual screen into whatever the frame's target is, and the back buffer is read back after
// the frame was presented.
class MainAppScreen : public MainAppGraphics {
protected:
    void SetUp() override {
        MainAppGraphics::SetUp();
        qzd3d9::fake::Uninstall();
    }
    static CAppCommonInfo* Common() { return CQZSingleton<CAppCommonInfo>::GetInstance(); }
    // Runs the game windowed or in full screen at that size; `shoot` runs after each frame the
    // pattern was drawn in that mode, and ends the run when it answers true.
    void Run(bool fullScreen, UINT width, UINT height,
             const std::function<bool(GraphicsApp&)>& shoot) {
        // Each run starts as the program does, windowed.
        if (m_runs++ > 0) {
            // Repeats what the test framework does between tests, so that several runs can share
            // one test. It happens before the next run and not after this one, which leaves the
            // adjuster and the log available to the test once Run returns.
            TearDown();
            SetUp();
        }
        // Set before the application is made, as start-up builds its full-screen parameters from
        // these values.
        g_AppSetting.fullWidth = static_cast<int>(width);
        g_AppSetting.fullHeight = static_cast<int>(height);
        GraphicsApp app;
        qztest::PatternRenderProcess* process = nullptr;
        bool done = false;
        // The draws counted once the mode is in place: a loaded machine may skip the drawing
        // of the first frames after the switch, and only a frame drawn in the mode shows it.
        int drawnBefore = -1;
        app.onFrame = [&](GraphicsApp& a) {
            if (a.frames == 1) {
                process = new qztest::PatternRenderProcess();
                // The process is initialized before the manager gets it, so it is ready for the
                // first frame that draws it.
                process->Initialize();
                CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()->SetRenderProcess(
                    process);
                if (fullScreen) {
                    Common()->SetScreenMode(1);
                }
            } else if (!done && g_Windowed == (fullScreen ? 0 : 1)) {
                // The first frame seen in the wanted mode only notes the draw count. `shoot` waits
                // until the count has grown, and from then on it runs in each frame until it
                // answers true, even in one that draws nothing because the device is lost.
                if (drawnBefore < 0) {
                    drawnBefore = process->drawn;
                } else if (process->drawn > drawnBefore) {
                    done = shoot(a);
                }
            }
            // Gives up after 40 frames; `done` is then false and the check below fails.
            if (done || a.frames > 40) {
                a.RequestClose();
            }
        };
        EXPECT_EQ(RunMainApp(app), 0);
        EXPECT_TRUE(done);
    }
    // The back buffer of the first frame drawn in that mode.
    qztest::Pixels Shot(bool fullScreen, UINT width, UINT height) {
        // Filled by the hook during the run, as the device is gone once the run is over. If no
        // frame was drawn in the mode, it is returned empty.
        qztest::Pixels shot;
        Run(fullScreen, width, height, [&](GraphicsApp&) {
            shot = qztest::ReadBackBuffer(g_pD3DDevice);
            return true;
        });
        return shot;
    }
    struct Probe {
        unsigned x, y;
        std::uint32_t rgb;
        const char* what;
    };
    static void ExpectProbes(const qztest::Pixels& frame, const std::vector<Probe>& probes,
                             const std::string& when, int tolerance = 3) {
        for (const Probe& p : probes) {
            // Checked before At is called, so a back buffer smaller than expected gives a readable
            // failure instead of a read outside the picture.
            ASSERT_LT(p.x, frame.width) << when << ", " << p.what;
            ASSERT_LT(p.y, frame.height) << when << ", " << p.what;
            const std::uint32_t got = frame.At(p.x, p.y) & 0xFFFFFF;
            EXPECT_TRUE(qztest::Near(got, p.rgb, tolerance))
                << when << ", " << p.what << " at " << p.x << "," << p.y << ": "
                << qztest::Hex(got) << ", want " << qztest::Hex(p.rgb);
        }
    }
    // The pattern's parts drawn 1:1.
    static std::vector<Probe> UnscaledProbes();

    // Counts the runs of one test. The framework has already called SetUp for the first, so only
    // later runs set the fixture up again.
    int m_runs = 0;
};

// Where the pattern's parts land on the back buffer, 1:1.
std::vector<MainAppScreen::Probe> MainAppScreen::UnscaledProbes() {
    using qztest::kPatternBlend, qztest::kPatternGrey, qztest::kPatternRed, qztest::kPatternWhite;
    // The points come in pairs on both sides of each edge of the red block, which covers 100 to
    // 199 in both directions. A shift of one pixel, or a blurred edge, fails at least one of them.
    return {{50, 50, kPatternGrey, "grey"},
            {150, 150, kPatternRed, "red"},
            {99, 150, kPatternGrey, "left of red"},
            {100, 150, kPatternRed, "red's first column"},
            {199, 150, kPatternRed, "red's last column"},
            {200, 150, kPatternGrey, "right of red"},
            {150, 99, kPatternGrey, "above red"},
            {150, 100, kPatternRed, "red's first row"},
            {150, 199, kPatternRed, "red's last row"},
            {150, 200, kPatternGrey, "below red"},
            {550, 150, kPatternBlend, "the translucent block"},
            {795, 595, kPatternWhite, "the depth-tested corner"},
            {791, 595, kPatternGrey, "left of the corner"}};
}

TEST_F(MainAppScreen, WindowedAndFullScreenAt800x600DrawTheVirtualScreenOneToOne) {
    struct Case {
        const char* name;
        bool fullScreen;
        UINT width, height;
        bool needsScaling;
    } cases[] = {
        // A full-screen size that would scale does not matter in a window.
        {"windowed", false, 1280, 720, true},
        {"full screen at 800x600", true, 800, 600, false},
    };
    for (const Case& c : cases) {
        qztest::Pixels frame;
        // The adjuster's stack is examined inside the hook, while the run is alive; the picture is
        // checked afterwards.
        Run(c.fullScreen, c.width, c.height, [&](GraphicsApp&) {
            frame = qztest::ReadBackBuffer(g_pD3DDevice);
            // Nothing was redirected, so nothing is left to blit.
            EXPECT_EQ(CQZSingleton<QZResolutionAdjuster>::GetInstance()->GetStack().GetSize(), 0u)
                << c.name;
            return true;
        });
        ASSERT_EQ(frame.width, 800u) << c.name;
        ASSERT_EQ(frame.height, 600u) << c.name;
        ExpectProbes(frame, UnscaledProbes(), c.name, 2);
        // The answer depends on the configured full-screen size and not on the current mode: it is
        // true for 1280x720 even though the window drew 1:1.
        EXPECT_EQ(CQZSingleton<QZResolutionAdjuster>::GetInstance()->NeedsScaling(),
                  c.needsScaling)
            << c.name;
    }
}

TEST_F(MainAppScreen, FullScreenScalesTheVirtualScreenByOneFactorAndCentresIt) {
    using qztest::kPatternGrey, qztest::kPatternRed, qztest::kPatternWhite;
    const std::uint32_t black = 0x000000;
    // The translucent block as a window shows it: the full screen must not darken it.
    const qztest::Pixels windowed = Shot(false, 800, 600);
    ASSERT_EQ(windowed.width, 800u);
    const std::uint32_t blend = windowed.At(550, 150) & 0xFFFFFF;
    EXPECT_TRUE(qztest::Near(blend, qztest::kPatternBlend, 3)) << qztest::Hex(blend);
    // The factor is the height divided by 600, and the picture is centred across. At 1280x720 it
    // is 1.2: the picture is 960 wide with bars of 160, so the virtual point (150, 150) lands on
    // (160 + 180, 180) = (340, 180). At 640x480 it is 0.8 and 800 becomes 640, which leaves no
    // bars. At 640x600 it is 1, and (640 - 800) / 2 gives -80.
    struct Case {
        UINT width, height;
        std::vector<Probe> probes;
    } cases[] = {
        {1280,
         720,
         {{0, 360, black, "the left bar's first column"},
          {159, 360, black, "the left bar's last column"},
          {159, 700, black, "the left bar low down"},
          {1120, 360, black, "the right bar's first column"},
          {1279, 719, black, "the right bar's corner"},
          {160, 360, kPatternGrey, "the picture's first column"},
          {640, 0, kPatternGrey, "the picture's first row"},
          {640, 719, kPatternGrey, "the picture's last row"},
          {1119, 360, kPatternGrey, "the picture's last column"},
          {162, 360, kPatternGrey, "grey"},
          {340, 180, kPatternRed, "red"},
          {820, 180, blend, "the translucent block as in a window"},
          {1115, 715, kPatternWhite, "the depth-tested corner"}}},
        {640,
         480,
         {{0, 240, kPatternGrey, "no bar at the left"},
          {639, 240, kPatternGrey, "no bar at the right"},
          {120, 120, kPatternRed, "red"},
          {440, 120, blend, "the translucent block"},
          {636, 476, kPatternWhite, "the depth-tested corner, beyond the back buffer's depth"}}},
        // Scale 1, offset -80: the picture overhangs both sides by 80 columns.
        {640,
         600,
         {{0, 300, kPatternGrey, "virtual column 80 on column 0"},
          {19, 150, kPatternGrey, "virtual column 99"},
          {20, 150, kPatternRed, "virtual column 100, red's first"},
          {119, 150, kPatternRed, "virtual column 199, red's last"},
          {120, 150, kPatternGrey, "virtual column 200"},
          {70, 99, kPatternGrey, "virtual row 99"},
          {70, 100, kPatternRed, "virtual row 100, red's first"},
          {70, 199, kPatternRed, "virtual row 199, red's last"},
          {70, 200, kPatternGrey, "virtual row 200"},
          {300, 0, kPatternGrey, "virtual row 0 on the first row"},
          {300, 599, kPatternGrey, "virtual row 599 on the last row"},
          {470, 150, blend, "the translucent block"},
          {639, 300, kPatternGrey, "virtual column 719 on the last column"}}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        // Each shot is a complete run from a fresh start-up, so one size can't influence the next.
        const qztest::Pixels frame = Shot(true, c.width, c.height);
        ASSERT_EQ(frame.width, c.width) << name;
        ASSERT_EQ(frame.height, c.height) << name;
        ExpectProbes(frame, c.probes, name);
        // Opaque, as presented.
        EXPECT_EQ(frame.At(c.width / 2, c.height / 2) >> 24, 0xFFu) << name;
    }
    EXPECT_EQ(Log().find("Screen adjuster"), std::string::npos) << Log();
}

TEST_F(MainAppScreen, AfterALostDeviceTheScaledPictureIsBack) {
    const std::vector<Probe> probes = {{0, 360, 0x000000, "the left bar"},
                                       {1279, 360, 0x000000, "the right bar"},
                                       {340, 180, qztest::kPatternRed, "red"},
                                       {162, 360, qztest::kPatternGrey, "grey"},
                                       {820, 180, qztest::kPatternBlend, "the translucent block"}};
    int shots = 0;
    bool lost = false;
    Run(true, 1280, 720, [&](GraphicsApp&) {
        // The first call proves that the scaled picture was right to begin with, then arms the
        // loss. This frame has already been presented, so the failure meets a later one.
        if (shots == 0) {
            ExpectProbes(qztest::ReadBackBuffer(g_pD3DDevice), probes, "before the loss");
            ++shots;
            // Reset refuses while anything of the default pool lives, the virtual screen
            // included.
            qzd3d9::Switches().strictReset = true;
            qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
            qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICENOTRESET};
            return false;
        }
        // Reached because Run keeps calling while the device is lost. Reading the back buffer has
        // to wait until it is ready.
        if (g_DeviceState != kDeviceReady) {
            lost = true;
            return false;
        }
        // Covers a frame that comes after the loss was armed but before it has happened; the
        // device still looks ready then, and taking the shot would prove nothing.
        if (!lost) {
            return false;
        }
        ExpectProbes(qztest::ReadBackBuffer(g_pD3DDevice), probes, "after the reset");
        ++shots;
        return true;
    });
    EXPECT_TRUE(lost);
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(Log().find("Reset refused"), std::string::npos) << Log();
}

TEST_F(MainAppScreen, FullScreenCursorPointsMapBackThroughTheWindowAndTheAdjuster) {
    // Installed before the run, so that start-up makes its input devices on the fake. It is
    // removed after the run because the fixture doesn't do so.
    qzdinput::fake::Install();
    // Back-buffer points, and where the game must see them.
    struct Case {
        float x, y;
        const char* what;
    } cases[] = {{640, 360, "the back buffer's centre"}, {80, 360, "in the left bar"}};
    std::vector<std::pair<int, int>> seen;
    std::size_t next = 0;
    Run(true, 1280, 720, [&](GraphicsApp&) {
        // Reading trails setting by one frame. The first call places point 0, the second reads it
        // and places point 1, and the third reads that and ends the run.
        if (next > 0) {
            CAppCommonInfo* common = Common();
            seen.emplace_back(common->GetMouseX(), common->GetMouseY());
        }
        if (next == std::size(cases)) {
            return true;
        }
        // The window shows the back buffer scaled to the desktop with bars of its own: the
        // window point that lands on the back-buffer point.
        const qzplatform::PresentTransform t = qzplatform::GetPresentTransform(g_hInputWindow);
        // `next` moves on here, so in the following call it tells how many points have been
        // placed.
        const Case& c = cases[next++];
        // Queued for the next poll, so the coming frame picks it up. The back-buffer point is
        // turned into a window point by scale and offset, and the game has to undo exactly that.
        qzdinput::fake::Pointer(qzdinput::fake::CurrentPoll() + 1,
                                static_cast<int>(std::lround(c.x * t.scale + t.offsetX)),
                                static_cast<int>(std::lround(c.y * t.scale + t.offsetY)));
        return false;
    });
    qzdinput::fake::Uninstall();
    ASSERT_EQ(seen.size(), 2u);
    // The adjuster's bar of 160 and its factor 1.2 are taken out again: (640 - 160) / 1.2 = 400
    // and 360 / 1.2 = 300.
    EXPECT_EQ(seen[0], std::make_pair(400, 300)) << cases[0].what;
    // A point in the left bar gives (80 - 160) / 1.2, about -67. It must stay negative and not be
    // pulled to column 0, or the game would take it for a point on the picture.
    EXPECT_LT(seen[1].first, 0) << cases[1].what;
    EXPECT_EQ(seen[1].second, 300) << cases[1].what;
}

} // namespace
