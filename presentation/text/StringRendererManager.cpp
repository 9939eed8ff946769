/*
 * Owns the text buffers and hands them out by index. AddBuffer sets a buffer up completely before
 * storing it, and GetTextBuffer returns a plain pointer that stays good while the list grows,
 * since the list moves only the owning pointers, and dies at Clear.
 */
#include "presentation/text/StringRendererManager.h"

#include "engine/core/QZLogManager.h"

void CStringRendererManager::Clear() {
    m_buffers.clear();
}

int CStringRendererManager::AddBuffer(int fontHeight, const char* face, int areaWidth,
                                      int areaHeight, int cellWidth, int lineHeight, int alignment,
                                      bool fixedPitch) {
    // Taken before the push, so the count equals the place the buffer will get: with two buffers
    // stored, the new one is 2.
    const int index = GetCount();
    auto buffer = std::make_unique<CStringRenderTexture>();
    buffer->CreateFont(fontHeight, face, 0, 0, 0, 0);
    // A failure is only logged; storing the buffer anyway keeps the returned index valid.
    if (!buffer->CreateTexture(static_cast<float>(areaWidth), static_cast<float>(areaHeight))) {
        if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
            log->Write("Text buffer %d: no glyph texture for an area of %d x %d, it shows "
                       "nothing\n",
                       index, areaWidth, areaHeight);
        }
    }
    buffer->SetCellSize(static_cast<float>(cellWidth), static_cast<float>(lineHeight));
    buffer->SetFixedPitch(fixedPitch);
    switch (alignment) {
    case kAlignLeft:
        buffer->AlignLeft();
        break;
    case kAlignRight:
        buffer->AlignRight();
        break;
    case kAlignCenter:
        buffer->AlignCenter();
        break;
    default:
        break;
    }
    m_buffers.push_back(std::move(buffer));
    return index;
}

CStringRenderTexture* CStringRendererManager::GetTextBuffer(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_buffers.size()) {
        return nullptr;
    }
    return m_buffers[static_cast<size_t>(index)].get();
}
