// The device module over the recording fake: start-up and its log, device creation, the
// drawn frame with lost-device recovery, display-mode changes and the release.

#include "engine/graphics/D3DXRuntime.h"
#include "engine/graphics/DirectXGraphicsPort.h"
#include "engine/graphics/StateList.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPlacement.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ShellFixtures.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {

using qztest::GraphicsTest;
using Calls = std::vector<std::string>;

// The callbacks are plain functions without state of their own, so they note their names here. The
// list outlives each test, so a test clears it before relying on it.
std::vector<std::string>& Order() {
    static std::vector<std::string> order;
    return order;
}
void LostA() {
    Order().push_back("lostA");
}
void LostB() {
    Order().push_back("lostB");
}
void ResetA() {
    Order().push_back("resetA");
}
void ReleaseA() {
    Order().push_back("releaseA");
}

const char kAdapterReport[] = "Initialize DirectXGraphics...\n\n"
                              "AdapterInfo\n"
                              "\tName = [ Fake Adapter ]\n"
                              "\tDevice = [ fake0 ]\n"
                              "\tDriver = [ fake ]\n"
                              "\tProduct = [ 7 ]\n"
                              "\tVersion = [ 22.3.6 ]\n";

TEST_F(GraphicsTest, InitWritesTheAdapterReportAndTheEnumeration) {
    // The four 16-bit words of the driver version are 7, 22, 3 and 6; the report prints the first
    // as Product and the rest as Version 22.3.6.
    script->identifier.DriverVersion.HighPart = (7 << 16) | 22;
    script->identifier.DriverVersion.LowPart = (3 << 16) | 6;
    script->modes[D3DFMT_X8R8G8B8] = {{640, 480, 60, D3DFMT_X8R8G8B8},
                                      {800, 600, 60, D3DFMT_X8R8G8B8}};
    script->caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
    script->caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    // Two formats pass, and only with usage 0, so the log must list exactly those two under each
    // back-buffer format.
    script->checkFormat = [](D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) {
        if (usage == 0 && (f == D3DFMT_A8R8G8B8 || f == D3DFMT_DXT1)) {
            return D3D_OK;
        }
        return D3DERR_NOTAVAILABLE;
    };
    ClearLog();
    ASSERT_EQ(InitDirectXGraphics(), S_OK);
    std::string enumeration = "Enum Display Mode...\n\n"
                              "BackBufferFormat [ X8R8G8B8 ]\n"
                              "\nEnum Enable Texture Format...\n\n"
                              "      [ A8R8G8B8 ]\n"
                              "      [ DXT1 ]\n"
                              "\n\n"
                              "BackBufferFormat [ R5G6B5 ]\n"
                              "\nEnum Enable Texture Format...\n\n"
                              "      [ A8R8G8B8 ]\n"
                              "      [ DXT1 ]\n"
                              "\n\n";
    // The literal is split right after \x94 because a hex escape takes in every hex digit that
    // follows, and the next character is the letter F. Joining the pieces would change the bytes.
    std::string want = std::string(kAdapterReport) +
                       "\tWHQL Level = [ \x94"
                       "F\x8F\xD8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82"
                       "\xC8\x82\xA2 ]\n\n"
                       "DisplayMode...\n"
                       "\tWidth = [ 1024 ]\n"
                       "\tHeight = [ 768 ]\n"
                       "\tRefreshRate = [ 60 ]\n"
                       "\tFormat = [ X8R8G8B8 ]\n"
                       "\nCheck Hardware Ability...\n"
                       "\tPureDevice [ Disenable ]\n"
                       "\tHardwareTnL [ Disenable ]\n"
                       "\tHardwareRasterization [ Enable ]\n"
                       "\tVertex Shader Ver. [ 1.1 ]\n"
                       "\tPixel Shader Ver. [ 2.0 ]\n\n" +
                       enumeration;
    EXPECT_EQ(LogText(), want);
    EXPECT_EQ(g_AdapterInfo.Modes().size(), 2u);
    EXPECT_EQ(g_AdapterInfo.FormatSets().size(), 2u);
}

