#pragma once
// Off-screen surfaces, owned by their handle manager: made empty with a size and format, or
// loaded from an image file. The game makes them in system memory, which a lost device leaves
// alone.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3DX.h"

#include <string>

struct _tagQZSurface {};

class CQZSurface {
public:
    CQZSurface() = default;
    CQZSurface(const CQZSurface&) = delete;
    CQZSurface& operator=(const CQZSurface&) = delete;
    virtual ~CQZSurface();
    // Drops the surface pointer without releasing it (nothing calls it).
    virtual void Forget();
    // Releases the surface; kind 0.
    virtual void Release();
    virtual void OnResetDevice();
    virtual HRESULT Create(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);
    virtual int CreateFromFile(const char* name, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               PALETTEENTRY* palette);
    // Loads an image file into the surface there is.
    virtual int LoadFile(const char* name, DWORD filter, PALETTEENTRY* palette);
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked);
    // The bits of the whole surface, null when the lock fails (pitch is then not written).
    virtual void* Lock(int* pitch);
    virtual HRESULT Unlock();

    // Releases a default-pool surface, keeping what brings it back.
    void OnLostDevice();
    IDirect3DSurface9* GetSurface() const { return m_pSurface; }
    const D3DSURFACE_DESC& GetDesc() const { return m_desc; }
    UINT GetWidth() const { return m_width; }
    UINT GetHeight() const { return m_height; }
    // -1 none, 0 made empty, 1 loaded from a file.
    int GetKind() const { return m_kind; }

private:
    void ReleaseSurface();
    // Loads the image into the surface there is; 0 with the file named in the log.
    int Fill(const char* name, const unsigned char* data, UINT size, DWORD filter,
             PALETTEENTRY* palette, D3DXIMAGE_INFO* info);

    IDirect3DSurface9* m_pSurface = nullptr;
    std::string m_fileName;
    int m_kind = -1;
    UINT m_width = 0;
    UINT m_height = 0;
    D3DSURFACE_DESC m_desc{};
    D3DPOOL m_pool = D3DPOOL_SYSTEMMEM;
    DWORD m_filter = 0;
    // Owned; image loads pass it on. Nothing gives the surface one: the palette a caller hands
    // to a load is passed on, not kept.
    PALETTEENTRY* m_pPalette = nullptr;
};

using CQZSurfaceManager = CQZHandleManager<CQZSurface, Handle<_tagQZSurface>>;
extern CQZSurfaceManager g_SurfaceManager;

// System-memory surfaces; each writes the new handle only on success (1).
int CreateSurface(Handle<_tagQZSurface>* out, UINT width, UINT height, D3DFORMAT format);
int CreateSurfaceFromFile(Handle<_tagQZSurface>* out, const char* name, D3DFORMAT format);

void OnLostDeviceSurfaces();
void OnResetDeviceSurfaces();
void ReleaseAllSurfaces();
void RegisterSurfaceCallbacks();
