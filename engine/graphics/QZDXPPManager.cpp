/*
 * Keeps Direct3D 9 present parameters for windowed and full-screen mode side by side, so that a
 * mode switch only needs the other set. The setters fill both sets, and nothing here touches the
 * device: a change takes effect when a set is next used to create or reset it.
 */
#include "engine/graphics/QZDXPPManager.h"

#include <initializer_list>

// The braces zero both sets first, so fields without a setter call, such as the depth format,
// start at 0.
CQZDXPPManager::CQZDXPPManager() : m_windowed{}, m_fullScreen{} {
    for (D3DPRESENT_PARAMETERS* set : {&m_windowed, &m_fullScreen}) {
        set->SwapEffect = D3DSWAPEFFECT_DISCARD;
        set->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    m_windowed.Windowed = TRUE;
    m_fullScreen.Windowed = FALSE;
}

// The pointer leads into this object: edits through it stay in the set, and it is valid only as
// long as the manager.
D3DPRESENT_PARAMETERS* CQZDXPPManager::GetSet(int windowed) {
    return windowed != 0 ? &m_windowed : &m_fullScreen;
}

void CQZDXPPManager::SetDeviceWindow(HWND window) {
    m_windowed.hDeviceWindow = m_fullScreen.hDeviceWindow = window;
}

void CQZDXPPManager::SetFlags(DWORD flags) {
    m_windowed.Flags = m_fullScreen.Flags = flags;
}

void CQZDXPPManager::SetBackBuffer(UINT width, UINT height, UINT count) {
    SetBackBuffers(width, height, width, height, count, count);
}

void CQZDXPPManager::SetBackBuffers(UINT windowedWidth, UINT windowedHeight, UINT fullWidth,
                                    UINT fullHeight, UINT windowedCount, UINT fullCount) {
    m_windowed.BackBufferWidth = windowedWidth;
    m_windowed.BackBufferHeight = windowedHeight;
    m_windowed.BackBufferCount = windowedCount;
    m_fullScreen.BackBufferWidth = fullWidth;
    m_fullScreen.BackBufferHeight = fullHeight;
    m_fullScreen.BackBufferCount = fullCount;
}

void CQZDXPPManager::SetAutoDepthStencil(D3DFORMAT format) {
    for (D3DPRESENT_PARAMETERS* set : {&m_windowed, &m_fullScreen}) {
        set->EnableAutoDepthStencil = TRUE;
        set->AutoDepthStencilFormat = format;
    }
}

void CQZDXPPManager::SetBackBufferFormats(D3DFORMAT windowed, D3DFORMAT fullScreen) {
    m_windowed.BackBufferFormat = windowed;
    m_fullScreen.BackBufferFormat = fullScreen;
}

void CQZDXPPManager::SetVSync(int vsync) {
    UINT interval = vsync != 0 ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    m_windowed.PresentationInterval = m_fullScreen.PresentationInterval = interval;
}