TEST_F(GraphicsTest, WhqlFormsAndAFailingDisplayMode) {
    struct Case {
        // 1 gives a fixed text. The other value packs a date, with the year in the upper 16 bits,
        // the month in the next byte and the day in the lowest, and prints as 2006.3.21.
        DWORD level;
        std::string text;
    } cases[] = {
        {1, "WHQL\x94"
            "F\x8F\xD8\x82\xCD\x8E\xF3\x82\xAF\x82\xC4\x82\xA2\x82\xE9\x82\xAA\x81"
            "A\x97\x98\x97p\x82\xC5\x82\xAB\x82\xE9\x93\xFA\x95t\x8F\xEE\x95\xF1\x82\xCD\x82\xC8"
            "\x82\xA2"},
        {(2006u << 16) | (3u << 8) | 21u, "2006.3.21"},
    };
    // A failed mode query drops the lines under DisplayMode and nothing else: Init still returns
    // S_OK and goes on to the capability checks.
    script->displayModeResult = D3DERR_NOTAVAILABLE;
    for (const Case& c : cases) {
        script->identifier.WHQLLevel = c.level;
        ClearLog();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        std::string log = LogText();
        EXPECT_NE(log.find("\tWHQL Level = [ " + c.text + " ]\n\nDisplayMode...\n\nCheck"),
                  std::string::npos)
            << log;
        // The enumeration still logs in full.
        EXPECT_NE(log.find("BackBufferFormat [ R5G6B5 ]"), std::string::npos);
        ReleaseDirectXGraphics();
        g_AdapterInfo.Clear();
    }
}

TEST_F(GraphicsTest, NoDirect3DObjectLogsAndFails) {
    // Without the object there is no adapter to ask, so the log holds the heading and the error
    // text and no adapter report.
    script->createFails = true;
    ClearLog();
    EXPECT_EQ(InitDirectXGraphics(), E_FAIL);
    EXPECT_EQ(LogText(), "Initialize DirectXGraphics...\n\n"
                         "Direct3D9\x83"
                         "C\x83\x93\x83^\x81[\x83t\x83"
                         "F\x81[\x83X\x82\xCC\x8E"
                         "\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
                         "B\n");
}

TEST_F(GraphicsTest, DeviceCreationFlagsAndTheReferenceFallBack) {
    struct Case {
        // Decides the vertex processing: the 2.0 and 3.0 rows ask for hardware (0x40) and the 1.1
        // rows for software (0x20). D3DCREATE_MULTITHREADED (0x4) is added in both cases, which
        // makes 0x44 and 0x24.
        DWORD vsVersion;
        HRESULT hal, ref;
        // REF is tried only after HAL fails, with the same flags; when both fail, the caller gets
        // the error from REF.
        HRESULT want;
        Calls creates;
    } cases[] = {
        {D3DVS_VERSION(2, 0), D3D_OK, D3D_OK, S_OK, {"CreateDevice(HAL,0x44,800x600,windowed)"}},
        {D3DVS_VERSION(1, 1), D3D_OK, D3D_OK, S_OK, {"CreateDevice(HAL,0x24,800x600,windowed)"}},
        {D3DVS_VERSION(1, 1),
         D3DERR_NOTAVAILABLE,
         D3D_OK,
         S_OK,
         {"CreateDevice(HAL,0x24,800x600,windowed)", "CreateDevice(REF,0x24,800x600,windowed)"}},
        {D3DVS_VERSION(3, 0),
         D3DERR_NOTAVAILABLE,
         D3DERR_INVALIDCALL,
         D3DERR_INVALIDCALL,
         {"CreateDevice(HAL,0x44,800x600,windowed)", "CreateDevice(REF,0x44,800x600,windowed)"}},
    };
    for (const Case& c : cases) {
        script->caps.VertexShaderVersion = c.vsVersion;
        script->createDeviceResults = {{D3DDEVTYPE_HAL, c.hal}, {D3DDEVTYPE_REF, c.ref}};
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        qzd3d9::fake::TakeCalls();
        ClearLog();
        EXPECT_EQ(CreateDirectXGraphicsDevice(window.Hwnd(), 800, 600, 1024, 768, D3DFMT_X8R8G8B8,
                                              D3DFMT_X8R8G8B8),
                  c.want);
        Calls creates;
        for (const std::string& call : qzd3d9::fake::TakeCalls()) {
            if (call.rfind("CreateDevice", 0) == 0) {
                creates.push_back(call);
            }
        }
        EXPECT_EQ(creates, c.creates);
        EXPECT_EQ(LogText(), FAILED(c.want) ? "Failed Initialization of DirectXGraphics!\n\n"
                                            : "Success Initialization of DirectXGraphics\n\n");
        EXPECT_EQ(g_pD3DDevice != nullptr, SUCCEEDED(c.want));
        ReleaseDirectXGraphics();
        g_AdapterInfo.Clear();
    }
}

