// Glyphs as the scripts and the text ask for them: a height (16 bits, little-endian, signed), a
// style byte (bit 0 bold, 1 italic, 2 underline, 3 strikeout), a face name up to a NUL, then
// 16-bit codes (big-endian: lead, trail). Each code through the rasteriser and into a glyph
// texture of the cache's size on a CPU A8R8G8B8 surface: whatever the input, the bitmap keeps
// its shape and levels, and nothing lands outside the surface.

#include "engine/font/AAFontFactoryEX.h"
#include "engine/font/FontTextureContainer.h"
#include "engine/font/FontTextureNode.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/PixelAccess.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "platform/gdi/Backend.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kMaxFace = 256;
constexpr std::size_t kMaxCodes = 256;

// One device over memory for the whole run.
struct Surface {
    Surface() {
        qzd3d9::fake::Install().recordStates = false;
        // Faces that are not found are expected here.
        qzgdi::SetLogSink([](const std::string&) {});
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 800;
        params.BackBufferHeight = 600;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.Windowed = TRUE;
        if (d3d == nullptr ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &g_pD3DDevice))) {
            std::abort();
        }
    }
    IDirect3D9* d3d = nullptr;
    std::unique_ptr<IPixelOperator> pixels{CreatePixelOperator(D3DFMT_A8R8G8B8)};
    std::unique_ptr<IClearRectFunctor> clear{CreateClearRectFunctor(D3DFMT_A8R8G8B8)};
};

void CheckBitmap(const BYTE* bits, int width, int height, int pitch) {
    if (bits == nullptr || width < 0 || height < 0 || pitch != ((width + 3) & ~3)) {
        std::abort();
    }
    for (int i = 0; i < pitch * height; ++i) {
        const BYTE b = bits[i];
        if (b != 255 && (b % 4 != 0 || b > 252)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Surface surface;
    if (size < 3) {
        return 0;
    }
    const auto fontHeight = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const std::uint8_t style = data[2];
    std::size_t at = 3;
    std::string face;
    while (at < size && data[at] != 0 && face.size() < kMaxFace) {
        face += static_cast<char>(data[at++]);
    }
    ++at;

    CAAFontFactoryEX rasteriser;
    rasteriser.Create(fontHeight, face.c_str(), style & 1, style & 2, style & 4, style & 8);
    CFontTextureNode node;
    node.CreateTexture(D3DFMT_A8R8G8B8, CFontTextureContainer::SideFor(fontHeight), fontHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    rasteriser.Begin(dc);
    for (std::size_t n = 0; at + 1 < size && n < kMaxCodes; at += 2, ++n) {
        const UINT code = static_cast<UINT>(data[at] << 8 | data[at + 1]);
        int width, height, originX, top, advanceX, advanceY, pitch;
        BYTE* bits =
            rasteriser.GetGlyph(code, width, height, originX, top, advanceX, advanceY, pitch);
        CheckBitmap(bits, width, height, pitch);
        node.Upload(static_cast<int>(code), bits, originX, top, width, height, pitch,
                    surface.pixels.get(), surface.clear.get());
        node.SetAdvance(advanceX);
        if (node.GetCode() != static_cast<int>(code)) {
            std::abort();
        }
    }
    rasteriser.End();
    DeleteDC(dc);
    rasteriser.DeleteFont();
    // Each input leaves FreeType and fontconfig ended, so no input's leak check finds them.
    qzgdi::Shutdown();
    qzd3d9::fake::TakeCalls();
    return 0;
}
