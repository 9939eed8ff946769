#include "engine/render/RenderElementManager.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"

namespace RenderSystem {

CRenderElementManager::CRenderElementManager() : m_bound(11) {
    m_bound.max_load_factor(1.0f);
}

void CRenderElementManager::SetTexture(std::uint32_t stage, TextureHandle handle) {
    auto it = m_bound.find(stage);
    if (it != m_bound.end() && it->second == handle.GetValue()) {
        return;
    }
    if (handle.IsNull() && it == m_bound.end()) {
        // An absent stage counts as holding 0 already.
        return;
    }
    m_bound[stage] = handle.GetValue();
    if (g_pD3DDevice != nullptr) {
        // A handle that names no texture binds none.
        CQZDefoTexture* texture = g_TextureManager.Get(handle);
        g_pD3DDevice->SetTexture(stage, texture != nullptr ? texture->GetTexture() : nullptr);
    }
}

void CRenderElementManager::ClearTexture(std::uint32_t stage) {
    auto it = m_bound.find(stage);
    if (it == m_bound.end() || it->second == 0) {
        return;
    }
    it->second = 0;
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetTexture(stage, nullptr);
    }
}

void CRenderElementManager::Forget() {
    for (auto& [stage, handle] : m_bound) {
        handle = 0;
    }
}

CRenderElementManager::TextureHandle CRenderElementManager::GetBound(std::uint32_t stage) const {
    auto it = m_bound.find(stage);
    return TextureHandle(it != m_bound.end() ? it->second : 0);
}

void OnResetDeviceTextureCache() {
    if (CRenderElementManager* elements = CRenderElementManager::GetInstancePtr()) {
        elements->Forget();
    }
}

} // namespace RenderSystem
