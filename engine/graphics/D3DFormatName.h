#pragma once
// Format names for log lines.

#include "platform/d3d9/D3D9Types.h"

// The enumerator name without "D3DFMT_", "UNKNOWN" for 0, "" for anything that is no
// Direct3D 9 format up to CxV8U8 or one of the FOURCC formats DXT1-DXT5, YUY2, UYVY,
// G8R8_G8B8 and R8G8_B8G8.
const char* GetD3DFormatName(D3DFORMAT format);
