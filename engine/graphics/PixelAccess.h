#pragma once
// Software access to the pixels of a locked surface, one object per format and kind. The
// objects for each format come with the image and pixel-operator code; until it is built the
// factories make none.

#include "platform/d3d9/D3D9Types.h"

class IPixelOperator {
public:
    virtual ~IPixelOperator() = default;
    virtual void SetBuffer(void* bits, int pitch) = 0;
    virtual void SetRect(int x, int y, int width, int height) = 0;
    virtual BYTE* BeginRow() = 0;
    virtual void NextRow() = 0;
    virtual void WritePixel(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual void ReadPixel(BYTE* r, BYTE* g, BYTE* b, BYTE* a) = 0;
};

class IClearRectFunctor {
public:
    virtual ~IClearRectFunctor() = default;
    virtual void Clear(int x, int y, int width, int height, void* bits, int pitch) = 0;
};

class IFillRectFunctor {
public:
    virtual ~IFillRectFunctor() = default;
    virtual void Fill(int x, int y, int width, int height, BYTE r, BYTE g, BYTE b, BYTE a,
                      void* bits, int pitch) = 0;
};

class IRenderPixel {
public:
    virtual ~IRenderPixel() = default;
    virtual void Render(int x, int y, BYTE r, BYTE g, BYTE b, BYTE a, void* bits, int pitch) = 0;
};

// The caller owns what these return; null for a format without such an object.
IRenderPixel* CreateRenderPixel(D3DFORMAT format);
IFillRectFunctor* CreateFillRectFunctor(D3DFORMAT format);
IClearRectFunctor* CreateClearRectFunctor(D3DFORMAT format);
IPixelOperator* CreatePixelOperator(D3DFORMAT format);
