#include "game/app/MainApp.h"

#include "engine/app/QZWindow.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/D3DXRuntime.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZIndexBuffer.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/render/RenderElementManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "engine/sound/QZXAudio2.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/AppSetting.h"
#include "game/app/GamePorts.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SystemInfoPort.h"
#include "game/state/ConfigDataManager.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Time.h"

#include <initializer_list>
#include <iterator>

namespace {

constexpr char kD3DXMissing[] =
    "\x95K\x97v\x82\xC8"
    "DirectX\x83\x89\x83\x93\x83^\x83"
    "C\x83\x80\x82\xAA\x8C\xA9\x82\xC2\x82"
    "\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n\x90\xBB\x95i\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N"
    "\x82\xA9\x82\xE7\x83\x89\x83\x93\x83`\x83\x83\x81[\x82\xF0\x97\xA7\x82\xBF\x8F\xE3\x82\xB0"
    "\x81"
    "ADirectX\x82\xF0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB5\x82\xC4\x82\xAD\x82\xBE"
    "\x82\xB3\x82\xA2\x81"
    "B";
constexpr char kD3DXMissingTitle[] = "DirectX\x83\x89\x83\x93\x83^\x83"
                                     "C\x83\x80\x83G\x83\x89\x81[";

// X8R8G8B8 when the adapter takes it for a windowed device on its display format, else
// R5G6B5; unknown when neither.
D3DFORMAT ChooseBackBufferFormat() {
    D3DDISPLAYMODE mode{};
    g_pD3D->GetAdapterDisplayMode(0, &mode);
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        if (SUCCEEDED(g_pD3D->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, format, TRUE))) {
            return format;
        }
    }
    return D3DFMT_UNKNOWN;
}

constexpr const char* kBuiltInMeshes[] = {"PartRender.mesh", "PartsRender.mesh",
                                          "AtmosphericPolygon.mesh", "StringRender.mesh",
                                          "BBRender.mesh"};
constexpr const char* kBuiltInVertexShaders[] = {"PartRender.vso", "PartsRender.vso",
                                                  "AtmosphericPolygon.vso", "StringRender.vso",
                                                  "BBRender.vso"};
constexpr const char* kBuiltInPixelShaders[] = {"AlphaFade.pso"};

void LoadBuiltInShaders() {
    auto& vertex = RenderSystem::g_ResourceManager.m_vertexShaders;
    vertex.Init(static_cast<int>(std::size(kBuiltInVertexShaders)));
    for (int i = 0; i < vertex.GetSize(); ++i) {
        LoadVertexShader(vertex.Get(i), kBuiltInVertexShaders[i]);
    }
    auto& pixel = RenderSystem::g_ResourceManager.m_pixelShaders;
    pixel.Init(static_cast<int>(std::size(kBuiltInPixelShaders)));
    for (int i = 0; i < pixel.GetSize(); ++i) {
        LoadPixelShader(pixel.Get(i), kBuiltInPixelShaders[i]);
    }
}

} // namespace

CMainApp::CMainApp(ISceneFactoryPort* sceneFactory) {
    // The idle step changes the display mode through the device module.
    SetGraphicsPort(&m_graphicsPort);
    m_sceneManager.SetSceneFactory(sceneFactory);
    InstallGamePorts(m_sceneManager.GetVCPU());
}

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

    // 7. The device callbacks of the resource kinds, in this order.
    RegisterIndexBufferCallbacks();
    RegisterVertexBufferCallbacks();
    RegisterZBufferCallbacks();
    AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
    AddDeviceReleaseCallback(&ReleaseAllPixelShaders);
    RegisterMeshCallbacks();
    RegisterSurfaceCallbacks();
    // A reset unbinds every texture: the render system's binding cache forgets them too.
    AddDeviceResetCallback(&RenderSystem::OnResetDeviceTextureCache);
    // A loss unbinds them first, so no default-pool texture outlives its release.
    AddDeviceLostCallback(&RenderSystem::OnLostDeviceTextureBindings);

    // 8. The common state: its mouse on the main window, its random numbers from the clock.
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    if (common != nullptr) {
        common->GetMouse().Init(m_pWindow->GetHWND());
        common->GetRand().Seed(timeGetTime());
    }

    // 9. The archives: every "*.arc" of the game's folder, under the built-in key, disk first.
    g_FileArchiveSystem.Initialize(kArchiveKey, false, true);

    // 10. The resource tables: textures 1, meshes 5; 256 glyphs per glyph-texture container.
    RenderSystem::g_ResourceManager.m_textures.Init(1);
    RenderSystem::g_ResourceManager.m_meshes.Init(static_cast<int>(std::size(kBuiltInMeshes)));
    CQZSingleton<CQZFontTextureManager>::GetInstance()->SetGlyphCount(256);
    // 11. The built-in meshes; one that is missing or malformed is named in the log, and its
    //     slot stays empty.
    for (int i = 0; i < RenderSystem::g_ResourceManager.m_meshes.GetSize(); ++i) {
        LoadMesh(RenderSystem::g_ResourceManager.m_meshes.Get(i), kBuiltInMeshes[i]);
    }
    // 12. The built-in shaders; one that is missing or refused is named in the log.
    LoadBuiltInShaders();
    // 13. System settings: config defaults, tables, the save-slot layout, the sizes of the flags
    //     and parameters, the snapshot size.
    if (ISystemInfoPort* systemInfo = GetSystemInfoPort()) {
        systemInfo->Run("AS\\InitSystem.as");
    }
    // 14. snapshot: register the snap image under "SnapImage", 0
    // 15. The player's settings from "cfg.cfg" over the script's defaults; may request full
    //     screen. From here on the exit stores them.
    LoadConfigFile();
    // 16. The scene flow: "bin\Scene.bin" into the scene-flow machine. A missing file is
    //     logged by the file layer and start-up goes on.
    m_sceneManager.Start();
    // 17. save slots: the save-slot view's top row to 0
    // 18. The screen adjuster: a new quad mesh, then the virtual screen for the full-screen
    //     size.
    if (QZResolutionAdjuster* adjuster = CQZSingleton<QZResolutionAdjuster>::GetInstance()) {
        g_MeshManager.Remove(adjuster->GetMeshHandle());
        CreateQuadMesh(adjuster->GetMeshHandle());
        adjuster->Initialize(g_ScreenMetrics.fullWidth, g_ScreenMetrics.fullHeight);
    }
    return 1;
}

