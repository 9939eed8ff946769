#pragma once
// The Direct3D object of the GL backend: adapter 0 is SDL's display 0 with the GL renderer
// the probe window found.

#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/gl/GlContext.h"

namespace qzd3d9::gl {

class GlDirect3D final : public ComObject<IDirect3D9> {
public:
    explicit GlDirect3D(const ProbeResult& probe) : m_probe(probe) {}

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

    // Shared with the devices.
    static HRESULT FillCaps(D3DCAPS9* caps, D3DDEVTYPE type = D3DDEVTYPE_HAL);
    static HRESULT DesktopMode(D3DDISPLAYMODE* mode);
    // "Mesa 22.3.6" gives 22, 3, 6: the last dotted number of the GL version string.
    static void ParseDriverVersion(const std::string& version, UINT parts[3]);

private:
    ProbeResult m_probe;
};

} // namespace qzd3d9::gl
