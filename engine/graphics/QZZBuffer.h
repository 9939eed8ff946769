#pragma once
// Depth buffers, owned by their handle manager. A lost device releases them; a reset makes
// them again, empty, at their stored size in the depth format and multisample type of the
// present-parameter set in use then.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3D9.h"

struct _tagQZZBuffer {};

class CQZZBuffer {
public:
    CQZZBuffer() = default;
    CQZZBuffer(const CQZZBuffer&) = delete;
    CQZZBuffer& operator=(const CQZZBuffer&) = delete;
    virtual ~CQZZBuffer();
    // Releases the surface and forgets the size.
    virtual void Release();
    virtual HRESULT OnResetDevice();
    // Releases the surface, keeping the size.
    virtual void OnLostDevice();

    IDirect3DSurface9* GetSurface() const { return m_pSurface; }
    UINT GetWidth() const { return m_width; }
    UINT GetHeight() const { return m_height; }

private:
    friend HRESULT CreateDepthSurface(UINT width, UINT height, CQZZBuffer* buffer);
    IDirect3DSurface9* m_pSurface = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
};

using CQZZBufferManager = CQZHandleManager<CQZZBuffer, Handle<_tagQZZBuffer>>;
extern CQZZBufferManager g_ZBufferManager;

// A new depth surface for the buffer. Its old surface goes first, its stored size stays until
// a creation succeeds: a failed re-creation is tried again at the same size next time.
HRESULT CreateDepthSurface(UINT width, UINT height, CQZZBuffer* buffer);
// Writes the new handle only on success (1).
int CreateZBuffer(UINT width, UINT height, Handle<_tagQZZBuffer>* out);

void OnLostDeviceZBuffers();
void OnResetDeviceZBuffers();
// On the release list, and does nothing: the device orphans what depth surfaces are left when
// it goes, and their objects are deleted with the registry.
void KeepZBuffersAtRelease();
void RegisterZBufferCallbacks();
