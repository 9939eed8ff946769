#pragma once
// What every backend's device keeps the same way: the state tables, what is bound, and the
// calls that only read or store them.

#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/DeviceState.h"

#include <array>

namespace qzd3d9 {

class StateDevice : public ComObject<IDirect3DDevice9> {
public:
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;

protected:
    StateDevice() = default;
    // Drops every texture, stream, index buffer and shader binding.
    void UnbindResources();

    DeviceState m_state;
    std::array<ComRef<IDirect3DBaseTexture9>, kD3DSamplerCount> m_textures;
    ComRef<IDirect3DVertexBuffer9> m_stream;
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    ComRef<IDirect3DIndexBuffer9> m_indices;
    ComRef<IDirect3DVertexShader9> m_vertexShader;
    ComRef<IDirect3DPixelShader9> m_pixelShader;
};

} // namespace qzd3d9
