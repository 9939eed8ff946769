#pragma once
// The Direct3D texture a texture handle names, for the binding cache.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3D9.h"

struct _tagQZTexture;

namespace RenderSystem {

// Null for a handle that names no texture.
IDirect3DBaseTexture9* TextureOfHandle(Handle<_tagQZTexture> handle);

} // namespace RenderSystem
