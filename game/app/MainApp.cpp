#include "game/app/MainApp.h"

#include "engine/app/QZWindow.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/sound/QZXAudio2.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/ScreenMetrics.h"
#include "platform/win32/Time.h"

void CMainApp::SetupAppStartupInfo(HINSTANCE instance) {
    SetStartupInfo(instance, kGameTitle, kInstanceMutexName);
    m_running = 0;
}

int CMainApp::Init() {
    // 1. The log, created empty.
    CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
    if (log != nullptr) {
        log->Open("log.txt");
    }

    // 2. The screen metrics.
    g_ScreenMetrics = ScreenMetrics::From(g_AppSetting);

    // 3. The main window.
    auto* window = new CQZWindow();
    AttachWindow(window);
    if (!window->Create(m_hInstance, m_title.c_str(), g_AppSetting.windowWidth,
                        g_AppSetting.windowHeight)) {
        // Nothing below can run without a window; the close ends the loop at once.
        if (log != nullptr) {
            log->Write("Failed to create the main window\n");
        }
        m_startupFailed = true;
        RequestClose();
        return 0;
    }

    // 4. Timer resolution, running, no display-mode change pending.
    CQZDirectXApp::Init();
    m_timerPeriodRaised = true;

    // 5. Receivers: the application, the window, the keyboard receiver.
    m_pWindow->AddReceiver(&m_keyEvent);

    // 6. The DirectX start-up; its failure closes through the normal path.
    if (InitDirectX() == 0) {
        m_startupFailed = true;
        RequestClose();
        return 0;
    }

    // 7. device resources: device callbacks of index buffers, vertex buffers, depth buffers,
    //    the shader release functions, meshes and surfaces

    // 8. The common state.
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    // input: the embedded mouse's CDIMouse::Init with the main window
    if (common != nullptr) {
        common->GetRand().Seed(timeGetTime());
    }

    // 9. archives: mount every "*.arc" of the working folder with the archive key
    // 10. resource tables: textures 1, meshes 5; 256 glyphs per glyph-texture container
    // 11. meshes: "PartRender.mesh", "PartsRender.mesh", "AtmosphericPolygon.mesh",
    //     "StringRender.mesh", "BBRender.mesh" into slots 0 to 4
    // 12. shaders: the five matching ".vso" vertex shaders, one pixel shader
    // 13. system settings: run "AS\InitSystem.as"
    // 14. snapshot: register the snap image under "SnapImage", 0
    // 15. settings: LoadConfigFile from "cfg.cfg"; may request full screen
    // 16. scene flow: the scene manager's start loads "bin\Scene.bin"
    // 17. save slots: the save-slot view's top row to 0
    // 18. resolution adjuster: a new quad mesh, then QZResolutionAdjuster::Initialize
    return 1;
}

int CMainApp::InitDirectX() {
    // Each failure below will return 0 at once.
    // 1. D3DX runtime: CheckD3DXRuntime; when missing, the message box owned by the main window
    // 2. graphics: InitDirectXGraphics
    // 3. back-buffer format: X8R8G8B8, else R5G6B5, for the adapter's current display mode
    // 4. formats: CQZAppDeviceInfo::ChooseFormats with that format
    // 5. device: CreateDirectXGraphicsDevice for the window and full-screen sizes
    // 6. input: InitializeDirectInput with the main window
    // 7. Sound: the engine and its mastering voice; the window's destruction releases them.
    if (FAILED(InitializeXAudio2())) {
        return 0;
    }
    // 8. movies: InitializeDirectShow, only when movies play
    // 9. one empty frame: BeginDirectXGraphicsScene, EndDirectXGraphicsScene
    return 1;
}

void CMainApp::Frame() {
    // 1. The common state; clears the force-draw word.
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    if (common != nullptr) {
        common->Update();
    }
    // 2. input: CVirtualInputDevice::Update
    // 3. rendering manager: BeginFrame empties the render-object tables, the render process updates
    // 4. scene manager: the scene flow and every scene on the stack

    // 5. Only the drawing falls behind when the frames run late.
    int forceDraw = common != nullptr ? common->GetForceDraw() : 0;
    if (ShouldDrawFrame(forceDraw, m_fpsTimer.IsSkipFrame())) {
        // 6. drawing: BeginDirectXGraphicsScene (nothing more when it fails), the adjuster's
        //    BeginFrame, CRenderingManager::Render, the adjuster's EndFrame in full screen,
        //    EndScene and Present
    }

    // 7. Every frame, drawn or not.
    m_fpsTimer.WaitNextFrame();
}

void CMainApp::Exit() {
    // settings: SaveConfigFile to "cfg.cfg", only when this start-up reached the settings load
    // of Init; after an earlier stop the registry is empty and the stored file stays as it is
    // rendering manager: CRenderingManager::Finalize
    if (m_timerPeriodRaised) {
        timeEndPeriod(1);
        m_timerPeriodRaised = false;
    }
    ReleaseInstanceMutex();
}

void CMainApp::OnDisplayModeFallback() {
    if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
        common->ClearFullScreenFlag();
    }
}
