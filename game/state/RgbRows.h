#pragma once
// RGB rows (3 bytes a pixel, rows from the top) out of and into a locked surface of a 32-bit
// format, a row at a time: the thumbnails move every pixel of a snap, which the pixel
// operators' one call a pixel makes slow. The caller keeps the rectangle inside the surface.

#include "platform/d3d9/D3D9Types.h"

#include <cstddef>

// False, copying nothing, for a format other than X8R8G8B8 or A8R8G8B8.
bool ReadRgbRows(const void* bits, int pitch, D3DFORMAT format, int width, int height,
                 unsigned char* rgb, std::size_t rgbPitch);
// Each pixel with alpha 255.
bool WriteRgbRows(void* bits, int pitch, D3DFORMAT format, int width, int height,
                  const unsigned char* rgb, std::size_t rgbPitch);
