/*
 * Creates off-screen surfaces, fills them from image files and brings default-pool ones back after
 * a device reset. CreateFromFile reads the image first, sizes the surface from its header through
 * Create, then lets Fill decode the pixels; LoadFile runs only the decoding, into the surface
 * already held. The kind, size, format, filter and file name kept in members tell OnResetDevice
 * how to rebuild. The free functions put new surfaces in the registry and connect it to the device
 * events.
 */
#include "engine/graphics/QZSurface.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZImageBuffer.h"
#include "platform/win32/Process.h"

#include <memory>

namespace {

// "サーフェイス作成失敗ヽ（`Д´）ノ\n" and "ファイル読み込み失敗ヽ（`Д´）ノ\n".
constexpr char kSurfaceNotMade[] =
    "\x83T\x81[\x83t\x83" "F\x83" "C\x83X\x8D\xEC\x90\xAC\x8E\xB8\x94s\x81R\x81i`\x84" "D\x81L"
    "\x81j\x83m\n";
// The literal is split because a hex escape swallows every hex digit after it: "\x83" followed by
// "C" in one piece would be read as the single escape \x83C.
constexpr char kFileNotRead[] =
    "\x83t\x83@\x83" "C\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x8E\xB8\x94s\x81R\x81i`\x84" "D"
    "\x81L\x81j\x83m\n";

void LogRefused(const char* name) {
    CQZSingleton<CQZLogManager>::GetInstance()->Write("Image [%s] refused\n",
                                                      name != nullptr ? name : "");
}

} // namespace

CQZSurface::~CQZSurface() {
    ReleaseSurface();
    // Repeats the palette part of Release without calling that virtual method.
    delete[] m_pPalette;
}

void CQZSurface::ReleaseSurface() {
    if (m_pSurface != nullptr) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
}

void CQZSurface::Forget() {
    m_pSurface = nullptr;
    m_pool = D3DPOOL_SYSTEMMEM;
    m_fileName.clear();
    m_kind = -1;
}

void CQZSurface::Release() {
    ReleaseSurface();
    m_kind = 0;
    delete[] m_pPalette;
    m_pPalette = nullptr;
}

void CQZSurface::OnLostDevice() {
    if (m_pool == D3DPOOL_DEFAULT) {
        // Only the pointer is cleared. Kind, size, description and file name stay, and
        // OnResetDevice rebuilds from them.
        ReleaseSurface();
    }
}

void CQZSurface::OnResetDevice() {
    // Surfaces in other pools were not released by OnLostDevice, so rebuilding them would throw
    // away their pixels.
    if (m_pool != D3DPOOL_DEFAULT) {
        return;
    }
    if (m_kind == 0) {
        // An empty-made surface returns with its old size and format but not its pixels; whoever
        // drew into it must draw again.
        Create(m_width, m_height, m_desc.Format, D3DPOOL_DEFAULT);
    } else if (m_kind == 1) {
        // A copy, because Fill assigns m_fileName while the name passed in is still in use.
        const std::string name = m_fileName;
        CreateFromFile(name.c_str(), m_desc.Format, D3DPOOL_DEFAULT, m_filter, m_pPalette);
    }
}

