#pragma once
// What the three kinds of render source share about their textures.

#include "engine/core/QZHandleManager.h"
#include "engine/file/BinaryStream.h"
#include "platform/d3d9/D3DX.h"

struct _tagQZTexture;

namespace RenderSource {

using TextureHandle = Handle<_tagQZTexture>;

// A texture's image size and its real size, the level 0 the device made (which may be
// larger); all 0 for a handle that names no texture.
struct TextureSize {
    float width = 0.0f;
    float height = 0.0f;
    float realWidth = 0.0f;
    float realHeight = 0.0f;
};
TextureSize SizeOf(TextureHandle texture);

// The rectangle of a picture width x height: from origin (its top left) when one is given,
// else centred on (0, 0).
D3DXVECTOR4 PlaceRect(const float* origin, float width, float height);
// The image's share of its texture; left and top are kept.
void FitTextureRect(D3DXVECTOR4& textureRect, const TextureSize& size);

// The texture goes from its manager; the handle becomes 0.
void RemoveTexture(TextureHandle& texture);

void WriteRect(QZLib::binary_ostream<256>& out, const D3DXVECTOR4& rect);
D3DXVECTOR4 ReadRect(QZLib::binary_istream& in);

} // namespace RenderSource
