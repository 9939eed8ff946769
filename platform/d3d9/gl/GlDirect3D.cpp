/*
 * Answers what an application asks before it has a device, such as adapter identity, display
 * modes, formats and caps, and then makes the device. CreateGlDirect3D probes GL first, and the
 * probe's result travels in the object to supply the identity strings. There is one adapter,
 * number 0, whose modes are those of SDL display 0; another number gets an error, or a count of
 * zero. Mode queries go through ModeOf, so the mode list and the desktop mode agree on which pixel
 * formats exist.
 */
#include "platform/d3d9/gl/GlDirect3D.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/gl/GlDevice.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qzd3d9 {

// Returns null when the probe fails, so the caller must check before using the interface.
IDirect3D9* CreateGlDirect3D() {
    const gl::ProbeResult& probe = gl::Probe();
    if (!probe.ok) {
        Log("no OpenGL context with what the graphics layer needs");
        return nullptr;
    }
    return new gl::GlDirect3D(probe);
}

} // namespace qzd3d9

namespace qzd3d9::gl {

namespace {

// Only two SDL formats have a counterpart here; a mode in another format is refused, not
// approximated. *mode is written only on success.
bool ModeOf(const SDL_DisplayMode& sdl, D3DDISPLAYMODE* mode) {
    D3DFORMAT format;
    switch (sdl.format) {
    case SDL_PIXELFORMAT_RGB888:
        format = D3DFMT_X8R8G8B8;
        break;
    case SDL_PIXELFORMAT_RGB565:
        format = D3DFMT_R5G6B5;
        break;
    default:
        return false;
    }
    // Checked before the casts, since a negative size would turn into a huge UINT: -1 becomes
    // 4294967295.
    if (sdl.w <= 0 || sdl.h <= 0) {
        return false;
    }
    *mode = D3DDISPLAYMODE{static_cast<UINT>(sdl.w), static_cast<UINT>(sdl.h),
                           static_cast<UINT>(sdl.refresh_rate > 0 ? sdl.refresh_rate : 0), format};
    return true;
}

// Asks SDL anew on each call and keeps its order. Without video the list is empty, which callers
// see as no modes.
std::vector<D3DDISPLAYMODE> ModesOf(D3DFORMAT format) {
    std::vector<D3DDISPLAYMODE> modes;
    if (!qzplatform::EnsureVideo()) {
        return modes;
    }
    // SDL reports an error as a negative count, which the loop treats like zero.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode sdl;
        D3DDISPLAYMODE mode;
        // The order matters: sdl is filled only if the first call succeeds, and mode only if
        // ModeOf does.
        if (SDL_GetDisplayMode(0, i, &sdl) == 0 && ModeOf(sdl, &mode) && mode.Format == format) {
            modes.push_back(mode);
        }
    }
    return modes;
}

// Cuts text that is too long and still ends it with a zero: a 32-byte field keeps 31 characters.
// The fixed format keeps percent signs in the text from being read as conversions.
void CopyText(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

} // namespace

// Takes the last word that starts with a digit and contains a dot, because driver strings often
// put the GL version first. "4.6.0 Driver 31.5.7" first marks 4.6.0, then 31.5.7, and gives 31, 5,
// 7. Without such a word all three parts stay 0.
void GlDirect3D::ParseDriverVersion(const std::string& version, UINT parts[3]) {
    parts[0] = parts[1] = parts[2] = 0;
    size_t best = std::string::npos;
    for (size_t i = 0; i < version.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        bool start = std::isdigit(static_cast<unsigned char>(version[i])) &&
                     (i == 0 || version[i - 1] == ' ');
        // The dot found here may belong to a later word, so the token is cut out and tested again
        // below.
        if (start && version.find('.', i) != std::string::npos) {
            size_t end = version.find(' ', i);
            std::string token = version.substr(i, end == std::string::npos ? end : end - i);
            if (token.find('.') != std::string::npos) {
                best = i;
            }
        }
    }
    if (best == std::string::npos) {
        return;
    }
    // Stops at the first mismatch and leaves the rest at 0: "24.1" gives 24, 1, 0.
    std::sscanf(version.c_str() + best, "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
}

HRESULT GlDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (adapter != 0 || id == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Fields not set below, such as the vendor and device ids, read as zero.
    std::memset(id, 0, sizeof *id);
    CopyText(id->Description, sizeof id->Description, m_probe.renderer);
    CopyText(id->DeviceName, sizeof id->DeviceName, m_probe.displayName);
    CopyText(id->Driver, sizeof id->Driver, m_probe.videoDriver);
    UINT parts[3];
    ParseDriverVersion(m_probe.version, parts);
    // Each part is cut to 16 bits so it cannot spill into its neighbour. For 31.5.7 HighPart is 31
    // and LowPart is 5 * 65536 + 7 = 327687.
    id->DriverVersion.HighPart = static_cast<LONG>(parts[0] & 0xFFFF);
    id->DriverVersion.LowPart = ((parts[1] & 0xFFFF) << 16) | (parts[2] & 0xFFFF);
    id->WHQLLevel = 0;
    return D3D_OK;
}

UINT GlDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter == 0 ? static_cast<UINT>(ModesOf(format).size()) : 0;
}

HRESULT GlDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                     D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || displayMode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DDISPLAYMODE> modes = ModesOf(format);
    // Valid indices run from 0 to the count less one, so an empty list refuses 0 too.
    if (mode >= modes.size()) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = modes[mode];
    return D3D_OK;
}

