#pragma once
// Numbered presets of fixed-function state: depth and blend presets of render states,
// texture-stage presets and sampler presets. A render process registers them once; render
// objects name them by index. The lists are constants the registrant keeps.

#include "engine/graphics/StateList.h"

#include <cstdint>
#include <vector>

namespace RenderSystem {

class CRenderStateManager {
public:
    using List = const QZStateListEntry*;

    CRenderStateManager() = default;
    virtual ~CRenderStateManager() = default;

    virtual void ClearAll();
    virtual void AddDepthPreset(List list) { m_depth.push_back(list); }
    // Replaces an existing entry; an index beyond the table changes nothing.
    virtual void SetDepthPreset(std::uint32_t index, List list) { Replace(m_depth, index, list); }
    virtual void AddBlendPreset(List list) { m_blend.push_back(list); }
    virtual void SetBlendPreset(std::uint32_t index, List list) { Replace(m_blend, index, list); }
    virtual void AddTextureStagePreset(List list) { m_stage.push_back(list); }
    virtual void SetTextureStagePreset(std::uint32_t index, List list) {
        Replace(m_stage, index, list);
    }
    virtual void AddSamplerPreset(List list) { m_sampler.push_back(list); }
    virtual void SetSamplerPreset(std::uint32_t index, List list) {
        Replace(m_sampler, index, list);
    }
    // An index beyond its table applies nothing and is logged once.
    virtual void ApplyDepthPreset(std::uint32_t index);
    virtual void ApplyBlendPreset(std::uint32_t index);
    virtual void ApplyTextureStagePreset(std::uint32_t index, std::uint32_t stage);
    virtual void ApplySamplerPreset(std::uint32_t index, std::uint32_t sampler);

    std::size_t GetDepthPresetCount() const { return m_depth.size(); }
    std::size_t GetBlendPresetCount() const { return m_blend.size(); }
    std::size_t GetTextureStagePresetCount() const { return m_stage.size(); }
    std::size_t GetSamplerPresetCount() const { return m_sampler.size(); }
    List GetDepthPreset(std::uint32_t index) const { return Find(m_depth, index); }
    List GetBlendPreset(std::uint32_t index) const { return Find(m_blend, index); }
    List GetTextureStagePreset(std::uint32_t index) const { return Find(m_stage, index); }
    List GetSamplerPreset(std::uint32_t index) const { return Find(m_sampler, index); }

private:
    static void Replace(std::vector<List>& table, std::uint32_t index, List list);
    static List Find(const std::vector<List>& table, std::uint32_t index);

    std::vector<List> m_depth;
    std::vector<List> m_blend;
    std::vector<List> m_stage;
    std::vector<List> m_sampler;
};

extern CRenderStateManager g_RenderStateManager;

} // namespace RenderSystem
