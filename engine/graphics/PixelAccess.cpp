#include "engine/graphics/PixelAccess.h"

// The pixel operators of each format are not built yet.

IRenderPixel* CreateRenderPixel(D3DFORMAT) {
    return nullptr;
}

IFillRectFunctor* CreateFillRectFunctor(D3DFORMAT) {
    return nullptr;
}

IClearRectFunctor* CreateClearRectFunctor(D3DFORMAT) {
    return nullptr;
}

IPixelOperator* CreatePixelOperator(D3DFORMAT) {
    return nullptr;
}
