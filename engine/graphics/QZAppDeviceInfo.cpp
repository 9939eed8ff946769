/*
 * Picks one Direct3D format each for alpha and opaque textures and render targets, asking the
 * global adapter information what works with the given back buffer format. ChooseFormats walks the
 * four kinds in order, Choose tests the candidates, and Init then builds the pixel access objects
 * for the winner.
 */
#include "engine/graphics/QZAppDeviceInfo.h"

#include "engine/graphics/AdapterInfo.h"

#include <initializer_list>

void CQZTextureFormatInfo::Release() {
    delete m_pRenderPixel;
    delete m_pFillRect;
    delete m_pClearRect;
    delete m_pPixelOperator;
    // Nulled so that a second Release, from Init or the destructor, deletes nothing twice.
    m_pRenderPixel = nullptr;
    m_pFillRect = nullptr;
    m_pClearRect = nullptr;
    m_pPixelOperator = nullptr;
}

void CQZTextureFormatInfo::Init(D3DFORMAT format) {
    Release();
    m_format = format;
    // Any of the four may come back null: for D3DFMT_X1R5G5B5 all of them do, so users must test
    // the pointers.
    m_pRenderPixel = CreateRenderPixel(format);
    m_pFillRect = CreateFillRectFunctor(format);
    m_pClearRect = CreateClearRectFunctor(format);
    m_pPixelOperator = CreatePixelOperator(format);
}

namespace {

// The first usable candidate, or 0; a 32-bit candidate only without force16.
D3DFORMAT Choose(bool target, D3DFORMAT backBuffer, int force16, D3DFORMAT wide,
                 std::initializer_list<D3DFORMAT> narrow) {
    auto usable = [&](D3DFORMAT f) {
        return target ? g_AdapterInfo.IsRenderTargetFormatUsable(backBuffer, f)
                      : g_AdapterInfo.IsTextureFormatUsable(backBuffer, f);
    };
    if (force16 == 0 && usable(wide)) {
        return wide;
    }
    // Tried in the order listed: for the opaque kinds R5G6B5 wins over X1R5G5B5 when both are
    // usable.
    for (D3DFORMAT f : narrow) {
        if (usable(f)) {
            return f;
        }
    }
    return D3DFMT_UNKNOWN;
}

} // namespace

int CQZAppDeviceInfo::ChooseFormats(D3DFORMAT b, int force16) {
    struct Kind {
        CQZTextureFormatInfo* info;
        bool target;
        D3DFORMAT wide;
        std::initializer_list<D3DFORMAT> narrow;
    };
    const Kind kinds[] = {
        {&m_alphaTexture, false, D3DFMT_A8R8G8B8, {D3DFMT_A1R5G5B5}},
        {&m_opaqueTexture, false, D3DFMT_X8R8G8B8, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
        {&m_alphaRenderTarget, true, D3DFMT_A8R8G8B8, {D3DFMT_A1R5G5B5}},
        {&m_opaqueRenderTarget, true, D3DFMT_X8R8G8B8, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
    };
    for (const Kind& kind : kinds) {
        D3DFORMAT chosen = Choose(kind.target, b, force16, kind.wide, kind.narrow);
        if (chosen == D3DFMT_UNKNOWN) {
            return 0;
        }
        kind.info->Init(chosen);
    }
    return 1;
}