int CMainApp::InitDirectX() {
    // Each failure below returns 0 at once.
    HWND window = m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr;
    // 1. D3DX runtime.
    if (CheckD3DXRuntime() != 0) {
        MessageBoxA(window, kD3DXMissing, kD3DXMissingTitle, MB_OK);
        return 0;
    }
    // 2. Direct3D, the adapter report and the enumeration.
    if (FAILED(InitDirectXGraphics())) {
        return 0;
    }
    // 3. The back-buffer format for the adapter's current display mode.
    D3DFORMAT format = ChooseBackBufferFormat();
    if (format == D3DFMT_UNKNOWN) {
        return 0;
    }
    // 4. The resource formats for the whole run.
    CQZAppDeviceInfo* deviceInfo = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    if (deviceInfo == nullptr || deviceInfo->ChooseFormats(format, 0) == 0) {
        return 0;
    }
    // 5. The device, windowed first.
    if (FAILED(CreateDirectXGraphicsDevice(window, g_ScreenMetrics.windowWidth,
                                           g_ScreenMetrics.windowHeight, g_ScreenMetrics.fullWidth,
                                           g_ScreenMetrics.fullHeight, format, format))) {
        return 0;
    }
    // 6. Input: the keyboard and the game controllers; the window's destruction releases them.
    if (InitializeDirectInput(m_hInstance, window) == 0) {
        return 0;
    }
    // 7. Sound: the engine and its mastering voice; the window's destruction releases them.
    if (FAILED(InitializeXAudio2())) {
        return 0;
    }
    // 8. movies: InitializeDirectShow, only when movies play
    // 9. One empty frame.
    BeginDirectXGraphicsScene();
    EndDirectXGraphicsScene();
    return 1;
}

void CMainApp::Frame() {
    // 1. The common state; clears the force-draw word.
    CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    if (common != nullptr) {
        common->Update();
    }
    // 2. The game's buttons from this frame's keys, mouse edges and wheel.
    if (CVirtualInputDevice* input = CQZSingleton<CVirtualInputDevice>::GetInstance()) {
        input->Update(g_KeyBoard.GetState(), common != nullptr ? common->GetMouseTrig() : 0,
                      common != nullptr ? common->GetWheel() : 0);
    }
    // 3. The rendering manager empties its tables, then the render process updates.
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()) {
        rendering->BeginFrame();
    }
    // 4. The scene flow and every scene on the stack.
    m_sceneManager.Update();

    // 5. Only the drawing falls behind when the frames run late.
    int forceDraw = common != nullptr ? common->GetForceDraw() : 0;
    if (ShouldDrawFrame(forceDraw, m_fpsTimer.IsSkipFrame())) {
        // 6. Drawing; a device not yet back from a loss draws nothing.
        if (SUCCEEDED(BeginDirectXGraphicsScene())) {
            // In full screen at another size than the virtual screen the frame is drawn into
            // the virtual screen, then scaled onto the back buffer.
            QZResolutionAdjuster* adjuster = CQZSingleton<QZResolutionAdjuster>::GetInstance();
            if (adjuster != nullptr) {
                adjuster->BeginFrame(g_Windowed);
            }
            if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()) {
                rendering->Render();
            }
            if (adjuster != nullptr && g_Windowed == 0) {
                adjuster->EndFrame();
            }
            EndDirectXGraphicsScene();
        }
    }

    // 7. Every frame, drawn or not.
    m_fpsTimer.WaitNextFrame();
}

void CMainApp::Exit() {
    // The player's settings to "cfg.cfg", only when this start-up reached the settings load of
    // Init; after an earlier stop the stored file stays as it is.
    SaveConfigFile();
    // The render process, the tables, the render objects and their parameter blocks.
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance()) {
        rendering->Finalize();
    }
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
