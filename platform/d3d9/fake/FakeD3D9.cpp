/*
 * Plays the adapter side of Direct3D 9 from a script that a test fills in. Install resets the
 * script and registers a factory, Direct3DCreate9 then yields a FakeDirect3D, and its CreateDevice
 * makes the FakeDevice. One Script object is shared by all of them: the queries read their answers
 * from it and the recorded calls are appended to it. Install has to come before the engine creates
 * its Direct3D object, and TakeCalls fetches the lines afterwards.
 */
#include "platform/d3d9/fake/FakeD3D9.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/fake/FakeDevice.h"

#include <cstdio>

namespace qzd3d9::fake {

namespace {

// The one script, built on first use. Install assigns over it in place, so references handed out
// by GetScript stay valid from test to test.
Script& CurrentScript() {
    static Script script;
    return script;
}

void Record(const std::string& line) {
    CurrentScript().calls.push_back(line);
}

class FakeDirect3D final : public ComObject<IDirect3D9> {
public:
    FakeDirect3D() { Record("Direct3DCreate9"); }
    // Written on destruction, not on each Release call, so the line appears only once the last
    // reference is gone.
    ~FakeDirect3D() override { Record("Direct3D::Release"); }

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter != 0 || id == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *id = CurrentScript().identifier;
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        // Looked up with find, since operator[] would add an empty entry for each format asked
        // about.
        auto it = CurrentScript().modes.find(format);
        return adapter == 0 && it != CurrentScript().modes.end()
                   ? static_cast<UINT>(it->second.size())
                   : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                             D3DDISPLAYMODE* out) override {
        Script& s = CurrentScript();
        auto it = s.modes.find(format);
        // A failing mode still counts in GetAdapterModeCount: with three modes and {format, 1} in
        // failingModes the count is 3, index 1 is refused, and 0 and 2 succeed.
        if (adapter != 0 || out == nullptr || it == s.modes.end() || mode >= it->second.size() ||
            s.failingModes.count({format, mode}) != 0) {
            return D3DERR_INVALIDCALL;
        }
        *out = it->second[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (FAILED(CurrentScript().displayModeResult)) {
            return CurrentScript().displayModeResult;
        }
        *mode = CurrentScript().displayMode;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        char line[96];
        std::snprintf(line, sizeof line, "CheckDeviceType(%u,%u)", adapterFormat, backBufferFormat);
        Record(line);
        // A scripted function takes over the whole answer; without one only the back buffer format
        // decides.
        if (CurrentScript().checkDeviceType) {
            return CurrentScript().checkDeviceType(adapterFormat, backBufferFormat, windowed);
        }
        return IsBackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE type, D3DFORMAT format) override {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        if (CurrentScript().checkFormat) {
            return CurrentScript().checkFormat(adapterFormat, usage, type, format);
        }
        return CheckFormat(usage, type, format);
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) override {
        if (adapter != 0 || caps == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *caps = CurrentScript().caps;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD flags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        // The line is made before the arguments are checked, so refused calls show up too; null
        // params are written as 0x0 and full-screen.
        char line[128];
        std::snprintf(line, sizeof line, "CreateDevice(%s,0x%X,%ux%u,%s)", DevTypeName(type), flags,
                      params ? params->BackBufferWidth : 0, params ? params->BackBufferHeight : 0,
                      params && params->Windowed ? "windowed" : "full-screen");
        Record(line);
        if (adapter != 0 || params == nullptr || device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        auto it = CurrentScript().createDeviceResults.find(type);
        // Only a failing entry ends the call here. A success code in the map acts like a missing
        // entry, and *device is written only when a device is really made.
        if (it != CurrentScript().createDeviceResults.end() && FAILED(it->second)) {
            return it->second;
        }
        *device = new FakeDevice(*params);
        return D3D_OK;
    }
};

} // namespace

const char* DevTypeName(D3DDEVTYPE type) {
    switch (type) {
    case D3DDEVTYPE_HAL:
        return "HAL";
    case D3DDEVTYPE_REF:
        return "REF";
    default:
        return "other";
    }
}

Script& GetScript() {
    return CurrentScript();
}

Script& Install() {
    Script& s = CurrentScript();
    // Objects from an earlier test must be gone by now: both live counts restart at zero, and a
    // late destructor would take them below it.
    s = Script{};
    LiveDefaultPool() = 0;
    s.caps.DevCaps =
        D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    s.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    s.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    std::snprintf(s.identifier.Description, sizeof s.identifier.Description, "Fake Adapter");
    std::snprintf(s.identifier.DeviceName, sizeof s.identifier.DeviceName, "fake0");
    std::snprintf(s.identifier.Driver, sizeof s.identifier.Driver, "fake");
    SetFactory([]() -> IDirect3D9* {
        // Read when Direct3DCreate9 runs, so a test may set createFails after Install.
        if (CurrentScript().createFails) {
            Record("Direct3DCreate9 failed");
            return nullptr;
        }
        return new FakeDirect3D();
    });
    return s;
}

// The script is left as it was, so recorded calls can still be taken afterwards.
void Uninstall() {
    SetFactory(nullptr);
}

bool CreateWindowlessDevice(UINT width, UINT height, IDirect3D9** d3d,
                            IDirect3DDevice9** device) {
    *d3d = Direct3DCreate9(D3D_SDK_VERSION);
    *device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = TRUE;
    // Goes through the ordinary CreateDevice, so a scripted failure for HAL makes this return
    // false. The Direct3D object is then released and nulled below, leaving the caller nothing to
    // free.
    if (*d3d != nullptr &&
        SUCCEEDED((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, device))) {
        return true;
    }
    if (*d3d != nullptr) {
        (*d3d)->Release();
        *d3d = nullptr;
    }
    return false;
}

std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(CurrentScript().calls);
    return calls;
}

} // namespace qzd3d9::fake
