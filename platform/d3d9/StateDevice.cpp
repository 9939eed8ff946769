/*
 * Answers the device calls that need nothing but stored state: setters copy into m_state, getters
 * copy out of it, and nothing here draws. Transforms, viewport, material, lights and FVF are
 * checked and copied in this file, while render, stage and sampler states and shader constants go
 * to DeviceState and its result is returned unchanged. Bound textures and shaders are kept beside
 * m_state as references, which UnbindResources drops together with the stream and index buffers.
 */
#include "platform/d3d9/StateDevice.h"

namespace qzd3d9 {

namespace {

// Holds the null test of the plain getters in one place: a null destination gives
// D3DERR_INVALIDCALL and nothing is written.
template <class T>
HRESULT CopyOut(const T& from, T* to) {
    if (to == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *to = from;
    return D3D_OK;
}

} // namespace

HRESULT StateDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    // A null slot means m_state keeps no matrix for this state. FakeDevice::SetTransform writes
    // through the same lookup, so both accept the same states.
    D3DMATRIX* slot = m_state.Transform(state);
    return slot != nullptr ? CopyOut(*slot, matrix) : D3DERR_INVALIDCALL;
}

HRESULT StateDevice::GetViewport(D3DVIEWPORT9* viewport) {
    return CopyOut(m_state.viewport, viewport);
}

HRESULT StateDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_state.material = *material;
    return D3D_OK;
}

HRESULT StateDevice::GetMaterial(D3DMATERIAL9* material) {
    return CopyOut(m_state.material, material);
}

HRESULT StateDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (light == nullptr || index >= m_state.lights.size()) {
        return D3DERR_INVALIDCALL;
    }
    m_state.lights[index] = *light;
    return D3D_OK;
}

HRESULT StateDevice::LightEnable(DWORD index, BOOL enable) {
    if (index >= m_state.lights.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Only lights was measured above, so lightEnabled must be at least as long.
    m_state.lightEnabled[index] = enable;
    return D3D_OK;
}

HRESULT StateDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return m_state.GetRenderState(state, value);
}

HRESULT StateDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= kD3DSamplerCount || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = m_textures[stage].Share();
    return D3D_OK;
}

HRESULT StateDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                          DWORD* value) {
    return m_state.GetStageState(stage, type, value);
}

HRESULT StateDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    return m_state.GetSamplerState(sampler, type, value);
}

HRESULT StateDevice::GetFVF(DWORD* fvf) {
    return CopyOut(m_state.fvf, fvf);
}

HRESULT StateDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (shader == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *shader = m_vertexShader.Share();
    return D3D_OK;
}

HRESULT StateDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return m_state.GetVertexConstants(start, data, count);
}

HRESULT StateDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (shader == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *shader = m_pixelShader.Share();
    return D3D_OK;
}

HRESULT StateDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return m_state.GetPixelConstants(start, data, count);
}

// Leaves m_state alone: render states, constants and the FVF outlive the bindings. Offset and
// stride are zeroed because they mean nothing without their stream.
void StateDevice::UnbindResources() {
    for (auto& texture : m_textures) {
        texture.Reset();
    }
    m_stream.Reset();
    m_streamOffset = m_streamStride = 0;
    m_indices.Reset();
    m_vertexShader.Reset();
    m_pixelShader.Reset();
}

} // namespace qzd3d9
