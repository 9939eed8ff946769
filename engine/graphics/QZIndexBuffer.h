#pragma once
// Index buffers, owned by their handle manager. One in the default pool keeps a copy of its
// bytes across a lost device. Nothing in the game makes one yet.

#include "engine/core/QZHandleManager.h"
#include "engine/graphics/DeviceBufferShadow.h"

struct _tagQZIndexBuffer {};

class CQZIndexBuffer : public TDeviceBufferShadow<IDirect3DIndexBuffer9> {
public:
    virtual HRESULT Create(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

protected:
    HRESULT Make(D3DPOOL pool, IDirect3DIndexBuffer9** out) override;

private:
    UINT m_length = 0;
    DWORD m_usage = 0;
    D3DFORMAT m_format = D3DFMT_INDEX16;
};

using CQZIndexBufferManager = CQZHandleManager<CQZIndexBuffer, Handle<_tagQZIndexBuffer>>;
extern CQZIndexBufferManager g_IndexBufferManager;

void OnLostDeviceIndexBuffers();
void OnResetDeviceIndexBuffers();
void ReleaseAllIndexBuffers();
void RegisterIndexBufferCallbacks();
