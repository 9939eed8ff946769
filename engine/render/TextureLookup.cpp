#include "engine/render/TextureLookup.h"

namespace RenderSystem {

// PHASE-2: the texture handle manager comes with the device resources.
IDirect3DBaseTexture9* TextureOfHandle(Handle<_tagQZTexture>) {
    return nullptr;
}

} // namespace RenderSystem
