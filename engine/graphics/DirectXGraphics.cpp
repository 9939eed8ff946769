/*
 * Drives the Direct3D device through its life. InitDirectXGraphics makes the Direct3D object, logs
 * and stores what the adapter can do, and must succeed before CreateDirectXGraphicsDevice, which
 * fills both present-parameter sets and starts windowed. Each frame then runs between
 * BeginDirectXGraphicsScene and EndDirectXGraphicsScene: the end notices a lost device in
 * g_DeviceState, and the next begin recovers it. Recovery and ChangeDisplayMode share one pattern,
 * the lost callbacks, Reset, then the reset callbacks.
 */
#include "engine/graphics/DirectXGraphics.h"

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/D3DFormatName.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/QZDefoTexture.h"
#include "platform/d3d9/Backend.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPlacement.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

IDirect3D9* g_pD3D = nullptr;
IDirect3DDevice9* g_pD3DDevice = nullptr;
D3DCAPS9 g_D3DCaps{};
int g_DeviceState = kDeviceReady;
int g_Windowed = 1;
DWORD g_ClearFlags = 0;
HWND g_hDeviceWindow = nullptr;
// The window's outer placement in windowed mode: taken at device creation, taken again before each
// mode change made from windowed mode, and rewritten when a change sets a new windowed size.
RECT g_SavedWindowRect{};
LONG g_SavedWindowStyle = 0;
CQZDXPPManager g_DXPPManager;
std::recursive_mutex g_DisplayModeLock;

namespace {

// Raw bytes for the log. The literals are broken after some escapes because a hex escape takes in
// every hex digit that follows: \x83 directly before a C would be read as one longer escape.
constexpr char kNoDirect3D[] = "Direct3D9\x83"
                               "C\x83\x93\x83^\x81[\x83t\x83"
                               "F\x81[\x83X\x82\xCC"
                               "\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82"
                               "\xBD\x81"
                               "B\n";
constexpr char kWhqlNone[] = "\x94"
                             "F\x8F\xD8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xC8\x82\xA2";
constexpr char kWhqlNoDate[] = "WHQL\x94"
                               "F\x8F\xD8\x82\xCD\x8E\xF3\x82\xAF\x82\xC4\x82\xA2\x82"
                               "\xE9\x82\xAA\x81"
                               "A\x97\x98\x97p\x82\xC5\x82\xAB\x82\xE9\x93\xFA"
                               "\x95t\x8F\xEE\x95\xF1\x82\xCD\x82\xC8\x82\xA2";

// The attribute lets the compiler check the arguments against the format string.
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Write(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes in as an argument, so a percent sign in a driver name, say, is not
    // read as a format a second time.
    CQZSingleton<CQZLogManager>::GetInstance()->Write("%s", text);
}

const char* Ability(DWORD caps, DWORD bit) {
    return (caps & bit) != 0 ? "Enable" : "Disenable";
}

} // namespace

D3DPRESENT_PARAMETERS* CurrentPresentParameters() {
    return g_DXPPManager.GetSet(g_Windowed);
}

