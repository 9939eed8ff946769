/*
 * Gives the render sources their shared texture arithmetic, handle removal and rectangle records.
 * SizeOf measures a texture, PlaceRect turns an image size into a drawing rectangle, and
 * FitTextureRect finds the image's share of a texture that may be larger.
 */
#include "presentation/source/SourceTexture.h"

#include "engine/graphics/QZDefoTexture.h"

namespace RenderSource {

TextureSize SizeOf(TextureHandle texture) {
    TextureSize size;
    const CQZDefoTexture* object = g_TextureManager.Get(texture);
    if (object == nullptr) {
        return size;
    }
    UINT width = 0;
    UINT height = 0;
    object->GetSize(&width, &height);
    size.width = float(width);
    size.height = float(height);
    size.realWidth = float(object->GetDesc().Width);
    size.realHeight = float(object->GetDesc().Height);
    return size;
}

D3DXVECTOR4 PlaceRect(const float* origin, float width, float height) {
    const float left = origin != nullptr ? origin[0] : -width * 0.5f;
    const float top = origin != nullptr ? origin[1] : -height * 0.5f;
    return D3DXVECTOR4(left, top, left + width, top + height);
}

void FitTextureRect(D3DXVECTOR4& textureRect, const TextureSize& size) {
    // An 800x600 image in a 1024x1024 texture gives 0.78125 and 0.5859375. A real size of 0, as
    // SizeOf returns for a dead handle, gives 0 instead of a division by zero.
    textureRect.z = size.realWidth > 0.0f ? size.width / size.realWidth : 0.0f;
    textureRect.w = size.realHeight > 0.0f ? size.height / size.realHeight : 0.0f;
}

void RemoveTexture(TextureHandle& texture) {
    g_TextureManager.Remove(&texture);
    // Clearing the caller's handle keeps it from naming a texture that is gone.
    texture = TextureHandle();
}

void WriteRect(QZLib::binary_ostream<256>& out, const D3DXVECTOR4& rect) {
    QZLib::WriteF32(out, rect.x);
    QZLib::WriteF32(out, rect.y);
    QZLib::WriteF32(out, rect.z);
    QZLib::WriteF32(out, rect.w);
}

D3DXVECTOR4 ReadRect(QZLib::binary_istream& in) {
    D3DXVECTOR4 rect;
    rect.x = QZLib::ReadF32(in);
    rect.y = QZLib::ReadF32(in);
    rect.z = QZLib::ReadF32(in);
    rect.w = QZLib::ReadF32(in);
    return rect;
}

} // namespace RenderSource
