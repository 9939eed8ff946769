#pragma once
// The one Direct3D 9 device of the program and what keeps it usable: start-up with the
// adapter report, the device, the drawn frame with the recovery of a lost device, the switch
// between windowed and full-screen display, and the release at shutdown.

#include "engine/graphics/QZDXPPManager.h"
#include "platform/d3d9/D3D9.h"

#include <mutex>

// Device states
constexpr int kDeviceReady = 0;
constexpr int kDeviceLost = 1;
constexpr int kDeviceReleased = 2;

extern IDirect3D9* g_pD3D;
extern IDirect3DDevice9* g_pD3DDevice;
extern D3DCAPS9 g_D3DCaps;
extern int g_DeviceState;
// 1 while the device uses the windowed set, 0 in full-screen mode.
extern int g_Windowed;
extern DWORD g_ClearFlags;
extern HWND g_hDeviceWindow;
extern RECT g_SavedWindowRect;
extern LONG g_SavedWindowStyle;
extern CQZDXPPManager g_DXPPManager;
extern std::recursive_mutex g_DisplayModeLock;

HRESULT InitDirectXGraphics();
HRESULT CreateDirectXGraphicsDevice(HWND window, UINT windowedWidth, UINT windowedHeight,
                                    UINT fullWidth, UINT fullHeight, D3DFORMAT windowedFormat,
                                    D3DFORMAT fullFormat);
void ReleaseDirectXGraphics();
// Negative: nothing may be drawn in this frame (also without a device).
HRESULT BeginDirectXGraphicsScene();
HRESULT EndDirectXGraphicsScene();
// -1 keeps that dimension.
HRESULT ChangeDisplayMode(int width, int height, int windowed);
// The present-parameter set in use.
D3DPRESENT_PARAMETERS* CurrentPresentParameters();
