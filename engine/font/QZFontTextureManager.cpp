/*
 * Routes glyph requests to the container of the selected font style. Select finds a matching
 * container or builds one, and Begin, GetGlyph and End all act on that current container. The
 * selection therefore has to stay the same from Begin to End, or End would reach a different
 * container from the one that was begun.
 */
#include "engine/font/QZFontTextureManager.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"

#include <algorithm>
#include <climits>

void CQZFontTextureManager::Clear() {
    // This pointer does not own its container, so it is dropped before the containers are
    // destroyed.
    m_pCurrent = nullptr;
    m_containers.clear();
}

CFontTextureContainer* CQZFontTextureManager::FindOrCreate(int height, const char* face, int bold,
                                                           int italic, int underline,
                                                           int strikeout) {
    for (const auto& container : m_containers) {
        if (container->Matches(height, face, bold, italic, underline, strikeout)) {
            return container.get();
        }
    }
    auto container = std::make_unique<CFontTextureContainer>();
    // Capacities are int, so a count above INT_MAX is capped rather than turning negative.
    container->SetCapacity(static_cast<int>(std::min<std::uint32_t>(m_glyphCount, INT_MAX)));
    container->Create(height, face, bold, italic, underline, strikeout);
    m_containers.push_back(std::move(container));
    // The vector holds pointers, so a container keeps its address when the vector grows and
    // m_pCurrent stays valid.
    return m_containers.back().get();
}

void CQZFontTextureManager::Select(int height, const char* face, int bold, int italic,
                                   int underline, int strikeout) {
    m_pCurrent = FindOrCreate(height, face, bold, italic, underline, strikeout);
}

void CQZFontTextureManager::Begin() {
    if (m_pCurrent != nullptr) {
        m_pCurrent->Begin();
    }
}

CFontTextureNode* CQZFontTextureManager::GetGlyph(UINT code) {
    if (m_pCurrent == nullptr) {
        return nullptr;
    }
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    // With null operators the node skips writing pixels but still records its code and rectangles.
    IPixelOperator* pixels = info != nullptr ? info->m_alphaTexture.m_pPixelOperator : nullptr;
    IClearRectFunctor* clear = info != nullptr ? info->m_alphaTexture.m_pClearRect : nullptr;
    return m_pCurrent->GetGlyph(code, pixels, clear);
}

void CQZFontTextureManager::End() {
    if (m_pCurrent != nullptr) {
        m_pCurrent->End();
    }
}
