#pragma once
// The state a Direct3D 9 device keeps between calls, with its defaults, and the checks every
// backend makes before it touches memory: shared by the GL backend and the recording fake.

#include "platform/d3d9/D3D9Types.h"

#include <array>
#include <cstddef>

namespace qzd3d9 {

constexpr UINT kVertexConstantRegisters = 256;
constexpr UINT kPixelConstantRegisters = 32;
constexpr DWORD kMaxTransformIndex = 512;

struct DeviceState {
    std::array<DWORD, kD3DRenderStateCount> renderStates{};
    std::array<std::array<DWORD, kD3DTextureStageStateCount>, kD3DTextureStageCount> stages{};
    std::array<std::array<DWORD, kD3DSamplerStateCount>, kD3DSamplerCount> samplers{};
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    std::array<D3DMATRIX, 8> textureTransforms{};
    D3DVIEWPORT9 viewport{};
    D3DMATERIAL9 material{};
    std::array<D3DLIGHT9, 8> lights{};
    std::array<BOOL, 8> lightEnabled{};
    DWORD fvf = 0;
    std::array<float, kVertexConstantRegisters * 4> vsConstants{};
    std::array<float, kPixelConstantRegisters * 4> psConstants{};

    // Direct3D 9's state after creation or Reset: stage 0 MODULATE / SELECTARG1, the other
    // stages DISABLE, LIGHTING TRUE, CULLMODE CCW, identity transforms, the viewport over the
    // whole back buffer. Constants are kept, as Direct3D 9 keeps them.
    void SetDefaults(bool autoDepth, UINT width, UINT height);

    // Each setter checks its index and answers D3DERR_INVALIDCALL for one outside its table.
    HRESULT SetRenderState(DWORD state, DWORD value);
    HRESULT GetRenderState(DWORD state, DWORD* value) const;
    HRESULT SetStageState(DWORD stage, DWORD type, DWORD value);
    HRESULT GetStageState(DWORD stage, DWORD type, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, DWORD type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, DWORD type, DWORD* value) const;
    D3DMATRIX* Transform(DWORD state);
    HRESULT SetVertexConstants(UINT start, const float* data, UINT count);
    HRESULT GetVertexConstants(UINT start, float* data, UINT count) const;
    HRESULT SetPixelConstants(UINT start, const float* data, UINT count);
    HRESULT GetPixelConstants(UINT start, float* data, UINT count) const;
};

D3DMATRIX IdentityMatrix();

// One vertex element of a flexible vertex format.
struct FvfElement {
    enum Usage { Position, Normal, PointSize, Color, TexCoord };
    Usage usage;
    UINT usageIndex;
    UINT offset;
    // Floats, or 4 normalised bytes in BGRA order for colours.
    UINT components;
    bool bgraBytes;
};

struct FvfLayout {
    std::array<FvfElement, 16> elements{};
    UINT count = 0;
    UINT stride = 0;
    // False for formats the layer does not draw (pre-transformed or blended positions).
    bool drawable = false;
};

FvfLayout ParseFvf(DWORD fvf);
// Direct3D 9's vertex size of a flexible vertex format.
UINT FvfVertexSize(DWORD fvf);

// Index count of a draw; 0 for an unknown primitive type.
UINT IndexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount);

// The vertex range a draw reads must lie inside the vertices that exist; index values are
// checked one by one against that count.
bool IndicesInRange(const void* indices, D3DFORMAT format, UINT first, UINT count, INT baseVertex,
                    UINT vertexCount);

} // namespace qzd3d9
