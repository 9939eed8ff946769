/*
 * Keeps four tables of state-list pointers and hands the list at a given index to the matching
 * apply function. Each Apply method looks its list up with Find, whose null answer covers both an
 * index past the table and a null entry. Either case is logged and leaves the device state as it
 * was.
 */
#include "engine/render/RenderStateManager.h"

#include "engine/render/RenderLog.h"

namespace RenderSystem {

CRenderStateManager g_RenderStateManager;

// Numbering restarts at 0 in each table, so presets must be added again in the order their indices
// expect.
void CRenderStateManager::ClearAll() {
    m_depth.clear();
    m_blend.clear();
    m_stage.clear();
    m_sampler.clear();
}

void CRenderStateManager::Replace(std::vector<List>& table, std::uint32_t index, List list) {
    // With three presets, index 3 is already outside.
    if (index < table.size()) {
        table[index] = list;
    }
}

CRenderStateManager::List CRenderStateManager::Find(const std::vector<List>& table,
                                                    std::uint32_t index) {
    return index < table.size() ? table[index] : nullptr;
}

void CRenderStateManager::ApplyDepthPreset(std::uint32_t index) {
    if (List list = Find(m_depth, index)) {
        ApplyRenderStateList(list);
    } else {
        LogOncePerValue("Unknown depth preset", index);
    }
}

void CRenderStateManager::ApplyBlendPreset(std::uint32_t index) {
    if (List list = Find(m_blend, index)) {
        ApplyRenderStateList(list);
    } else {
        LogOncePerValue("Unknown blend preset", index);
    }
}

void CRenderStateManager::ApplyTextureStagePreset(std::uint32_t index, std::uint32_t stage) {
    if (List list = Find(m_stage, index)) {
        ApplyTextureStageStateList(stage, list);
    } else {
        LogOncePerValue("Unknown texture-stage preset", index);
    }
}

void CRenderStateManager::ApplySamplerPreset(std::uint32_t index, std::uint32_t sampler) {
    if (List list = Find(m_sampler, index)) {
        ApplySamplerStateList(sampler, list);
    } else {
        LogOncePerValue("Unknown sampler preset", index);
    }
}

} // namespace RenderSystem
