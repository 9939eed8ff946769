/*
 * Gives Direct3D 9 tests a window, a device, captured backend log lines, shader bytes and pixels
 * read back as 32-bit ARGB. TestDevice makes its window first and then the device on it; drawing
 * goes through that device, and ReadBackBuffer or ReadTarget copies the result to system memory
 * for Near to compare and Hex to print. Failures are not thrown: a device stays null and a failed
 * read gives a Pixels that was never filled, so callers check before use.
 */
#include "tests/support/D3D9Support.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qztest {

namespace {

LRESULT TestWindowProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

} // namespace

TestWindow::TestWindow(int width, int height) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TestWindowProc;
    wc.lpszClassName = "QZ D3D Test";
    // The result is ignored because the class name is shared: when a second window is made the
    // class is already registered, and that registration serves.
    RegisterClassExA(&wc);
    m_hwnd = CreateWindowExA(0, "QZ D3D Test", "d3d test", 0, 0, 0, width, height, nullptr, nullptr,
                             nullptr, nullptr);
}

TestWindow::~TestWindow() {
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
    }
}

D3DLogCapture::D3DLogCapture() {
    // The sink holds this object's address, so the capture must stay where it was built until its
    // destructor clears the sink.
    qzd3d9::SetLogSink([this](const std::string& line) { lines.push_back(line); });
}

D3DLogCapture::~D3DLogCapture() {
    // The sink is cleared, not put back to an earlier one, so ending an inner capture also
    // silences an outer one.
    qzd3d9::SetLogSink(nullptr);
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ShaderFixture(const std::string& name) {
    std::ifstream in(std::string(QZ_SHADER_DIR) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

Pixels ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    Pixels result;
    D3DSURFACE_DESC desc{};
    if (target == nullptr || FAILED(target->GetDesc(&desc))) {
        return result;
    }
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the target's own size and format, hence
    // the values taken from its description.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                   D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        return result;
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, 0))) {
        result.width = desc.Width;
        result.height = desc.Height;
        result.argb.resize(static_cast<size_t>(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are stepped by Pitch, which may be larger than the width times the pixel size.
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                std::uint32_t v = 0;
                if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) {
                    // The top byte of an X8R8G8B8 pixel carries no alpha and is copied as found,
                    // so a colour comparison should mask it.
                    std::memcpy(&v, row + x * 4, 4);
                } else {
                    // Every other format is read as 16 bits per pixel, and all but R5G6B5 as one
                    // alpha bit and three 5-bit channels, so the target must be one of these.
                    std::uint16_t p;
                    std::memcpy(&p, row + x * 2, 2);
                    if (desc.Format == D3DFMT_R5G6B5) {
                        std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                        // Scaling by 255 / 31 or 255 / 63 maps full intensity to exactly 255 and
                        // truncates between: red 16 gives 4080 / 31 = 131.
                        v = 0xFF000000u | ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) |
                            (b * 255 / 31);
                    } else {
                        std::uint32_t a = p >> 15, r = (p >> 10) & 31, g = (p >> 5) & 31,
                                      b = p & 31;
                        v = (a ? 0xFF000000u : 0) | ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) |
                            (b * 255 / 31);
                    }
                }
                result.argb[static_cast<size_t>(y) * desc.Width + x] = v;
            }
        }
        copy->UnlockRect();
    }
    copy->Release();
    return result;
}

Pixels ReadBackBuffer(IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        return {};
    }
    Pixels pixels = ReadTarget(device, back);
    // GetBackBuffer added a reference, which would keep the surface alive if it were not given
    // back.
    back->Release();
    return pixels;
}

// Compares all four bytes, alpha included, each on its own: with tolerance 2, 0x6A matches 0x6C
// but not 0x6D.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance) {
            return false;
        }
    }
    return true;
}

std::string Hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

TestDevice::TestDevice(UINT width, UINT height, D3DFORMAT format)
    : window(static_cast<int>(width), static_cast<int>(height)) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) {
        return;
    }
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = format;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window.Hwnd();
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // The result is not checked here; a device that is still null tells the caller that creation
    // failed.
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Hwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                      &params, &device);
}

// The device goes before the Direct3D object that made it, and the window, being a member, is
// destroyed after both.
TestDevice::~TestDevice() {
    if (device != nullptr) {
        device->Release();
    }
    if (d3d != nullptr) {
        d3d->Release();
    }
    qzd3d9::ResetSwitches();
}

void SetScreenCamera(IDirect3DDevice9* device) {
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 eye(0, 0, -300);
    D3DXVECTOR3 at(0, 0, 0);
    D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // With left 0, right 800, bottom 600 and top 0, x and y are pixels of an 800x600 screen with y
    // downwards, so (400, 300) is the centre. The eye at z = -300 and the planes at 1 and 601 keep
    // z from -299 to 301 visible.
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 800, 600, 0, 1, 601);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

} // namespace qztest
