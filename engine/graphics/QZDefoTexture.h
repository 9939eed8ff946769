#pragma once
// Textures on the device, owned by their handle manager. A texture in the managed pool keeps
// its contents when the device is lost; one in the default pool (every render target) is
// released on loss and made again on reset: from its image loader when it came from a file,
// else empty at its stored size.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3D9.h"

class CDefoImageLoader;
struct _tagQZTexture {};

class CQZDefoTexture {
public:
    CQZDefoTexture() = default;
    CQZDefoTexture(const CQZDefoTexture&) = delete;
    CQZDefoTexture& operator=(const CQZDefoTexture&) = delete;
    // Releases the texture and deletes the loader.
    virtual ~CQZDefoTexture();
    virtual void Release();
    virtual void OnLostDevice();
    virtual void OnResetDevice();
    virtual void SetFormat(D3DFORMAT format) { m_format = format; }
    // Usage kind 1 makes a render target, always in the default pool.
    virtual HRESULT Create(UINT width, UINT height, int usageKind, D3DPOOL pool, UINT levels);
    // 1 with the loader kept; 0 without it (the caller still owns it).
    virtual int CreateFromLoader(CDefoImageLoader* loader);
    virtual int Reload();
    virtual void GetSize(UINT* width, UINT* height) const;
    virtual HRESULT SetAsRenderTarget(DWORD index);

    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    // Level 0 as the device made it (a file's texture is larger than its image).
    const D3DSURFACE_DESC& GetDesc() const { return m_desc; }
    D3DPOOL GetPool() const { return m_pool; }
    int GetUsageKind() const { return m_usageKind; }

private:
    void ReleaseTexture();
    // Size, description and pool after a creation.
    void Record(UINT width, UINT height);

    IDirect3DTexture9* m_pTexture = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
    D3DSURFACE_DESC m_desc{};
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool = D3DPOOL_MANAGED;
    int m_usageKind = 0;
    CDefoImageLoader* m_pLoader = nullptr;
};

using CQZTextureManager = CQZHandleManager<CQZDefoTexture, Handle<_tagQZTexture>>;
extern CQZTextureManager g_TextureManager;

// Each writes the new handle only on success (1); 0 registers nothing.
int CreateTexture(Handle<_tagQZTexture>* out, D3DFORMAT format, UINT width, UINT height,
                  int usageKind);
int CreateTextureFromFile(Handle<_tagQZTexture>* out, const char* name, D3DFORMAT format);

void OnLostDeviceTextures();
void OnResetDeviceTextures();
void ReleaseAllTextures();
// The reset, release and lost functions onto the device's lists.
void RegisterTextureCallbacks();
