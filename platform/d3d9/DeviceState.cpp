/*
 * Holds the fixed-function and shader constant state of a Direct3D 9 device as plain arrays, and
 * does the arithmetic that checks a draw's vertex layout and indices. SetDefaults writes the
 * starting values, after which the setters and getters test their arguments before touching a
 * table and answer D3DERR_INVALIDCALL with nothing changed. The free functions keep no state:
 * ParseFvf turns an FVF code into elements with byte offsets and checks its total against
 * FvfVertexSize, IndexCountOf gives the number of indices a draw consumes, and IndicesInRange
 * tests their values against the vertex count.
 */
#include "platform/d3d9/DeviceState.h"

#include <cstdint>
#include <cstring>

namespace qzd3d9 {

D3DMATRIX IdentityMatrix() {
    // The braces zero all sixteen elements, so only the diagonal needs setting.
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

void DeviceState::SetDefaults(bool autoDepth, UINT width, UINT height) {
    // Clearing comes first, so each render state not listed below starts at 0; a default that is
    // not zero needs its own line here.
    renderStates.fill(0);
    auto rs = [this](D3DRENDERSTATETYPE state, DWORD value) { renderStates[state] = value; };
    rs(D3DRS_ZENABLE, autoDepth ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, 1);
    rs(D3DRS_SPECULARMATERIALSOURCE, 2);
    // Render states are DWORDs, so a float one is stored by its bit pattern: 0x3F800000 is 1.0f.
    rs(D3DRS_POINTSIZE, 0x3F800000u);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

    for (DWORD i = 0; i < kD3DTextureStageCount; ++i) {
        auto& s = stages[i];
        s.fill(0);
        // Only stage 0 starts enabled. The first stage whose colour operation is DISABLE ends the
        // texture cascade, so stage 1 stops it by default.
        s[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
        s[D3DTSS_TEXCOORDINDEX] = i;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& s : samplers) {
        s.fill(0);
        s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Must stay explicit: a value-initialised matrix is all zeros, which would collapse every
    // vertex.
    world = view = projection = IdentityMatrix();
    textureTransforms.fill(IdentityMatrix());
    viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    material = D3DMATERIAL9{};
    lights.fill(D3DLIGHT9{});
    lightEnabled.fill(FALSE);
    fvf = 0;
}

HRESULT DeviceState::SetRenderState(DWORD state, DWORD value) {
    if (state >= renderStates.size()) {
        return D3DERR_INVALIDCALL;
    }
    renderStates[state] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetRenderState(DWORD state, DWORD* value) const {
    // The null test also covers the write below; on failure the caller's variable keeps its old
    // value.
    if (value == nullptr || state >= renderStates.size()) {
        return D3DERR_INVALIDCALL;
    }
    *value = renderStates[state];
    return D3D_OK;
}

HRESULT DeviceState::SetStageState(DWORD stage, DWORD type, DWORD value) {
    // Both indices are checked because the table is nested: a type past the end of one stage's row
    // would otherwise reach into the next stage's states.
    if (stage >= stages.size() || type >= kD3DTextureStageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    stages[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetStageState(DWORD stage, DWORD type, DWORD* value) const {
    if (value == nullptr || stage >= stages.size() || type >= kD3DTextureStageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    *value = stages[stage][type];
    return D3D_OK;
}

HRESULT DeviceState::SetSamplerState(DWORD sampler, DWORD type, DWORD value) {
    if (sampler >= samplers.size() || type >= kD3DSamplerStateCount) {
        return D3DERR_INVALIDCALL;
    }
    samplers[sampler][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetSamplerState(DWORD sampler, DWORD type, DWORD* value) const {
    if (value == nullptr || sampler >= samplers.size() || type >= kD3DSamplerStateCount) {
        return D3DERR_INVALIDCALL;
    }
    *value = samplers[sampler][type];
    return D3D_OK;
}

// Maps a transform state to the matrix stored for it and returns a pointer into this object, so a
// write through it changes the device state directly. Callers must handle nullptr, the answer for
// any state without a slot.
D3DMATRIX* DeviceState::Transform(DWORD state) {
    switch (state) {
    case D3DTS_WORLD:
        return &world;
    case D3DTS_VIEW:
        return &view;
    case D3DTS_PROJECTION:
        return &projection;
    default:
        // With eight texture matrices, D3DTS_TEXTURE0 + 7 is the last state accepted; the lower
        // bound keeps the subtraction below from wrapping.
        if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + textureTransforms.size()) {
            return &textureTransforms[state - D3DTS_TEXTURE0];
        }
        return nullptr;
    }
}

namespace {

// Shared by the vertex and pixel setters; start and count are in registers of four floats, and
// registers is the size of the whole file.
HRESULT CopyIn(float* file, UINT registers, UINT start, const float* data, UINT count) {
    // Testing start first keeps registers - start from wrapping, and subtracting avoids the
    // overflow that start + count could have. With 256 registers and start 250, a count of 6
    // passes and 7 fails.
    if (data == nullptr || start > registers || count > registers - start) {
        return D3DERR_INVALIDCALL;
    }
    // Register 10 begins at float 40, and each register copied is 16 bytes.
    std::memcpy(file + start * 4, data, count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT CopyOut(const float* file, UINT registers, UINT start, float* data, UINT count) {
    if (data == nullptr || start > registers || count > registers - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(data, file + start * 4, count * 4 * sizeof(float));
    return D3D_OK;
}

} // namespace

HRESULT DeviceState::SetVertexConstants(UINT start, const float* data, UINT count) {
    return CopyIn(vsConstants.data(), kVertexConstantRegisters, start, data, count);
}

HRESULT DeviceState::GetVertexConstants(UINT start, float* data, UINT count) const {
    return CopyOut(vsConstants.data(), kVertexConstantRegisters, start, data, count);
}

HRESULT DeviceState::SetPixelConstants(UINT start, const float* data, UINT count) {
    return CopyIn(psConstants.data(), kPixelConstantRegisters, start, data, count);
}

HRESULT DeviceState::GetPixelConstants(UINT start, float* data, UINT count) const {
    return CopyOut(psConstants.data(), kPixelConstantRegisters, start, data, count);
}

// Adds up the bytes of the components the FVF names. XYZ with a normal, a diffuse colour and one
// two-float texture set gives 12 + 12 + 4 + 8 = 36.
UINT FvfVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        size = 12;
        break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW:
    // Each blend weight adds one float to the 12 bytes of XYZ, so B1 is 16 and B5 is 32.
    case D3DFVF_XYZB1:
        size = 16;
        break;
    case D3DFVF_XYZB2:
        size = 20;
        break;
    case D3DFVF_XYZB3:
        size = 24;
        break;
    case D3DFVF_XYZB4:
        size = 28;
        break;
    case D3DFVF_XYZB5:
        size = 32;
        break;
    default:
        break;
    }
    if (fvf & D3DFVF_NORMAL) {
        size += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        size += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        size += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        size += 4;
    }
    UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field is wider than the eight sets an FVF can describe, and the shift below has
    // format bits for eight only.
    if (texCount > 8) {
        texCount = 8;
    }
    for (UINT i = 0; i < texCount; ++i) {
        // Two bits per set, starting at bit 16: set 3 is read from bits 22 and 23. A two-float set
        // is coded as 0, so an FVF with no format bits gets 8 bytes per set.
        switch ((fvf >> (16 + i * 2)) & 3) {
        case D3DFVF_TEXTUREFORMAT1:
            size += 4;
            break;
        case D3DFVF_TEXTUREFORMAT2:
            size += 8;
            break;
        case D3DFVF_TEXTUREFORMAT3:
            size += 12;
            break;
        default:
            size += 16;
            break;
        }
    }
    return size;
}

// Walks the FVF in the order its components lie in memory, giving each the running offset. The
// stride is filled in even when the result is not drawable; drawable turns true only at the very
// end, so each early return leaves it false.
FvfLayout ParseFvf(DWORD fvf) {
    FvfLayout layout;
    layout.stride = FvfVertexSize(fvf);
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ) {
        return layout;
    }
    UINT offset = 0;
    // The order of the calls to add is the vertex layout itself; moving one would shift the
    // offsets of all that follow. At most 13 elements result (position, normal, point size, two
    // colours, eight texture sets), within the array's 16.
    auto add = [&](FvfElement::Usage usage, UINT index, UINT components, bool bytes) {
        layout.elements[layout.count++] = FvfElement{usage, index, offset, components, bytes};
        // A colour has four components but is packed in 4 bytes, not 16.
        offset += bytes ? 4 : components * 4;
    };
    add(FvfElement::Position, 0, 3, false);
    if (fvf & D3DFVF_NORMAL) {
        add(FvfElement::Normal, 0, 3, false);
    }
    if (fvf & D3DFVF_PSIZE) {
        add(FvfElement::PointSize, 0, 1, false);
    }
    if (fvf & D3DFVF_DIFFUSE) {
        add(FvfElement::Color, 0, 4, true);
    }
    if (fvf & D3DFVF_SPECULAR) {
        add(FvfElement::Color, 1, 4, true);
    }
    UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) {
        return layout;
    }
    for (UINT i = 0; i < texCount; ++i) {
        // Indexed by the two-bit format code, whose values do not follow the component count: 0
        // means two floats and 3 means one.
        static constexpr UINT kComponents[4] = {2, 3, 4, 1};
        add(FvfElement::TexCoord, i, kComponents[(fvf >> (16 + i * 2)) & 3], false);
    }
    // Cross-checks the offsets added here against the size FvfVertexSize worked out separately, so
    // a component handled in only one of the two functions makes the format undrawable.
    layout.drawable = offset == layout.stride;
    return layout;
}

UINT IndexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    // Without this, an empty strip or fan would report 1 or 2 indices instead of none.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case D3DPT_POINTLIST:
        return primitiveCount;
    case D3DPT_LINELIST:
        return primitiveCount * 2;
    case D3DPT_LINESTRIP:
        return primitiveCount + 1;
    case D3DPT_TRIANGLELIST:
        return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    // The first triangle takes three indices and each later one adds one, so 4 triangles need 6.
    case D3DPT_TRIANGLEFAN:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

// Reads count indices beginning at index number first, and stops at the first that lands outside
// the vertices once baseVertex is added. A count of 0 passes. Any format other than D3DFMT_INDEX16
// is read as 32-bit.
bool IndicesInRange(const void* indices, D3DFORMAT format, UINT first, UINT count, INT baseVertex,
                    UINT vertexCount) {
    const auto* bytes = static_cast<const std::uint8_t*>(indices);
    for (UINT i = 0; i < count; ++i) {
        // Signed 64 bits hold any 32-bit index plus a negative or positive base without wrapping:
        // index 2 with base -3 gives -1 and is refused.
        std::int64_t value;
        if (format == D3DFMT_INDEX16) {
            std::uint16_t v;
            // memcpy allows index data at any alignment.
            std::memcpy(&v, bytes + (static_cast<size_t>(first) + i) * 2, 2);
            value = v;
        } else {
            std::uint32_t v;
            std::memcpy(&v, bytes + (static_cast<size_t>(first) + i) * 4, 4);
            value = v;
        }
        value += baseVertex;
        if (value < 0 || value >= static_cast<std::int64_t>(vertexCount)) {
            return false;
        }
    }
    return true;
}

} // namespace qzd3d9
