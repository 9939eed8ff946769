/*
 * Declares a manager that holds both parameter sets by value and hands out a pointer to either,
 * while its setters give them common values or each its own.
 */
#pragma once
// The two sets of present parameters of the device: windowed first, then full-screen.

#include "platform/d3d9/D3D9Types.h"

class CQZDXPPManager {
public:
    CQZDXPPManager();
    virtual ~CQZDXPPManager() = default;

    virtual D3DPRESENT_PARAMETERS* GetSet(int windowed);
    virtual void SetDeviceWindow(HWND window);
    virtual void SetFlags(DWORD flags);
    virtual void SetBackBuffer(UINT width, UINT height, UINT count);
    virtual void SetBackBuffers(UINT windowedWidth, UINT windowedHeight, UINT fullWidth,
                                UINT fullHeight, UINT windowedCount, UINT fullCount);
    virtual void SetAutoDepthStencil(D3DFORMAT format);
    virtual void SetBackBufferFormats(D3DFORMAT windowed, D3DFORMAT fullScreen);
    virtual void SetVSync(int vsync);

    // Public, so code can change a field directly without a setter.
    D3DPRESENT_PARAMETERS m_windowed;
    D3DPRESENT_PARAMETERS m_fullScreen;
};
