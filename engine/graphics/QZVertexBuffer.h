#pragma once
// Vertex buffers, owned by their handle manager. One in the default pool keeps a copy of its
// bytes across a lost device. Nothing in the game makes one yet.

#include "engine/core/QZHandleManager.h"
#include "engine/graphics/DeviceBufferShadow.h"

struct _tagQZVertexBuffer {};

class CQZVertexBuffer : public TDeviceBufferShadow<IDirect3DVertexBuffer9> {
public:
    // A size that overflows 32 bits is refused.
    virtual HRESULT Create(UINT vertexSize, UINT vertexCount, DWORD usage, DWORD fvf,
                           D3DPOOL pool);

protected:
    HRESULT Make(D3DPOOL pool, IDirect3DVertexBuffer9** out) override;

private:
    UINT m_vertexSize = 0;
    UINT m_vertexCount = 0;
    DWORD m_usage = 0;
    DWORD m_fvf = 0;
};

using CQZVertexBufferManager = CQZHandleManager<CQZVertexBuffer, Handle<_tagQZVertexBuffer>>;
extern CQZVertexBufferManager g_VertexBufferManager;

void OnLostDeviceVertexBuffers();
void OnResetDeviceVertexBuffers();
void ReleaseAllVertexBuffers();
void RegisterVertexBufferCallbacks();
