/*
 * Serves glyphs from a fixed set of nodes, rendering a character only when no node holds its code.
 * Create gives the nodes their textures and sets up the rasteriser, and Begin opens a device
 * context for it. GetGlyph first searches the nodes, and on a miss takes the least recent one over
 * and uploads the new bitmap into it. End closes the context, after which a new glyph needs
 * another Begin.
 */
#include "engine/font/FontTextureContainer.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"

int CFontTextureContainer::SideFor(int fontHeight) {
    for (int side : kSides) {
        // A height of 31 gets side 32, but 32 itself gets 64.
        if (side > fontHeight) {
            return side;
        }
    }
    return -1;
}

CFontTextureContainer::~CFontTextureContainer() {
    End();
}

void CFontTextureContainer::Clear() {
    m_nodes.ResetCursor();
    while (CFontTextureNode* node = m_nodes.NextInStorageOrder()) {
        node->Release();
    }
}

// Must come before Create, which makes textures only for the nodes that exist by then.
void CFontTextureContainer::SetCapacity(int count) {
    m_capacity = count;
    m_nodes.Alloc(count);
}

void CFontTextureContainer::Create(int height, const char* face, int bold, int italic,
                                   int underline, int strikeout) {
    // A side of -1 makes every node refuse a texture; a node without one still gets its rectangles
    // and advance.
    m_side = SideFor(height);
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    const D3DFORMAT format = info != nullptr ? info->m_alphaTexture.m_format : D3DFMT_UNKNOWN;
    m_nodes.ResetCursor();
    while (CFontTextureNode* node = m_nodes.NextInStorageOrder()) {
        node->CreateTexture(format, m_side, height);
    }
    m_rasteriser.Create(height, face, bold, italic, underline, strikeout);
    m_face = face != nullptr ? face : "";
    m_height = height;
    m_styleBits = StyleBits(bold, italic, underline, strikeout);
}

bool CFontTextureContainer::Matches(int height, const char* face, int bold, int italic,
                                    int underline, int strikeout) const {
    // Equal under code page 932's comparison is equal byte for byte.
    return height == m_height && m_face == (face != nullptr ? face : "") &&
           StyleBits(bold, italic, underline, strikeout) == m_styleBits;
}

void CFontTextureContainer::Begin() {
    // Closes a context left open by an earlier Begin, which would otherwise leak when m_dc is
    // overwritten.
    End();
    m_dc = CreateCompatibleDC(nullptr);
    m_rasteriser.Begin(m_dc);
}

CFontTextureNode* CFontTextureContainer::GetGlyph(UINT code, IPixelOperator* pixels,
                                                  IClearRectFunctor* clear) {
    // Code 0xFFFFFFFF would turn into -1, the mark of an empty node, which is why the search tests
    // for -1 separately.
    const int wanted = static_cast<int>(code);
    m_nodes.ResetCursor();
    while (CFontTextureNode* node = m_nodes.NextInStorageOrder()) {
        // An empty node holds nothing, whatever code is asked for.
        if (node->GetCode() != -1 && node->GetCode() == wanted) {
            m_nodes.Touch(m_nodes.IndexOf(node));
            return node;
        }
    }
    CFontTextureNode* node = m_nodes.GetLeastRecent();
    if (node == nullptr) {
        return nullptr;
    }
    node->SetCode(wanted);
    m_nodes.RotateLastToFront();
    int width = 0, height = 0, originX = 0, top = 0, advanceX = 0, advanceY = 0, pitch = 0;
    BYTE* bits =
        m_rasteriser.GetGlyph(code, width, height, originX, top, advanceX, advanceY, pitch);
    node->Upload(wanted, bits, originX, top, width, height, pitch, pixels, clear);
    // Upload does not set the advance, so it is stored here; otherwise the node would keep that of
    // its previous character.
    node->SetAdvance(advanceX);
    return node;
}

void CFontTextureContainer::End() {
    if (m_dc != nullptr) {
        // The rasteriser takes its font out of the context before the context is deleted.
        m_rasteriser.End();
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
}

int CFontTextureContainer::StyleBits(int bold, int italic, int underline, int strikeout) const {
    return (bold != 0 ? 1 : 0) | (italic != 0 ? 2 : 0) | (underline != 0 ? 4 : 0) |
           (strikeout != 0 ? 8 : 0);
}
