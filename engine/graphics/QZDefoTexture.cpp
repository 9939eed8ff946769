/*
 * Creates Direct3D textures, empty or through an image loader, and carries them across a device
 * reset. A successful creation passes through Record, which notes the size and the pool the device
 * really used; on loss and reset the pool decides whether a texture is dropped and made again. The
 * free functions build a texture, hand it to the global manager, and hook the manager-wide loss,
 * reset and release into the device's callback lists.
 */
#include "engine/graphics/QZDefoTexture.h"

#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/ImageLoaderD3DX.h"
#include "platform/d3d9/D3DX.h"

#include <memory>

CQZDefoTexture::~CQZDefoTexture() {
    CQZDefoTexture::Release();
}

void CQZDefoTexture::ReleaseTexture() {
    if (m_pTexture != nullptr) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

void CQZDefoTexture::Release() {
    ReleaseTexture();
    delete m_pLoader;
    m_pLoader = nullptr;
}

// Direct3D 9 can't reset a device while default-pool resources exist. The size, pool, usage kind
// and loader stay, since OnResetDevice rebuilds from them.
void CQZDefoTexture::OnLostDevice() {
    if (m_pool == D3DPOOL_DEFAULT) {
        ReleaseTexture();
    }
}

void CQZDefoTexture::OnResetDevice() {
    if (m_pool != D3DPOOL_DEFAULT) {
        return;
    }
    // A failure leaves the texture without a Direct3D object until the next reset.
    if (m_pLoader != nullptr) {
        Reload();
    } else {
        Create(m_width, m_height, m_usageKind, D3DPOOL_DEFAULT, 1);
    }
}

void CQZDefoTexture::Record(UINT width, UINT height) {
    m_width = width;
    m_height = height;
    IDirect3DSurface9* level = nullptr;
    // GetSurfaceLevel adds a reference, so the level is released after its description is read.
    if (SUCCEEDED(m_pTexture->GetSurfaceLevel(0, &level))) {
        level->GetDesc(&m_desc);
        level->Release();
    }
    m_pool = m_desc.Pool;
}

HRESULT CQZDefoTexture::Create(UINT width, UINT height, int usageKind, D3DPOOL pool, UINT levels) {
    Release();
    DWORD usage = 0;
    if (usageKind == 1) {
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    }
    // Set before the attempt, so a default-pool texture that fails during a reset is tried again
    // at the next one.
    m_pool = pool;
    HRESULT hr = D3DXCreateTexture(g_pD3DDevice, width, height, levels, usage, m_format, pool,
                                   &m_pTexture);
    if (FAILED(hr)) {
        m_pTexture = nullptr;
        return hr;
    }
    Record(width, height);
    m_usageKind = usageKind;
    return hr;
}

int CQZDefoTexture::CreateFromLoader(CDefoImageLoader* loader) {
    // Deletes any loader held so far, so the argument must not be this texture's own; Reload
    // serves that case.
    Release();
    if (loader == nullptr || FAILED(loader->CreateTexture(&m_pTexture))) {
        m_pTexture = nullptr;
        return 0;
    }
    const D3DXIMAGE_INFO* source = loader->GetSourceInfo();
    Record(source->Width, source->Height);
    m_pLoader = loader;
    m_usageKind = 0;
    return 1;
}

int CQZDefoTexture::Reload() {
    if (m_pLoader == nullptr) {
        return 0;
    }
    // The old texture goes first, so a failed reload leaves none at all, but the loader stays for
    // another try.
    ReleaseTexture();
    if (FAILED(m_pLoader->CreateTexture(&m_pTexture))) {
        m_pTexture = nullptr;
        return 0;
    }
    const D3DXIMAGE_INFO* source = m_pLoader->GetSourceInfo();
    Record(source->Width, source->Height);
    m_usageKind = 0;
    return 1;
}

void CQZDefoTexture::GetSize(UINT* width, UINT* height) const {
    if (width != nullptr) {
        *width = m_width;
    }
    if (height != nullptr) {
        *height = m_height;
    }
}

HRESULT CQZDefoTexture::SetAsRenderTarget(DWORD index) {
    if (m_pTexture == nullptr || g_pD3DDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DSurface9* level = nullptr;
    HRESULT hr = m_pTexture->GetSurfaceLevel(0, &level);
    if (FAILED(hr)) {
        return hr;
    }
    hr = g_pD3DDevice->SetRenderTarget(index, level);
    // The device holds its own reference to a render target, so this one can go whether the call
    // succeeded or not.
    level->Release();
    return hr;
}

// The registry's functions. The registry itself is defined with the resource tables
// (engine/render/ResourceManager.cpp), which must be destroyed before it.

int CreateTexture(Handle<_tagQZTexture>* out, D3DFORMAT format, UINT width, UINT height,
                  int usageKind) {
    auto texture = std::make_unique<CQZDefoTexture>();
    texture->SetFormat(format);
    // D3DPOOL_MANAGED is only a request: Create replaces it with the default pool for usage kind
    // 1.
    if (FAILED(texture->Create(width, height, usageKind, D3DPOOL_MANAGED, 1))) {
        return 0;
    }
    return AddOwned(g_TextureManager, std::move(texture), out);
}

int CreateTextureFromFile(Handle<_tagQZTexture>* out, const char* name, D3DFORMAT format) {
    auto loader = std::make_unique<CImageLoaderD3DX>();
    loader->SetFileName(name);
    loader->SetFormat(format);
    auto texture = std::make_unique<CQZDefoTexture>();
    texture->SetFormat(format);
    if (texture->CreateFromLoader(loader.get()) == 0) {
        // The texture did not take the loader: it goes here.
        return 0;
    }
    // The texture owns the loader from here; without this release both would delete it.
    loader.release();
    return AddOwned(g_TextureManager, std::move(texture), out);
}

void OnLostDeviceTextures() {
    CallEach(g_TextureManager, &CQZDefoTexture::OnLostDevice);
}

void OnResetDeviceTextures() {
    CallEach(g_TextureManager, &CQZDefoTexture::OnResetDevice);
}

void ReleaseAllTextures() {
    g_TextureManager.ReleaseAll();
}

void RegisterTextureCallbacks() {
    AddDeviceResetCallback(&OnResetDeviceTextures);
    AddDeviceReleaseCallback(&ReleaseAllTextures);
    AddDeviceLostCallback(&OnLostDeviceTextures);
}
