#pragma once
// Pieces for tests that draw through the graphics layer: a window to put a device on, the
// layer's log lines, the assembled test shaders, and pixel probes over GetRenderTargetData.

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

class TestWindow {
public:
    explicit TestWindow(int width = 64, int height = 64);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

// Collects the layer's log lines while it lives.
class D3DLogCapture {
public:
    D3DLogCapture();
    ~D3DLogCapture();
    std::vector<std::string> lines;
};

// The bytes of an assembled test shader ("textured_quad.vso").
std::vector<std::uint8_t> ShaderFixture(const std::string& name);

// Pixels as 0xAARRGGBB, row 0 at the top.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(UINT x, UINT y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Reads a render target through a system-memory surface; empty when the layer refuses.
Pixels ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* target);
Pixels ReadBackBuffer(IDirect3DDevice9* device);
// Each channel within the tolerance.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 2);
std::string Hex(std::uint32_t argb);

// The novel scene's camera over an 800x600 screen: the eye at z = -300 looking along +z, and
// the off-centre orthographic projection with y down, near 1 and far 601.
void SetScreenCamera(IDirect3DDevice9* device);

// A device on a fresh window, with an automatic D16 depth buffer.
struct TestDevice {
    explicit TestDevice(UINT width = 64, UINT height = 64, D3DFORMAT format = D3DFMT_X8R8G8B8);
    ~TestDevice();
    TestWindow window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

} // namespace qztest
