#pragma once
// What the layer knows of each pixel format: size, whether it has a real alpha, and which
// formats a device answers for (the same table on every backend).

#include "platform/d3d9/D3D9Types.h"

#include <cstddef>

namespace qzd3d9 {

// 0 for a format the layer cannot hold in memory.
UINT BytesPerPixel(D3DFORMAT format);
bool IsColorFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// X8R8G8B8 and X1R5G5B5: the unused bits read back as ones and sample as opaque.
bool HasUnusedAlphaBits(D3DFORMAT format);
// Sets the unused bits of a row of pixels of such a format.
void FillUnusedAlpha(D3DFORMAT format, void* row, UINT pixels);

// The answers of CheckDeviceFormat: colour formats for textures and render targets, depth
// formats for depth-stencil surfaces.
HRESULT CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
// The back-buffer formats a device is made with.
bool IsBackBufferFormat(D3DFORMAT format);

UINT RoundUpToPow2(UINT value);

} // namespace qzd3d9
