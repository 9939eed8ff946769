/*
 * Skips redundant texture binds by comparing handle values per stage, where 0 means nothing is
 * bound. SetTexture and ClearTexture change the cache and the device together. When the device is
 * lost, the stages are unbound before the cache is zeroed, because UnbindCachedStages finds its
 * stages by their non-zero values. After a reset the cache is zeroed again.
 */
#include "engine/render/RenderElementManager.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"

#include <algorithm>

namespace RenderSystem {

CRenderElementManager::CRenderElementManager() : m_bound(11) {
    m_bound.max_load_factor(1.0f);
}

std::uint32_t& CRenderElementManager::Slot(std::uint32_t stage) {
    // For a stage the map lacks, operator[] inserts an entry holding 0, so code that only looks a
    // stage up uses find instead.
    return stage < kDirectStages ? m_direct[stage] : m_bound[stage];
}

void CRenderElementManager::SetTexture(std::uint32_t stage, TextureHandle handle) {
    if (stage >= kDirectStages && handle.IsNull() && m_bound.find(stage) == m_bound.end()) {
        // A stage never bound counts as holding 0 already.
        return;
    }
    std::uint32_t& bound = Slot(stage);
    if (bound == handle.GetValue()) {
        return;
    }
    // Recorded even when the handle names no texture or there is no device: the same handle then
    // returns early above until the stage gets another value or is zeroed.
    bound = handle.GetValue();
    if (g_pD3DDevice != nullptr) {
        // A handle that names no texture binds none.
        CQZDefoTexture* texture = g_TextureManager.Get(handle);
        g_pD3DDevice->SetTexture(stage, texture != nullptr ? texture->GetTexture() : nullptr);
    }
}

void CRenderElementManager::ClearTexture(std::uint32_t stage) {
    std::uint32_t* bound = nullptr;
    if (stage < kDirectStages) {
        bound = &m_direct[stage];
    } else if (auto it = m_bound.find(stage); it != m_bound.end()) {
        bound = &it->second;
    }
    // The cache alone decides: a texture bound through the device directly, on a stage counted as
    // empty, stays bound.
    if (bound == nullptr || *bound == 0) {
        return;
    }
    *bound = 0;
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetTexture(stage, nullptr);
    }
}

void CRenderElementManager::UnbindCachedStages() {
    if (g_pD3DDevice == nullptr) {
        return;
    }
    for (auto& [stage, handle] : m_bound) {
        if (handle != 0) {
            g_pD3DDevice->SetTexture(stage, nullptr);
        }
    }
}

void CRenderElementManager::Forget() {
    std::fill(std::begin(m_direct), std::end(m_direct), 0u);
    // Map entries are zeroed and kept, so a later null handle for such a stage passes the find
    // test in SetTexture and returns at the comparison.
    for (auto& [stage, handle] : m_bound) {
        handle = 0;
    }
}

CRenderElementManager::TextureHandle CRenderElementManager::GetBound(std::uint32_t stage) const {
    if (stage < kDirectStages) {
        return TextureHandle(m_direct[stage]);
    }
    auto it = m_bound.find(stage);
    return TextureHandle(it != m_bound.end() ? it->second : 0);
}

void OnLostDeviceTextureBindings() {
    if (g_pD3DDevice != nullptr) {
        // Every stage, cached or not: the screen adjuster and the render processes also bind
        // through the device directly.
        for (DWORD stage = 0; stage < 16; ++stage) {
            g_pD3DDevice->SetTexture(stage, nullptr);
        }
    }
    if (CRenderElementManager* elements = CRenderElementManager::GetInstancePtr()) {
        elements->UnbindCachedStages();
        elements->Forget();
    }
}

void OnResetDeviceTextureCache() {
    if (CRenderElementManager* elements = CRenderElementManager::GetInstancePtr()) {
        elements->Forget();
    }
}

} // namespace RenderSystem