HRESULT InitDirectXGraphics() {
    Write("Initialize DirectXGraphics...\n\n");
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (g_pD3D == nullptr) {
        Write("%s", kNoDirect3D);
        return E_FAIL;
    }
    // The layer's own refusals go to the log too.
    qzd3d9::SetLogSink([](const std::string& line) { Write("%s\n", line.c_str()); });

    D3DADAPTER_IDENTIFIER9 id{};
    g_pD3D->GetAdapterIdentifier(0, 0, &id);
    // Forcing a zero into the last byte of each fixed array makes sure that %s stops inside it,
    // whatever was filled in.
    id.Description[sizeof id.Description - 1] = '\0';
    id.DeviceName[sizeof id.DeviceName - 1] = '\0';
    id.Driver[sizeof id.Driver - 1] = '\0';
    DWORD high = static_cast<DWORD>(id.DriverVersion.HighPart);
    DWORD low = id.DriverVersion.LowPart;
    Write("AdapterInfo\n");
    Write("\tName = [ %s ]\n", id.Description);
    Write("\tDevice = [ %s ]\n", id.DeviceName);
    Write("\tDriver = [ %s ]\n", id.Driver);
    // The driver version is four 16-bit parts in two DWORDs. With high 0x00060014 this prints
    // product 6, and the version line starts with 20.
    Write("\tProduct = [ %u ]\n", high >> 16);
    Write("\tVersion = [ %u.%u.%u ]\n", high & 0xFFFF, low >> 16, low & 0xFFFF);
    Write("\tWHQL Level = [ ");
    if (id.WHQLLevel == 0) {
        Write("%s", kWhqlNone);
    } else if (id.WHQLLevel == 1) {
        Write("%s", kWhqlNoDate);
    } else {
        // Values above 1 pack a date as year, month and day: 0x07D80A0F prints 2008.10.15. Levels
        // 0 and 1 are no dates and have their own texts above.
        Write("%u.%u.%u", id.WHQLLevel >> 16, (id.WHQLLevel >> 8) & 0xFF, id.WHQLLevel & 0xFF);
    }
    Write(" ]\n\n");

    Write("DisplayMode...\n");
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(g_pD3D->GetAdapterDisplayMode(0, &mode))) {
        Write("\tWidth = [ %u ]\n", mode.Width);
        Write("\tHeight = [ %u ]\n", mode.Height);
        Write("\tRefreshRate = [ %u ]\n", mode.RefreshRate);
        Write("\tFormat = [ %s ]\n", GetD3DFormatName(mode.Format));
    }

    Write("\nCheck Hardware Ability...\n");
    // The capabilities stay in a global because CreateDirectXGraphicsDevice later chooses the
    // vertex processing from them.
    g_pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &g_D3DCaps);
    Write("\tPureDevice [ %s ]\n", Ability(g_D3DCaps.DevCaps, D3DDEVCAPS_PUREDEVICE));
    Write("\tHardwareTnL [ %s ]\n", Ability(g_D3DCaps.DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT));
    Write("\tHardwareRasterization [ %s ]\n",
          Ability(g_D3DCaps.DevCaps, D3DDEVCAPS_HWRASTERIZATION));
    // The major version is in bits 8 to 15 and the minor in bits 0 to 7, so 0xFFFE0300 prints 3.0.
    Write("\tVertex Shader Ver. [ %u.%u ]\n", (g_D3DCaps.VertexShaderVersion >> 8) & 0xFF,
          g_D3DCaps.VertexShaderVersion & 0xFF);
    Write("\tPixel Shader Ver. [ %u.%u ]\n\n", (g_D3DCaps.PixelShaderVersion >> 8) & 0xFF,
          g_D3DCaps.PixelShaderVersion & 0xFF);

    g_AdapterInfo.Enumerate(g_pD3D);
    // Registered only once the Direct3D object exists; the early return above leaves nothing to
    // release.
    g_CallbackManager.AddShutdownCallback(&ReleaseDirectXGraphics);
    return S_OK;
}

HRESULT CreateDirectXGraphicsDevice(HWND window, UINT windowedWidth, UINT windowedHeight,
                                    UINT fullWidth, UINT fullHeight, D3DFORMAT windowedFormat,
                                    D3DFORMAT fullFormat) {
    if (g_pD3D == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    GetWindowRect(window, &g_SavedWindowRect);
    g_hDeviceWindow = window;
    D3DPRESENT_PARAMETERS& w = g_DXPPManager.m_windowed;
    D3DPRESENT_PARAMETERS& f = g_DXPPManager.m_fullScreen;
    w.BackBufferWidth = windowedWidth;
    w.BackBufferHeight = windowedHeight;
    w.BackBufferFormat = windowedFormat;
    f.BackBufferWidth = fullWidth;
    f.BackBufferHeight = fullHeight;
    f.BackBufferFormat = fullFormat;
    // Both sets are completed now, though only the windowed one is used at first, so that a later
    // switch needs only a Reset with the other set.
    for (D3DPRESENT_PARAMETERS* set : {&w, &f}) {
        set->BackBufferCount = 1;
        set->hDeviceWindow = window;
        set->EnableAutoDepthStencil = TRUE;
        set->AutoDepthStencilFormat = D3DFMT_D16;
        set->Flags = 0;
        set->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    g_Windowed = 1;
    // The depth buffer can be cleared with the target because both sets ask for an automatic one.
    g_ClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    // Hardware vertex processing needs vertex shader 2.0 or later: 0xFFFE0300 (3.0) passes,
    // 0xFFFE0101 (1.1) falls back to software.
    DWORD behavior = g_D3DCaps.VertexShaderVersion >= D3DVS_VERSION(2, 0)
                         ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED
                         : D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    HRESULT hr = g_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, window, behavior, &w, &g_pD3DDevice);
    if (FAILED(hr)) {
        g_pD3DDevice = nullptr;
        // When the HAL device is refused, the reference rasterizer is tried with the same window,
        // behavior and parameters; only a second refusal is returned to the caller.
        hr = g_pD3D->CreateDevice(0, D3DDEVTYPE_REF, window, behavior, &w, &g_pD3DDevice);
        if (FAILED(hr)) {
            g_pD3DDevice = nullptr;
            Write("Failed Initialization of DirectXGraphics!\n\n");
            return hr;
        }
    }
    RegisterTextureCallbacks();
    Write("Success Initialization of DirectXGraphics\n\n");
    g_DeviceState = kDeviceReady;
    return S_OK;
}

void ReleaseDirectXGraphics() {
    // The callbacks run while the device still exists, and the lists are emptied so that a second
    // call finds none to run. The device goes before the Direct3D object that made it.
    RunDeviceReleaseCallbacks();
    ClearDeviceCallbacks();
    if (g_pD3DDevice != nullptr) {
        // What the engine still holds (a depth buffer kept in static storage, say) is orphaned
        // by the layer: only memory is left for its later release.
        g_pD3DDevice->Release();
        g_pD3DDevice = nullptr;
        Write("Release DirectXGraphics Device\n");
    }
    if (g_pD3D != nullptr) {
        g_pD3D->Release();
        g_pD3D = nullptr;
        Write("Release DirectXGraphics objects\n\n");
    }
    // Detached last, so that refusals during the releases above still reach the log.
    qzd3d9::SetLogSink(nullptr);
}

HRESULT BeginDirectXGraphicsScene() {
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (g_DeviceState == kDeviceLost) {
        // Direct3D 9 refuses a Reset while default-pool resources exist, so they are given up
        // first. Moving on to kDeviceReleased keeps this step from being repeated on every frame
        // that waits.
        RunDeviceLostCallbacks();
        g_DeviceState = kDeviceReleased;
    }
    if (g_DeviceState == kDeviceReleased) {
        HRESULT hr = device->TestCooperativeLevel();
        // Still lost means that a Reset cannot work yet, so the frame is skipped and the next call
        // asks again. Other results, such as D3DERR_DEVICENOTRESET, go on to the Reset.
        if (hr == D3DERR_DEVICELOST) {
            return hr;
        }
        hr = device->Reset(g_DXPPManager.GetSet(g_Windowed));
        // The state remains kDeviceReleased after a failure, so the next frame tries the Reset
        // again without running the lost callbacks.
        if (FAILED(hr)) {
            return hr;
        }
        RunDeviceResetCallbacks();
        g_DeviceState = kDeviceReady;
    }
    // Opaque black, and depth 1.0, the far end of the range.
    HRESULT hr = device->Clear(0, nullptr, g_ClearFlags, 0xFF000000, 1.0f, 0);
    if (FAILED(hr)) {
        return hr;
    }
    return device->BeginScene();
}

HRESULT EndDirectXGraphicsScene() {
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device == nullptr) {
        return 0;
    }
    device->EndScene();
    // Only a lost device changes the state; other results of Present are ignored. Recovery waits
    // for the next BeginDirectXGraphicsScene.
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        g_DeviceState = kDeviceLost;
    }
    return 0;
}

