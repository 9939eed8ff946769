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
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/ResourceManager.h"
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
#include "platform/win32/MessageBox.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/FakeClock.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using Calls = std::vector<std::string>;

class GraphicsApp : public CMainApp {
public:
    std::function<void(GraphicsApp&)> onFrame;
    int initResult = -1;
    int frames = 0;
    int InitDirectX() override {
        initResult = CMainApp::InitDirectX();
        return initResult;
    }
    void Frame() override {
        ++frames;
        if (qztest::FrameCapReached(*this, frames)) {
            return;
        }
        CMainApp::Frame();
        if (onFrame) {
            onFrame(*this);
        }
    }
};

class MainAppGraphics : public testing::Test {
protected:
    void SetUp() override {
        g_CallbackManager.ClearAll();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        g_AppSetting.ResetToDefaults();
        g_ScreenMetrics = ScreenMetrics{};
        script = &qzd3d9::fake::Install();
    }
    void TearDown() override {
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
        g_Windowed = 1;
        g_DeviceState = kDeviceReady;
    }
    // Runs the application for `frames` frames.
    int Run(GraphicsApp& app, int frames) {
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
            if (c.rfind(prefix, 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::string Log() const { return qztest::ReadFile(m_folder / "log.txt"); }

    qzd3d9::fake::Script* script = nullptr;
    // Frames never run late, so every one is drawn.
    qztest::FakeClock m_clock;
    qztest::ScopedClock m_scopedClock{&m_clock};
    qztest::ScopedAppSetting m_settings;
    qztest::ScopedRuntimeDir m_runtime;
    qztest::TempDir m_folder;
    qztest::ScopedWorkingDir m_cwd{m_folder.Path()};
};

TEST_F(MainAppGraphics, MissingD3DXShowsItsBoxOwnedByTheWindow) {
    for (int answer : {1, 2, 3}) {
        static int s_answer;
        s_answer = answer;
        SetD3DXRuntimeProbe([] { return s_answer; });
        qztest::ScopedMessageBoxRecorder boxes;
        GraphicsApp app;
        EXPECT_EQ(Run(app, 1), 1);
        EXPECT_EQ(app.initResult, 0);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_NE(boxes.calls[0].owner, nullptr);
        EXPECT_EQ(boxes.calls[0].caption, "DirectX\x83\x89\x83\x93\x83^\x83"
                                          "C\x83\x80\x83G\x83\x89\x81[");
        EXPECT_EQ(boxes.calls[0].text.rfind("\x95K\x97v\x82\xC8"
                                            "DirectX",
                                            0),
                  0u);
        EXPECT_NE(boxes.calls[0].text.find("\n\x90\xBB\x95i"), std::string::npos);
        EXPECT_EQ(boxes.calls[0].type, MB_OK);
        EXPECT_TRUE(script->calls.empty());
    }
}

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
             s.createDeviceResults = {{D3DDEVTYPE_HAL, D3DERR_NOTAVAILABLE},
                                      {D3DDEVTYPE_REF, D3DERR_NOTAVAILABLE}};
         }},
    };
    for (const Case& c : cases) {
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
        g_AdapterInfo.Clear();
    }
}

// DirectInput comes after the device and before the sound: without it the start-up stops
// there, and what the device start-up made goes with the window.
TEST_F(MainAppGraphics, WithoutDirectInputTheStartUpStopsBeforeTheSound) {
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
        const std::string& line = step == &qzdinput::fake::Script::create
                                      ? qztest::kInputNotCreatedLine
                                      : qztest::kInputNotInitializedLine;
        EXPECT_NE(log.find("Initialize DirectInput...\n" + line), std::string::npos) << log;
        EXPECT_EQ(log.find("XAudio2"), std::string::npos) << log;
        EXPECT_EQ(g_pD3DDevice, nullptr);
        EXPECT_EQ(qzdinput::fake::LiveObjects(), 0);
        qzdinput::fake::Uninstall();
        g_AdapterInfo.Clear();
    }
}

TEST_F(MainAppGraphics, BackBufferFormatFallsBackTo16Bit) {
    script->checkDeviceType = [](D3DFORMAT, D3DFORMAT back, BOOL) {
        return back == D3DFMT_R5G6B5 ? D3D_OK : D3DERR_NOTAVAILABLE;
    };
    GraphicsApp app;
    EXPECT_EQ(Run(app, 1), 0);
    EXPECT_EQ(Calls_("CheckDeviceType"),
              (Calls{"CheckDeviceType(22,22)", "CheckDeviceType(22,23)"}));
    EXPECT_EQ(g_DXPPManager.m_windowed.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(g_DXPPManager.m_fullScreen.BackBufferFormat, D3DFMT_R5G6B5);
}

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
    qzd3d9::Switches().presentResults = {D3D_OK, D3DERR_DEVICELOST};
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
            CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(1);
        } else if (g_Windowed == 0) {
            a.RequestClose();
        }
        if (a.frames > 20) {
            a.RequestClose();
        }
    };
    EXPECT_EQ(RunMainApp(app), 0);
    EXPECT_EQ(g_Windowed, 0);
    EXPECT_EQ(Calls_("Reset"), (Calls{"Reset(800x600,full-screen)"}));
}

TEST_F(MainAppGraphics, OnTheGlBackendTheAdapterReportNamesTheRenderer) {
    qzd3d9::fake::Uninstall();
    GraphicsApp app;
    EXPECT_EQ(Run(app, 2), 0);
    EXPECT_EQ(app.initResult, 1);
    EXPECT_NE(Log().find("\tName = [ llvmpipe"), std::string::npos) << Log();
    EXPECT_NE(Log().find("\tDriver = [ offscreen ]"), std::string::npos);
}

