#pragma once
// The formats chosen once, for the whole run, for four kinds of resource, with the pixel
// access objects that write into each.

#include "engine/graphics/PixelAccess.h"

class CQZTextureFormatInfo {
public:
    CQZTextureFormatInfo() = default;
    CQZTextureFormatInfo(const CQZTextureFormatInfo&) = delete;
    CQZTextureFormatInfo& operator=(const CQZTextureFormatInfo&) = delete;
    virtual ~CQZTextureFormatInfo() { Release(); }
    virtual void Release();
    virtual void Init(D3DFORMAT format);

    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    IRenderPixel* m_pRenderPixel = nullptr;
    IFillRectFunctor* m_pFillRect = nullptr;
    IClearRectFunctor* m_pClearRect = nullptr;
    IPixelOperator* m_pPixelOperator = nullptr;
};

class CQZAppDeviceInfo {
public:
    CQZAppDeviceInfo() = default;
    virtual ~CQZAppDeviceInfo() = default;
    // 1 when every kind found a usable format; a kind without one stops the choice there and
    // answers 0, the kinds before it staying chosen.
    virtual int ChooseFormats(D3DFORMAT backBufferFormat, int force16);

    CQZTextureFormatInfo m_alphaTexture;
    CQZTextureFormatInfo m_opaqueTexture;
    CQZTextureFormatInfo m_alphaRenderTarget;
    CQZTextureFormatInfo m_opaqueRenderTarget;
};