// A null pointer or missing video is an invalid call; a desktop whose format ModeOf does not know
// is not available.
HRESULT GlDirect3D::DesktopMode(D3DDISPLAYMODE* mode) {
    if (mode == nullptr || !qzplatform::EnsureVideo()) {
        return D3DERR_INVALIDCALL;
    }
    SDL_DisplayMode sdl;
    if (SDL_GetDesktopDisplayMode(0, &sdl) != 0 || !ModeOf(sdl, mode)) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT GlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    return DesktopMode(mode);
}

// The two formats are tested separately and need not match. The windowed flag has no effect.
HRESULT GlDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL) {
    if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) {
        return D3DERR_INVALIDCALL;
    }
    return IsBackBufferFormat(adapterFormat) && IsBackBufferFormat(backBufferFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

// The adapter format is ignored: the answer depends on usage, resource type and the checked
// format.
HRESULT GlDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) {
        return D3DERR_INVALIDCALL;
    }
    return CheckFormat(usage, resourceType, checkFormat);
}

// Everything is cleared first, so a capability not named below reads as absent.
HRESULT GlDirect3D::FillCaps(D3DCAPS9* caps, D3DDEVTYPE type) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = D3DCAPS9{};
    caps->DeviceType = type;
    caps->DevCaps =
        D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    // Any size: no power-of-two texture caps.
    caps->TextureCaps = 0;
    caps->MaxTextureWidth = 8192;
    caps->MaxTextureHeight = 8192;
    caps->MaxTextureBlendStages = kD3DTextureStageCount;
    caps->MaxSimultaneousTextures = kD3DTextureStageCount;
    caps->MaxStreams = 1;
    // The macro packs the version into one number, 0xFFFE0200 here, which applications compare
    // with greater or less.
    caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
    return D3D_OK;
}

HRESULT GlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    return FillCaps(caps, type);
}

// The behaviour flags are ignored. *device is written only on success, so after a failure the
// caller must go by the result.
HRESULT GlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    if (adapter != 0 || params == nullptr || device == nullptr ||
        (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) {
        return D3DERR_INVALIDCALL;
    }
    // The window in the parameters wins; the focus window is only the fallback.
    HWND window = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
    HRESULT result = D3DERR_INVALIDCALL;
    // The reference device stands for the second try: the least demanding context.
    GlDevice* made = GlDevice::Create(window, params, type == D3DDEVTYPE_REF, &result);
    if (made == nullptr) {
        return result;
    }
    *device = made;
    return D3D_OK;
}

} // namespace qzd3d9::gl
