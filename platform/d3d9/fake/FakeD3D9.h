#pragma once
// A recording Direct3D 9 over memory, for tests that need states the GL backend never
// reaches: a device that cannot be made, a lost device, an adapter with other modes, formats
// and capabilities. Install() makes Direct3DCreate9 hand it out; every call the engine makes
// is recorded as a line, and the answers come from the script.

#include "platform/d3d9/D3D9.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qzd3d9::fake {

struct Script {
    // Lines such as "CreateDevice(HAL,0x44,800x600,windowed)" or "SetRenderState(7,1)".
    std::vector<std::string> calls;

    // The Direct3D object
    bool createFails = false;
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DCAPS9 caps{};
    HRESULT displayModeResult = D3D_OK;
    D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // Modes per format, in the order the adapter lists them; (format, index) pairs that fail.
    std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
    std::set<std::pair<D3DFORMAT, UINT>> failingModes;
    // Empty: the GL backend's table.
    std::function<HRESULT(D3DFORMAT adapter, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)>
        checkFormat;
    std::function<HRESULT(D3DFORMAT adapter, D3DFORMAT backBuffer, BOOL windowed)> checkDeviceType;
    // Per device type; a missing entry is D3D_OK.
    std::map<D3DDEVTYPE, HRESULT> createDeviceResults;

    // The device; Present and TestCooperativeLevel take qzd3d9::Switches() queues.
    std::deque<HRESULT> resetResults;
    std::deque<HRESULT> clearResults;
    // Whether each call is recorded; state setters make many lines.
    bool recordStates = true;

    // Live objects of the last device.
    int liveObjects = 0;
};

// Installs a fresh script and makes Direct3DCreate9 hand out the fake; Uninstall restores the
// GL backend.
Script& Install();
void Uninstall();
Script& GetScript();

// A windowed device of width x height with an X8R8G8B8 back buffer, made without a window
// on the installed fake, and the Direct3D object it came from; false with both null.
bool CreateWindowlessDevice(UINT width, UINT height, IDirect3D9** d3d, IDirect3DDevice9** device);

// The calls recorded since the last Take, and forgets them.
std::vector<std::string> TakeCalls();

const char* DevTypeName(D3DDEVTYPE type);

} // namespace qzd3d9::fake
