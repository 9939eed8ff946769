/*
 * Saves and rebinds the device's render target 0 and depth surface, last in, first out. Push
 * stores the references the device hands out, Pop binds them again and then releases them, and
 * Clear releases them without binding anything. Each Push needs its own Pop for the earlier
 * bindings to come back.
 */
#include "engine/render/QZRenderBufferStack.h"

#include "engine/graphics/DirectXGraphics.h"

CRenderBufferInfo::~CRenderBufferInfo() {
    Forget();
}

void CRenderBufferInfo::Forget() {
    if (m_target != nullptr) {
        m_target->Release();
        m_target = nullptr;
    }
    if (m_depth != nullptr) {
        m_depth->Release();
        m_depth = nullptr;
    }
}

void CRenderBufferInfo::Save() {
    // Both getters below add a reference, so a second Save that overwrote the pointers without
    // this would leak the first pair.
    Forget();
    if (g_pD3DDevice == nullptr) {
        return;
    }
    if (FAILED(g_pD3DDevice->GetRenderTarget(0, &m_target))) {
        m_target = nullptr;
    }
    if (FAILED(g_pD3DDevice->GetDepthStencilSurface(&m_depth))) {
        m_depth = nullptr;
    }
}

void CRenderBufferInfo::Restore() {
    if (g_pD3DDevice != nullptr) {
        // Render target 0 can never be unset; without a saved one the current one stays.
        if (m_target != nullptr) {
            g_pD3DDevice->SetRenderTarget(0, m_target);
        }
        g_pD3DDevice->SetDepthStencilSurface(m_depth);
    }
    // The device keeps its own references to what is bound, so these can go once the binding is
    // done.
    Forget();
}

CQZRenderBufferStack::~CQZRenderBufferStack() {
    Clear();
}

void CQZRenderBufferStack::Clear() {
    for (CRenderBufferInfo* entry : m_entries) {
        delete entry;
    }
    m_entries.clear();
}

void CQZRenderBufferStack::Push() {
    auto* entry = new CRenderBufferInfo();
    entry->Save();
    m_entries.push_back(entry);
}

void CQZRenderBufferStack::Pop() {
    if (m_entries.empty()) {
        return;
    }
    CRenderBufferInfo* entry = m_entries.back();
    m_entries.pop_back();
    entry->Restore();
    delete entry;
}

void CQZRenderBufferStack::PopAll() {
    while (!m_entries.empty()) {
        Pop();
    }
}
