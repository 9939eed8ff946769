#pragma once
// Software access to the pixels of a locked surface, one object per format and kind: reading
// and writing rows of pixels, clearing and filling rectangles, setting single pixels. Each
// object knows the surface's size: a rectangle is clipped to it, and a pixel outside it is
// neither written nor read (it reads as zeros), so a caller's rectangle from font metrics or
// a script never reaches memory before or after the surface's bits.
//
// Colours are bytes 0 to 255. The 16-bit writes and the X8R8G8B8 fill and single-pixel writes
// store the colour multiplied by alpha / 256; the A8R8G8B8 writes and the X8R8G8B8 and R8G8B8
// row writes store it unchanged.

#include "platform/d3d9/D3D9Types.h"

class IPixelOperator {
public:
    virtual ~IPixelOperator() = default;
    // The locked surface: its bits, the bytes per row and its size in pixels.
    virtual void SetBuffer(void* bits, int pitch, int width, int height) = 0;
    virtual void SetRect(int x, int y, int width, int height) = 0;
    // The cursor to the rectangle's first pixel; the address of that pixel, null when it lies
    // outside the surface.
    virtual BYTE* BeginRow() = 0;
    // The cursor to the first pixel of the rectangle's next row.
    virtual void NextRow() = 0;
    // Each moves the cursor one pixel on, inside the surface or not.
    virtual void WritePixel(BYTE r, BYTE g, BYTE b, BYTE a) = 0;
    virtual void ReadPixel(BYTE* r, BYTE* g, BYTE* b, BYTE* a) = 0;
};

class IClearRectFunctor {
public:
    virtual ~IClearRectFunctor() = default;
    // Sets the rectangle's pixels (its part inside the surface) to all-zero bytes.
    virtual void Clear(int x, int y, int width, int height, void* bits, int pitch,
                       int surfaceWidth, int surfaceHeight) = 0;
};

class IFillRectFunctor {
public:
    virtual ~IFillRectFunctor() = default;
    virtual void Fill(int x, int y, int width, int height, BYTE r, BYTE g, BYTE b, BYTE a,
                      void* bits, int pitch, int surfaceWidth, int surfaceHeight) = 0;
};

class IRenderPixel {
public:
    virtual ~IRenderPixel() = default;
    virtual void Render(int x, int y, BYTE r, BYTE g, BYTE b, BYTE a, void* bits, int pitch,
                        int surfaceWidth, int surfaceHeight) = 0;
};

// The caller owns what these return; null for a format without such an object (R8G8B8 has
// only a pixel operator; X1R5G5B5 has none).
IRenderPixel* CreateRenderPixel(D3DFORMAT format);
IFillRectFunctor* CreateFillRectFunctor(D3DFORMAT format);
IClearRectFunctor* CreateClearRectFunctor(D3DFORMAT format);
IPixelOperator* CreatePixelOperator(D3DFORMAT format);
