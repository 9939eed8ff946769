/*
 * Fills the shader-constant blocks, uploads their counted registers to the device and registers
 * new blocks with their managers. The public count can hold any value, so it is clamped before it
 * serves as an index or an upload size. Uploads start at register 0 and are skipped without a
 * device.
 */
#include "engine/render/ShaderParamInfo.h"

#include "engine/graphics/DirectXGraphics.h"

#include <algorithm>
#include <memory>

VSParamManager& g_VSParamManager = *new VSParamManager();
PSParamManager& g_PSParamManager = *new PSParamManager();

void CVSParamInfo::Apply() {
    int upload = std::clamp(count, 0, kVSParamRegisters);
    if (upload != 0 && g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetVertexShaderConstantF(0, &registers[0].x, static_cast<UINT>(upload));
    }
}

void CPSParamInfo::Append(const D3DXVECTOR4* data, std::uint32_t n) {
    int first = std::clamp(count, 0, kPSParamRegisters);
    // Added in 64 bits so that a huge n cannot wrap past the test; 30 counted registers plus 3 is
    // refused whole.
    if (data == nullptr || std::uint64_t(first) + n > kPSParamRegisters) {
        return;
    }
    std::copy(data, data + n, registers + first);
    count = first + static_cast<int>(n);
}

void CPSParamInfo::Set(std::uint32_t first, const D3DXVECTOR4* data, std::uint32_t n) {
    if (data == nullptr || std::uint64_t(first) + n > kPSParamRegisters) {
        return;
    }
    std::copy(data, data + n, registers + first);
    // Gaps count too: with count 2, setting 2 registers from 5 gives count 7, and registers 2 to 4
    // are uploaded as they stand.
    count = std::max(count, static_cast<int>(first + n));
}

void CPSParamInfo::Apply() {
    int upload = std::clamp(count, 0, kPSParamRegisters);
    if (upload != 0 && g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetPixelShaderConstantF(0, &registers[0].x, static_cast<UINT>(upload));
    }
}

CVSParamInfo* CreateVSParamInfo(VSParamHandle* handle) {
    auto block = std::make_unique<CVSParamInfo>();
    // Taken before the move, which empties block.
    CVSParamInfo* made = block.get();
    made->count = 0;
    made->worldViewProjectionRegister = -1;
    return AddOwned(g_VSParamManager, std::move(block), handle) != 0 ? made : nullptr;
}

CPSParamInfo* CreatePSParamInfo(PSParamHandle* handle) {
    auto block = std::make_unique<CPSParamInfo>();
    CPSParamInfo* made = block.get();
    made->count = 0;
    return AddOwned(g_PSParamManager, std::move(block), handle) != 0 ? made : nullptr;
}