TEST_F(GraphicsTest, CreationFillsBothPresentParameterSets) {
    // The arguments set the full-screen size and leave the window's back buffer at 800x600, so the
    // two sets can be told apart.
    StartDevice(1280, 720);
    const D3DPRESENT_PARAMETERS& w = g_DXPPManager.m_windowed;
    const D3DPRESENT_PARAMETERS& f = g_DXPPManager.m_fullScreen;
    EXPECT_EQ(w.BackBufferWidth, 800u);
    EXPECT_EQ(f.BackBufferWidth, 1280u);
    EXPECT_EQ(f.BackBufferHeight, 720u);
    EXPECT_EQ(w.Windowed, TRUE);
    EXPECT_EQ(f.Windowed, FALSE);
    EXPECT_EQ(f.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(w.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(w.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(g_Windowed, 1);
    EXPECT_EQ(g_ClearFlags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(g_SavedWindowRect.right - g_SavedWindowRect.left, 800);
}

TEST_F(GraphicsTest, FrameClearsOpaqueBlackAndPresents) {
    StartDevice();
    ASSERT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    EXPECT_EQ(EndDirectXGraphicsScene(), 0);
    // The clear comes before BeginScene. Flags 0x3 are target and depth together, with depth set
    // to 1 and stencil to 0. A ready device is not asked for its cooperative level, so no such
    // call appears.
    EXPECT_EQ(qzd3d9::fake::TakeCalls(), (Calls{"Clear(0,0x3,0xFF000000,1,0)", "BeginScene",
                                                "EndScene", "Present=0x00000000"}));
}

TEST_F(GraphicsTest, LostDeviceRunsTheLostListOnceAndResetsWhenItCan) {
    StartDevice();
    AddDeviceLostCallback(&LostA);
    AddDeviceResetCallback(&ResetA);
    Order().clear();
    // The loss is noticed at Present: EndDirectXGraphicsScene turns the result into kDeviceLost,
    // and recovery waits for the next Begin.
    qzd3d9::Switches().presentResults = {D3DERR_DEVICELOST};
    BeginDirectXGraphicsScene();
    EndDirectXGraphicsScene();
    EXPECT_EQ(g_DeviceState, kDeviceLost);
    qzd3d9::fake::TakeCalls();
    // Lost for three frames: the lost list runs once.
    qzd3d9::Switches().testCooperativeLevelResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST,
                                                      D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    // Each frame uses up one scripted result. The first one runs the lost list and moves the state
    // from kDeviceLost to kDeviceReleased, which keeps later frames from running it again. The
    // fourth result, D3DERR_DEVICENOTRESET, is for the frame after the loop, which gets as far as
    // Reset.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(BeginDirectXGraphicsScene(), D3DERR_DEVICELOST);
        EXPECT_EQ(g_DeviceState, kDeviceReleased);
    }
    EXPECT_EQ(Order(), (Calls{"lostA"}));
    // A failed Reset leaves the state and is tried at the next frame.
    script->resetResults = {D3DERR_INVALIDCALL};
    EXPECT_EQ(BeginDirectXGraphicsScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(g_DeviceState, kDeviceReleased);
    qzd3d9::fake::TakeCalls();
    // The scripted results are used up, so the level test now succeeds, yet the state is still
    // kDeviceReleased and a Reset is made all the same. The reset list runs only once that
    // succeeds, and the same call goes on to clear and begin the frame.
    EXPECT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    EXPECT_EQ(qzd3d9::fake::TakeCalls(),
              (Calls{"TestCooperativeLevel=0x00000000", "Reset(800x600,windowed)",
                     "Clear(0,0x3,0xFF000000,1,0)", "BeginScene"}));
    EXPECT_EQ(Order(), (Calls{"lostA", "resetA"}));
    EXPECT_EQ(g_DeviceState, kDeviceReady);
    EndDirectXGraphicsScene();
}

TEST_F(GraphicsTest, ResetUsesTheSetOfTheCurrentMode) {
    StartDevice();
    ASSERT_EQ(ChangeDisplayMode(-1, -1, 0), S_OK);
    // Set by hand to enter recovery without scripting a failed Present. The cooperative-level test
    // is the first call recorded, so the Reset is found at index 1.
    g_DeviceState = kDeviceLost;
    qzd3d9::fake::TakeCalls();
    EXPECT_EQ(BeginDirectXGraphicsScene(), D3D_OK);
    Calls calls = qzd3d9::fake::TakeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], "Reset(1024x768,full-screen)");
}

TEST_F(GraphicsTest, AFailedClearStopsTheFrame) {
    StartDevice();
    script->clearResults = {D3DERR_INVALIDCALL};
    // Begin returns the error from Clear without reaching BeginScene, so after a failure the
    // caller has no open scene to draw in.
    EXPECT_EQ(BeginDirectXGraphicsScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(qzd3d9::fake::TakeCalls(), (Calls{"Clear(0,0x3,0xFF000000,1,0)"}));
}

TEST_F(GraphicsTest, WithoutADeviceNothingRuns) {
    // StartDevice is not called, so there is no device. Begin and the mode change refuse before
    // running the lost list, while End returns 0 as it does after a good frame.
    AddDeviceLostCallback(&LostA);
    Order().clear();
    EXPECT_EQ(BeginDirectXGraphicsScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(EndDirectXGraphicsScene(), 0);
    EXPECT_EQ(ChangeDisplayMode(-1, -1, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Order().empty());
    // The release skips what was never made.
    ReleaseDirectXGraphics();
    EXPECT_EQ(LogText(), "");
}

TEST_F(GraphicsTest, DisplayModeChanges) {
    struct Case {
        const char* name;
        // -1 keeps the size already held by the set being switched to. The cases build on each
        // other: each starts in the mode the one before left.
        int width, height, windowed;
        // The window rectangle is read when the change starts from windowed mode; coming back from
        // full screen uses the saved one, so 112,84 and 800x600 return. Style 0x90000000 is a
        // visible popup, 0x00CA0000 a caption with system menu and minimize box, and 0x40 is
        // SWP_SHOWWINDOW.
        Calls window;
        UINT backWidth;
        int windowedAfter;
    } cases[] = {
        {"to full screen",
         -1,
         -1,
         0,
         {"GetWindowRect", "SetWindowLongA(GWL_STYLE,0x90000000)"},
         1024,
         0},
        {"back, unresized",
         -1,
         -1,
         1,
         {"SetWindowLongA(GWL_STYLE,0x00CA0000)", "SetWindowPos(112,84,800,600,0x40)"},
         800,
         1},
        {"windowed, resized",
         640,
         480,
         1,
         {"GetWindowRect", "SetWindowLongA(GWL_STYLE,0x00CA0000)",
          "SetWindowPos(112,84,640,480,0x40)"},
         640,
         1},
    };
    StartDevice();
    SetWindowLongA(window.Hwnd(), GWL_STYLE, static_cast<LONG>(0x00CA0000));
    SDL_SetWindowPosition(qzplatform::SdlWindowOf(window.Hwnd()), 112, 84);
    GetWindowRect(window.Hwnd(), &g_SavedWindowRect);
    for (const Case& c : cases) {
        std::vector<std::string> windowCalls;
        // The recorder is given this pass's own vector, so it has to be switched off again before
        // the vector is destroyed.
        qzplatform::RecordWindowCalls(&windowCalls);
        qzd3d9::fake::TakeCalls();
        EXPECT_EQ(ChangeDisplayMode(c.width, c.height, c.windowed), S_OK) << c.name;
        qzplatform::RecordWindowCalls(nullptr);
        EXPECT_EQ(windowCalls, c.window) << c.name;
        EXPECT_EQ(g_Windowed, c.windowedAfter) << c.name;
        EXPECT_EQ(g_DXPPManager.GetSet(c.windowed)->BackBufferWidth, c.backWidth) << c.name;
        Calls calls = qzd3d9::fake::TakeCalls();
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0], "TestCooperativeLevel=0x00000000");
    }
}

TEST_F(GraphicsTest, FailedDisplayModeChangesLogAndKeepTheMode) {
    StartDevice();
    AddDeviceLostCallback(&LostA);
    AddDeviceResetCallback(&ResetA);
    struct Case {
        // Results are handed out in order, and with an empty queue the fake succeeds; the second
        // row therefore passes the level test and fails in Reset.
        std::deque<HRESULT> tcl;
        std::deque<HRESULT> reset;
        int width, height;
        std::string log;
    } cases[] = {
        {{D3DERR_DEVICELOST}, {}, -1, -1, "Failed TestCooperativeLevel \n"},
        {{}, {D3DERR_INVALIDCALL}, 1280, -1, "Failed Reset Device! (1280,600)\n"},
    };
    for (const Case& c : cases) {
        Order().clear();
        ClearLog();
        qzd3d9::Switches().testCooperativeLevelResults = c.tcl;
        script->resetResults = c.reset;
        EXPECT_NE(ChangeDisplayMode(c.width, c.height, 0), S_OK);
        EXPECT_EQ(LogText(), c.log);
        EXPECT_EQ(g_Windowed, 1);
        // The lost list has run; the reset list has not.
        EXPECT_EQ(Order(), (Calls{"lostA"}));
    }
}

TEST_F(GraphicsTest, ThreeFailedFullScreenSwitchesEndWindowed) {
    StartDevice();
    qztest::FakeClock clock;
    // Replaces the clock for this scope, so the wait between attempts is driven by Advance and not
    // by real time.
    qztest::ScopedClock scoped(&clock);
    CDirectXGraphicsPort port;
    qztest::TestApp app;
    app.SetGraphicsPort(&port);
    script->resetResults = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL};
    // 1 asks for full screen here, the opposite sense of the last argument of ChangeDisplayMode,
    // where 0 does.
    app.RequestDisplayModeChange(1, -1, -1);
    for (int i = 0; i < 3; ++i) {
        app.Idle();
        // Moves on by the retry delay so that the next Idle may try again. Each pass uses one of
        // the three scripted failures; none is left for the fourth Idle.
        clock.Advance(CQZDirectXApp::kModeRetryMs);
    }
    // Given up: back to the window, which succeeds.
    app.Idle();
    EXPECT_FALSE(app.IsModeChangePending());
    EXPECT_EQ(port.IsWindowed(), TRUE);
    EXPECT_EQ(app.fallbacks, 1);
    EXPECT_NE(LogText().find("The switch to full screen failed 3 times"), std::string::npos);
}

TEST_F(GraphicsTest, ReleaseRunsTheReleaseListThenEmptiesEveryList) {
    StartDevice();
    AddDeviceLostCallback(&LostA);
    AddDeviceLostCallback(&LostB);
    AddDeviceReleaseCallback(&ReleaseA);
    Order().clear();
    RunDeviceLostCallbacks();
    EXPECT_EQ(Order(), (Calls{"lostA", "lostB"}));
    // The device is released before the Direct3D object that made it. The lists are empty
    // afterwards, so anything that relies on a callback has to register it again after the next
    // start.
    ReleaseDirectXGraphics();
    EXPECT_EQ(Order(), (Calls{"lostA", "lostB", "releaseA"}));
    EXPECT_EQ(qzd3d9::fake::TakeCalls(), (Calls{"Device::Release", "Direct3D::Release"}));
    EXPECT_EQ(LogText(), "Release DirectXGraphics Device\nRelease DirectXGraphics objects\n\n");
    EXPECT_EQ(g_pD3DDevice, nullptr);
    Order().clear();
    RunDeviceLostCallbacks();
    RunDeviceReleaseCallbacks();
    EXPECT_TRUE(Order().empty());
}

TEST_F(GraphicsTest, InitRegistersTheReleaseAsAShutdownCallback) {
    StartDevice();
    // The test itself registers no release, so null pointers afterwards show that start-up did.
    g_CallbackManager.CallShutdownList();
    EXPECT_EQ(g_pD3DDevice, nullptr);
    EXPECT_EQ(g_pD3D, nullptr);
}

TEST_F(GraphicsTest, StateListsApplyInOrderUpToTheEndPair) {
    StartDevice();
    // The end marker stops the list whatever its value is, 9 here, and entries behind it are not
    // applied, as the ZENABLE in the next list shows. The calls pass no length, so a list has to
    // carry the marker.
    const QZStateListEntry render[] = {{D3DRS_ZENABLE, 0}, {D3DRS_CULLMODE, 1}, {kStateListEnd, 9}};
    const QZStateListEntry empty[] = {{kStateListEnd, 0}, {D3DRS_ZENABLE, 1}};
    const QZStateListEntry stage[] = {{D3DTSS_COLOROP, 2}, {kStateListEnd, 0}};
    ApplyRenderStateList(render);
    ApplyRenderStateList(empty);
    // One list serves both calls: state 1 with value 2 goes to stage 1 and then to sampler 2.
    ApplyTextureStageStateList(1, stage);
    ApplySamplerStateList(2, stage);
    EXPECT_EQ(qzd3d9::fake::TakeCalls(),
              (Calls{"SetRenderState(7,0)", "SetRenderState(22,1)", "SetTextureStageState(1,1,2)",
                     "SetSamplerState(2,1,2)"}));
}

TEST_F(GraphicsTest, D3DXRuntimeProbe) {
    EXPECT_EQ(CheckD3DXRuntime(), 0);
    SetD3DXRuntimeProbe([] { return 2; });
    EXPECT_EQ(CheckD3DXRuntime(), 2);
    // Null brings back the default probe; without this the answer of 2 would carry over into later
    // checks.
    SetD3DXRuntimeProbe(nullptr);
    EXPECT_EQ(CheckD3DXRuntime(), 0);
}

TEST(DXPPManager, ConstructionAndSetters) {
    CQZDXPPManager pp;
    // GetSet takes the windowed flag: 1 picks the windowed set and 0 the full-screen one.
    EXPECT_EQ(pp.GetSet(1)->Windowed, TRUE);
    EXPECT_EQ(pp.GetSet(0)->Windowed, FALSE);
    EXPECT_EQ(pp.GetSet(0)->SwapEffect, D3DSWAPEFFECT_DISCARD);
    // Windowed values come before full-screen ones, for sizes and buffer counts alike, so the
    // full-screen set gets 1024 and a count of 2. SetBackBufferFormats takes its two formats in
    // the same order.
    pp.SetBackBuffers(800, 600, 1024, 768, 1, 2);
    pp.SetAutoDepthStencil(D3DFMT_D24S8);
    pp.SetBackBufferFormats(D3DFMT_X8R8G8B8, D3DFMT_R5G6B5);
    pp.SetVSync(1);
    EXPECT_EQ(pp.GetSet(0)->BackBufferWidth, 1024u);
    EXPECT_EQ(pp.GetSet(0)->BackBufferCount, 2u);
    EXPECT_EQ(pp.GetSet(0)->BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(pp.GetSet(1)->AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp.GetSet(1)->PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    pp.SetVSync(0);
    EXPECT_EQ(pp.GetSet(1)->PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
}

} // namespace
