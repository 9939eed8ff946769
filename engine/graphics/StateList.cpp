/*
 * Sends lists of state and value pairs to the device in list order, so a later entry for the same
 * state wins. The three appliers differ only in the device call and its stage or sampler index.
 * Without a device or a list they do nothing.
 */
#include "engine/graphics/StateList.h"

#include "engine/graphics/DirectXGraphics.h"
#include "platform/d3d9/D3D9.h"

void ApplyRenderStateList(const QZStateListEntry* list) {
    IDirect3DDevice9* device = g_pD3DDevice;
    // The null tests must come before list->state is read. The end entry's value is never used: a
    // list of one pair and the end marker makes one call.
    for (; device != nullptr && list != nullptr && list->state != kStateListEnd; ++list) {
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(list->state), list->value);
    }
}

void ApplyTextureStageStateList(DWORD stage, const QZStateListEntry* list) {
    IDirect3DDevice9* device = g_pD3DDevice;
    for (; device != nullptr && list != nullptr && list->state != kStateListEnd; ++list) {
        device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(list->state),
                                     list->value);
    }
}

void ApplySamplerStateList(DWORD sampler, const QZStateListEntry* list) {
    IDirect3DDevice9* device = g_pD3DDevice;
    for (; device != nullptr && list != nullptr && list->state != kStateListEnd; ++list) {
        device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(list->state),
                                list->value);
    }
}