HRESULT ChangeDisplayMode(int width, int height, int windowed) {
    // The mutex is recursive, so a callback run below may enter this function again on the same
    // thread without blocking itself.
    std::lock_guard<std::recursive_mutex> lock(g_DisplayModeLock);
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS* target = g_DXPPManager.GetSet(windowed);
    bool resize = false;
    // A given size is written into the target set and remembered there for later resets; -1 leaves
    // the set's value as it was.
    if (width != -1) {
        target->BackBufferWidth = static_cast<UINT>(width);
        resize = true;
    } else {
        width = g_SavedWindowRect.right - g_SavedWindowRect.left;
    }
    if (height != -1) {
        target->BackBufferHeight = static_cast<UINT>(height);
        resize = true;
    } else {
        height = g_SavedWindowRect.bottom - g_SavedWindowRect.top;
    }
    RunDeviceLostCallbacks();
    // Recorded only when leaving or staying in windowed mode; in full screen the window has the
    // popup style, which must not replace the saved one.
    if (g_Windowed != 0) {
        GetWindowRect(g_hDeviceWindow, &g_SavedWindowRect);
        g_SavedWindowStyle = GetWindowLongA(g_hDeviceWindow, GWL_STYLE);
    }
    HRESULT hr = device->TestCooperativeLevel();
    if (FAILED(hr)) {
        Write("Failed TestCooperativeLevel \n");
        return hr;
    }
    // g_Windowed still names the old set if this fails, since it is changed only after success.
    hr = device->Reset(target);
    if (FAILED(hr)) {
        Write("Failed Reset Device! (%d,%d)\n", width, height);
        return hr;
    }
    // The device uses the target set from here on: what the reset list makes again (depth
    // buffers take its depth format) must see it as the set in use.
    g_Windowed = windowed;
    if (windowed != 0) {
        // The style goes back first because AdjustWindowRect below reads it from the window to
        // work out the frame.
        SetWindowLongA(g_hDeviceWindow, GWL_STYLE, g_SavedWindowStyle);
        RECT& r = g_SavedWindowRect;
        if (resize) {
            // The requested size is that of the client area, so 640x480 at left 100 and top 50
            // first gives right 740 and bottom 530. AdjustWindowRect then widens the rectangle by
            // the frame, caption and menu, and the outer size is what SetWindowPos needs.
            r.right = r.left + width;
            r.bottom = r.top + height;
            AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLongA(g_hDeviceWindow, GWL_STYLE)),
                             GetMenu(g_hDeviceWindow) != nullptr ? TRUE : FALSE);
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
        SetWindowPos(g_hDeviceWindow, HWND_NOTOPMOST, r.left, r.top, width, height, SWP_SHOWWINDOW);
    } else {
        // A popup window has no frame or caption to show around the full-screen picture.
        SetWindowLongA(g_hDeviceWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    }
    RunDeviceResetCallbacks();
    return S_OK;
}
