/*
 * Thin forwards to the layer's vertex-size routine and the device's own texture creation, where
 * only null pointers are refused here and the device judges every other argument.
 */
#include "platform/d3d9/D3DX.h"

#include "platform/d3d9/DeviceState.h"

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    return qzd3d9::FvfVertexSize(fvf);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (device == nullptr || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return device->CreateTexture(width, height, levels == 0 ? 1 : levels, usage, format, pool,
                                 texture, nullptr);
}