HRESULT CQZSurface::Create(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool) {
    // Runs before the device check, so the old surface is gone even when the call fails.
    Release();
    if (g_pD3DDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = g_pD3DDevice->CreateOffscreenPlainSurface(width, height, format, pool,
                                                           &m_pSurface, nullptr);
    if (FAILED(hr)) {
        m_pSurface = nullptr;
        return hr;
    }
    // Recorded only after the device call succeeded, so the members describe a surface that
    // exists.
    m_width = width;
    m_height = height;
    m_pSurface->GetDesc(&m_desc);
    m_pool = pool;
    m_kind = 0;
    return hr;
}

int CQZSurface::Fill(const char* name, const unsigned char* data, UINT size, DWORD filter,
                     PALETTEENTRY* palette, D3DXIMAGE_INFO* info) {
    // The null rectangles mean the whole image goes to the whole surface, with the filter deciding
    // how differing sizes are handled. The 0 turns colour keying off.
    if (FAILED(D3DXLoadSurfaceFromFileInMemory(m_pSurface, palette, nullptr, data, size, nullptr,
                                               filter, 0, info))) {
        OutputDebugStringA(kFileNotRead);
        LogRefused(name);
        return 0;
    }
    m_width = info->Width;
    m_height = info->Height;
    m_pSurface->GetDesc(&m_desc);
    // Overrides the 0 that Create set, so a later reset reads the file again instead of making an
    // empty surface.
    m_kind = 1;
    m_fileName = name != nullptr ? name : "";
    m_filter = filter;
    return 1;
}

int CQZSurface::CreateFromFile(const char* name, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               PALETTEENTRY* palette) {
    CQZImageBuffer image;
    if (image.Load(name) == 0) {
        return 0;
    }
    const D3DXIMAGE_INFO& info = image.GetInfo();
    // The image's own width and height size the surface, so Fill has nothing to scale.
    if (FAILED(Create(info.Width, info.Height, format, pool))) {
        OutputDebugStringA(kSurfaceNotMade);
        LogRefused(name);
        return 0;
    }
    // Fill needs a structure it can write to, and GetInfo gives only a const reference.
    D3DXIMAGE_INFO read = info;
    if (Fill(name, image.GetData(), image.GetSize(), filter, palette, &read) == 0) {
        return 0;
    }
    m_pool = pool;
    return 1;
}

int CQZSurface::LoadFile(const char* name, DWORD filter, PALETTEENTRY* palette) {
    // The surface must exist already, since its size, format and pool are not changed here.
    if (m_pSurface == nullptr) {
        return 0;
    }
    CQZFile file;
    const unsigned char* data = file.LoadTemp(name);
    if (data == nullptr) {
        return 0;
    }
    D3DXIMAGE_INFO info{};
    return Fill(name, data, file.GetSize(), filter, palette, &info);
}

HRESULT CQZSurface::LockRect(D3DLOCKED_RECT* locked) {
    if (m_pSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The null rectangle locks the whole surface; each successful lock needs an Unlock before the
    // surface is used again.
    return m_pSurface->LockRect(locked, nullptr, 0);
}

void* CQZSurface::Lock(int* pitch) {
    D3DLOCKED_RECT locked{};
    if (FAILED(LockRect(&locked))) {
        return nullptr;
    }
    if (pitch != nullptr) {
        *pitch = locked.Pitch;
    }
    // Row y starts at y times the pitch, which can exceed the pixel bytes: a row of 100 four-byte
    // pixels takes 400 bytes but may be spaced wider.
    return locked.pBits;
}

HRESULT CQZSurface::Unlock() {
    if (m_pSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return m_pSurface->UnlockRect();
}

// The registry's functions; the registry is defined with the resource tables.

int CreateSurface(Handle<_tagQZSurface>* out, UINT width, UINT height, D3DFORMAT format) {
    auto surface = std::make_unique<CQZSurface>();
    // In this pool the lost and reset handlers pass the surface by, so its pixels stay.
    if (FAILED(surface->Create(width, height, format, D3DPOOL_SYSTEMMEM))) {
        return 0;
    }
    return AddOwned(g_SurfaceManager, std::move(surface), out);
}

int CreateSurfaceFromFile(Handle<_tagQZSurface>* out, const char* name, D3DFORMAT format) {
    auto surface = std::make_unique<CQZSurface>();
    // D3DX_FILTER_NONE copies without scaling, which fits a surface made at the image's size.
    if (surface->CreateFromFile(name, format, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, nullptr) == 0) {
        return 0;
    }
    return AddOwned(g_SurfaceManager, std::move(surface), out);
}

void OnLostDeviceSurfaces() {
    CallEach(g_SurfaceManager, &CQZSurface::OnLostDevice);
}

void OnResetDeviceSurfaces() {
    CallEach(g_SurfaceManager, &CQZSurface::OnResetDevice);
}

void ReleaseAllSurfaces() {
    g_SurfaceManager.ReleaseAll();
}

void RegisterSurfaceCallbacks() {
    // After this call the device events reach every registered surface, but only default-pool ones
    // act on lost and reset.
    AddDeviceLostCallback(&OnLostDeviceSurfaces);
    AddDeviceResetCallback(&OnResetDeviceSurfaces);
    AddDeviceReleaseCallback(&ReleaseAllSurfaces);
}
