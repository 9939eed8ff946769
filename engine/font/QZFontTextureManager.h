#pragma once
// The glyph cache: one container per font style, made on first use and kept until Clear. The
// calling order is Select, Begin, any number of GetGlyph, End.

#include "engine/font/FontTextureContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CQZFontTextureManager {
public:
    CQZFontTextureManager() = default;
    CQZFontTextureManager(const CQZFontTextureManager&) = delete;
    CQZFontTextureManager& operator=(const CQZFontTextureManager&) = delete;
    virtual ~CQZFontTextureManager() { Clear(); }

    virtual void Clear();
    // Glyph textures per container, for containers made afterwards.
    virtual void SetGlyphCount(std::uint32_t count) { m_glyphCount = count; }
    virtual CFontTextureContainer* FindOrCreate(int height, const char* face, int bold, int italic,
                                                int underline, int strikeout);
    virtual void Select(int height, const char* face, int bold, int italic, int underline,
                        int strikeout);
    // Without a selected container these do nothing and GetGlyph gives null.
    virtual void Begin();
    virtual CFontTextureNode* GetGlyph(UINT code);
    virtual void End();

    std::uint32_t GetGlyphCount() const { return m_glyphCount; }
    std::size_t GetContainerCount() const { return m_containers.size(); }
    CFontTextureContainer* GetCurrent() const { return m_pCurrent; }

private:
    std::vector<std::unique_ptr<CFontTextureContainer>> m_containers;
    CFontTextureContainer* m_pCurrent = nullptr;
    std::uint32_t m_glyphCount = 0;
};