TEST_F(MainAppGraphics, StartUpPutsEveryKindOnTheDeviceListsInOrder) {
    GraphicsApp app;
    std::vector<DeviceCallback> lost, reset, release;
    app.onFrame = [&](GraphicsApp& a) {
        lost = GetDeviceLostCallbacks();
        reset = GetDeviceResetCallbacks();
        release = GetDeviceReleaseCallbacks();
        a.RequestClose();
    };
    EXPECT_EQ(RunMainApp(app), 0);
    // Textures, index buffers, vertex buffers, depth buffers, the two shader kinds, (meshes,)
    // surfaces.
    EXPECT_EQ(lost, (std::vector<DeviceCallback>{&OnLostDeviceTextures, &OnLostDeviceIndexBuffers,
                                                 &OnLostDeviceVertexBuffers,
                                                 &OnLostDeviceZBuffers, &OnLostDeviceSurfaces}));
    EXPECT_EQ(reset,
              (std::vector<DeviceCallback>{&OnResetDeviceTextures, &OnResetDeviceIndexBuffers,
                                           &OnResetDeviceVertexBuffers, &OnResetDeviceZBuffers,
                                           &OnResetDeviceSurfaces}));
    EXPECT_EQ(release, (std::vector<DeviceCallback>{
                           &ReleaseAllTextures, &ReleaseAllIndexBuffers, &ReleaseAllVertexBuffers,
                           &KeepZBuffersAtRelease, &ReleaseAllVertexShaders,
                           &ReleaseAllPixelShaders, &ReleaseAllSurfaces}));
}

TEST_F(MainAppGraphics, TheBuiltInShadersLoadIntoTheTablesOrAreNamed) {
    // Without the files each is named by the file layer, and start-up goes on.
    GraphicsApp app;
    EXPECT_EQ(Run(app, 1), 0);
    for (const char* name : {"PartRender.vso", "PartsRender.vso", "AtmosphericPolygon.vso",
                             "StringRender.vso", "BBRender.vso", "AlphaFade.pso"}) {
        EXPECT_NE(Log().find(std::string("[") + name + "]"), std::string::npos) << name;
    }
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_textures.GetSize(), 1);
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_vertexShaders.GetSize(), 5);
    EXPECT_EQ(RenderSystem::g_ResourceManager.m_pixelShaders.GetSize(), 1);
}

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
        ASSERT_EQ(CreateTextureFromFile(&texture, "ch\\yuki.png", D3DFMT_A8R8G8B8), 1);
        ASSERT_EQ(CreateTexture(&target, D3DFMT_A8R8G8B8, 64, 64, 1), 1);
        ASSERT_EQ(CreateZBuffer(800, 600, &depth), 1);
        ASSERT_EQ(CreateSurfaceFromFile(&surface, "bg\\room.png", D3DFMT_X8R8G8B8), 1);
        textureBytes = TextureBytes();
        surfaceBytes = SurfaceBytes();
        ASSERT_FALSE(textureBytes.empty());
        ASSERT_FALSE(surfaceBytes.empty());
    }
    void ClearTargetRed() {
        IDirect3DSurface9* back = nullptr;
        g_pD3DDevice->GetRenderTarget(0, &back);
        ASSERT_EQ(g_TextureManager.Get(target)->SetAsRenderTarget(0), D3D_OK);
        g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        g_pD3DDevice->SetRenderTarget(0, back);
        back->Release();
        EXPECT_EQ(TargetPixel(), 0xFFFF0000u);
    }
    std::uint32_t TargetPixel() {
        IDirect3DTexture9* t = g_TextureManager.Get(target)->GetTexture();
        if (t == nullptr) {
            return 0xDEADBEEF;
        }
        IDirect3DSurface9* level = nullptr;
        t->GetSurfaceLevel(0, &level);
        qztest::Pixels p = qztest::ReadTarget(g_pD3DDevice, level);
        level->Release();
        return p.argb.empty() ? 0xDEADBEEF : p.At(31, 31);
    }
    std::string TextureBytes() {
        IDirect3DTexture9* t = g_TextureManager.Get(texture)->GetTexture();
        D3DLOCKED_RECT locked{};
        if (t == nullptr || FAILED(t->LockRect(0, &locked, nullptr, 0))) {
            return {};
        }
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
        std::string bytes(static_cast<const char*>(bits), static_cast<size_t>(pitch) * 600);
        s->Unlock();
        return bytes;
    }
    void ExpectCameBack(const char* after) {
        EXPECT_EQ(TargetPixel(), 0u) << after;
        EXPECT_EQ(g_TextureManager.Get(target)->GetDesc().Pool, D3DPOOL_DEFAULT) << after;
        EXPECT_NE(g_ZBufferManager.Get(depth)->GetSurface(), nullptr) << after;
        EXPECT_EQ(TextureBytes(), textureBytes) << after;
        EXPECT_EQ(SurfaceBytes(), surfaceBytes) << after;
    }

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
            qzd3d9::Switches().strictReset = true;
            qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
            qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICENOTRESET};
        } else if (lostAt == 0 && g_DeviceState != kDeviceReady) {
            lostAt = a.frames;
        } else if (lostAt != 0 && !checked && g_DeviceState == kDeviceReady) {
            checked = true;
            ExpectCameBack("the reset");
        }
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

} // namespace
