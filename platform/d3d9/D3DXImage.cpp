// The D3DX image-file functions over the decoding core. Textures and surfaces are filled
// through the device's own LockRect and UnlockRect, so they work on every backend: the GL
// backend uploads a managed texture's copy at the unlock.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/ImageDecode.h"

#include <algorithm>
#include <cstring>

namespace {

using qzd3d9::Log;

// Images are always copied unscaled; a caller that asks for filtering hears so once.
void NoteFilter(DWORD filter) {
    // Set at the first filter other than D3DX_FILTER_NONE, so a later call with a different filter
    // value logs nothing.
    static bool noted = false;
    if (filter != D3DX_FILTER_NONE && !noted) {
        noted = true;
        Log("image filter 0x%X is not applied: images are copied unscaled", filter);
    }
}

// The format a texture of the image is made in.
D3DFORMAT TextureFormat(D3DFORMAT asked, D3DFORMAT file) {
    if (asked == D3DFMT_UNKNOWN) {
        return file;
    }
    // Handled before the general check so that this substitution is not logged, unlike the
    // A8R8G8B8 fallback at the end.
    if (asked == D3DFMT_R8G8B8) {
        return D3DFMT_X8R8G8B8;
    }
    if (qzd3d9::IsImageFormat(asked)) {
        return asked;
    }
    Log("image textures are not made in format %u; A8R8G8B8 instead", asked);
    return D3DFMT_A8R8G8B8;
}

// Logs the reason and hands hr back unchanged, so a failing path can report and return in one
// statement.
HRESULT Refuse(HRESULT hr, const char* what, const std::string& why) {
    Log("%s: %s", what, why.c_str());
    return hr;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    std::string error;
    if (data == nullptr || info == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (!qzd3d9::ProbeImage(data, size, info, &error)) {
        return Refuse(D3DXERR_INVALIDDATA, "image not read", error);
    }
    return D3D_OK;
}

// Probes the header, settles the texture size, decodes, creates the texture and then fills its top
// left. The caller's texture and srcInfo are written only after every step has succeeded, so a
// failure leaves both as they were.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                            UINT width, UINT height, UINT, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD,
                                            D3DCOLOR, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    if (device == nullptr || data == nullptr || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::string error;
    D3DXIMAGE_INFO info{};
    if (!qzd3d9::ProbeImage(data, size, &info, &error)) {
        return Refuse(D3DXERR_INVALIDDATA, "image not read", error);
    }
    // The texture the image needs is checked before anything is decoded.
    const UINT w = qzd3d9::TextureSide(width, info.Width);
    const UINT h = qzd3d9::TextureSide(height, info.Height);
    if (!qzd3d9::WithinTextureLimits(w, h, &error)) {
        return Refuse(D3DERR_INVALIDCALL, "image texture refused", error);
    }
    NoteFilter(filter);
    qzd3d9::RgbaImage image;
    // No info is asked for here because the probe has already filled it.
    if (!qzd3d9::DecodeRgba(data, size, &image, nullptr, &error)) {
        return Refuse(D3DXERR_INVALIDDATA, "image not read", error);
    }
    IDirect3DTexture9* made = nullptr;
    HRESULT hr = qzd3d9::CreateTextureToFill(device, w, h, usage,
                                             TextureFormat(format, info.Format), pool, &made);
    if (FAILED(hr)) {
        return hr;
    }
    // The level as the device made it. A new texture is transparent black on every backend,
    // so only the part the image covers is locked and written (and uploaded).
    D3DSURFACE_DESC desc{};
    // The rectangle is the overlap of level and image, from the top left. A 200x300 image in a
    // 256x256 texture gives {0, 0, 200, 256}: the last 44 rows are clipped and the 56 columns on
    // the right stay as created.
    D3DLOCKED_RECT locked{};
    RECT covered{};
    hr = made->GetLevelDesc(0, &desc);
    if (SUCCEEDED(hr)) {
        covered = RECT{0, 0, static_cast<LONG>(std::min(desc.Width, info.Width)),
                       static_cast<LONG>(std::min(desc.Height, info.Height))};
        hr = made->LockRect(0, &locked, &covered, 0);
    }
    if (SUCCEEDED(hr)) {
        // The format comes from the level's description, not from the request, so the pixels match
        // what the device made. The rectangle starts at 0, 0, so its right and bottom are also the
        // width and height.
        bool converted = qzd3d9::ConvertImageInto(image, nullptr, desc.Format, locked.pBits,
                                                  locked.Pitch, static_cast<UINT>(covered.right),
                                                  static_cast<UINT>(covered.bottom), &error);
        // Unlocked before the conversion result is looked at, so a failed conversion does not
        // leave the level locked. That failure then replaces the unlock's result.
        hr = made->UnlockRect(0);
        if (!converted) {
            hr = Refuse(D3DERR_INVALIDCALL, "image texture refused", error);
        }
    }
    // The one exit for a failed description, lock, conversion or unlock. The texture is still
    // owned here and must be released, or it would leak.
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    // Describes the image in the file, not the texture, whose size and format may differ.
    if (srcInfo != nullptr) {
        *srcInfo = info;
    }
    *texture = made;
    return D3D_OK;
}

// The rectangle is checked and the image decoded before the surface is locked, so bad input leaves
// the pixels untouched.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* surface, const PALETTEENTRY*,
                                        const RECT* destRect, const void* data, UINT size,
                                        const RECT* srcRect, DWORD filter, D3DCOLOR,
                                        D3DXIMAGE_INFO* srcInfo) {
    D3DSURFACE_DESC desc{};
    if (surface == nullptr || data == nullptr || FAILED(surface->GetDesc(&desc))) {
        return D3DERR_INVALIDCALL;
    }
    RECT dest{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (destRect != nullptr) {
        // An empty or reversed rectangle, or one reaching outside the surface, is refused rather
        // than clipped. On a 64x64 surface {32, 0, 64, 64} passes and {32, 0, 65, 64} does not.
        if (destRect->left < 0 || destRect->top < 0 || destRect->left >= destRect->right ||
            destRect->top >= destRect->bottom || destRect->right > dest.right ||
            destRect->bottom > dest.bottom) {
            return D3DERR_INVALIDCALL;
        }
        dest = *destRect;
    }
    NoteFilter(filter);
    std::string error;
    D3DXIMAGE_INFO info{};
    qzd3d9::RgbaImage image;
    if (!qzd3d9::DecodeRgba(data, size, &image, &info, &error)) {
        return Refuse(D3DXERR_INVALIDDATA, "image not read", error);
    }
    D3DLOCKED_RECT locked{};
    // Locking with destRect makes pBits point at that rectangle's top left, so the conversion
    // below needs only its width and height. Null locks the whole surface, which matches the
    // default dest.
    HRESULT hr = surface->LockRect(&locked, destRect, 0);
    if (FAILED(hr)) {
        return hr;
    }
    bool copied = qzd3d9::ConvertImageInto(
        image, srcRect, desc.Format, locked.pBits, locked.Pitch,
        static_cast<UINT>(dest.right - dest.left), static_cast<UINT>(dest.bottom - dest.top), &error);
    // The unlock comes before the check of copied so that both outcomes release the lock.
    hr = surface->UnlockRect();
    if (!copied) {
        return Refuse(D3DERR_INVALIDCALL, "image not copied", error);
    }
    // A failed unlock is returned to the caller, and srcInfo then stays unwritten.
    if (SUCCEEDED(hr) && srcInfo != nullptr) {
        *srcInfo = info;
    }
    return hr;
}
