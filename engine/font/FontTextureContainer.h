#pragma once
// The glyph cache of one font (height, face and style): a fixed set of glyph textures reused
// least recently used first, and the font's own rasteriser.

#include "engine/core/QZUseHistoryVector.h"
#include "engine/font/AAFontFactoryEX.h"
#include "engine/font/FontTextureNode.h"

#include <string>

class CFontTextureContainer {
public:
    // Glyph textures are the first of these strictly larger than the font height.
    static constexpr int kSides[] = {16, 32, 64, 128, 256, 512};
    // -1 when the height is 512 or more: no texture can be made then.
    static int SideFor(int fontHeight);

    CFontTextureContainer() = default;
    CFontTextureContainer(const CFontTextureContainer&) = delete;
    CFontTextureContainer& operator=(const CFontTextureContainer&) = delete;
    virtual ~CFontTextureContainer();

    // Every node's texture released and its code emptied.
    virtual void Clear();
    virtual void SetCapacity(int count);
    // The nodes' textures in the device's alpha texture format, then the font.
    virtual void Create(int height, const char* face, int bold, int italic, int underline,
                        int strikeout);
    virtual bool Matches(int height, const char* face, int bold, int italic, int underline,
                         int strikeout) const;
    virtual void Begin();
    // The node holding the glyph: found, or the least recently used one rendered again.
    // Null only when the container has no nodes.
    virtual CFontTextureNode* GetGlyph(UINT code, IPixelOperator* pixels, IClearRectFunctor* clear);
    virtual void End();
    // Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strikeout; each set when non-zero.
    virtual int StyleBits(int bold, int italic, int underline, int strikeout) const;

    int GetCapacity() const { return m_capacity; }
    int GetSide() const { return m_side; }
    CQZUseHistoryVector<CFontTextureNode>& GetNodes() { return m_nodes; }
    CAAFontFactoryEX& GetRasteriser() { return m_rasteriser; }

private:
    CQZUseHistoryVector<CFontTextureNode> m_nodes;
    int m_capacity = 0;
    std::string m_face;
    int m_height = 0;
    int m_styleBits = 0;
    int m_side = -1;
    CAAFontFactoryEX m_rasteriser;
    HDC m_dc = nullptr;
};
