// Text as the scenario and the scripts give it, laid out into a text buffer whose glyphs come
// from fixed boxes. Header, little-endian: area width and height (u16 each), texture width and
// height (u16 each, taken as 1 + v % 1024), font height, cell width and line height (i16
// each), alignment, fixed pitch and reveal count (a byte each; reveal 255 means all), the
// default box (width, height, originX, top, advance, coverage: bytes, the middle three
// signed), then a count of up to 8 boxes of their own, each a code (u16, big-endian: lead,
// trail) and the five box bytes. The rest is the text. It is laid out into memory of exactly
// the texture's size, then drawn by the drawing iteration; an entry outside the texture, more
// entries than characters, or a draw that returns what is not revealed aborts.

#include "presentation/text/StringRenderTexture.h"
#include "presentation/text/fake/FakeGlyphSource.h"

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Has(std::size_t n) const { return m_size - m_at >= n; }
    std::uint8_t Byte() { return m_data[m_at++]; }
    std::uint16_t U16() {
        const std::uint16_t v = static_cast<std::uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    CFakeGlyphSource::Box Box(bool withCoverage) {
        CFakeGlyphSource::Box box;
        box.width = Byte();
        box.height = Byte();
        box.originX = static_cast<std::int8_t>(Byte());
        box.top = static_cast<std::int8_t>(Byte());
        box.advance = static_cast<std::int8_t>(Byte());
        box.coverage = withCoverage ? Byte() : 255;
        return box;
    }
    std::string Rest() const {
        return std::string(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

constexpr std::size_t kHeader = 2 * 4 + 2 * 3 + 3 + 6 + 1;
constexpr std::size_t kMaxBoxes = 8;

bool Inside(float v) {
    return v >= 0.0f && v <= 1.0f;
}

// Characters as the layout counts them: a lead byte and the next take one.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i, ++count) {
        if (qzplatform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
            text[i + 1] != '\0') {
            ++i;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<IPixelOperator> pixels(CreatePixelOperator(D3DFMT_A8R8G8B8));
    static std::unique_ptr<IClearRectFunctor> clear(CreateClearRectFunctor(D3DFMT_A8R8G8B8));
    Reader in(data, size);
    if (!in.Has(kHeader)) {
        return 0;
    }
    const float areaWidth = in.U16();
    const float areaHeight = in.U16();
    const int textureWidth = 1 + in.U16() % 1024;
    const int textureHeight = 1 + in.U16() % 1024;
    const int fontHeight = in.I16();
    const float cellWidth = in.I16();
    const float lineHeight = in.I16();
    const std::uint8_t alignment = in.Byte();
    const bool fixedPitch = in.Byte() != 0;
    const std::uint8_t reveal = in.Byte();
    CFakeGlyphSource glyphs(in.Box(true));
    const std::size_t boxes = in.Byte() % (kMaxBoxes + 1);
    for (std::size_t i = 0; i < boxes && in.Has(7); ++i) {
        const UINT code = static_cast<UINT>(in.Byte()) << 8;
        glyphs.Set(code | in.Byte(), in.Box(false));
    }
    const std::string text = in.Rest();

    // Exactly the texture's size, so a write past it is a sanitizer report.
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(textureWidth) * textureHeight);
    CStringRenderTexture buffer(glyphs);
    buffer.CreateFont(fontHeight, "", 0, 0, 0, 0);
    buffer.SetCellSize(cellWidth, lineHeight);
    buffer.SetFixedPitch(fixedPitch);
    if (alignment == 1) {
        buffer.AlignRight();
    } else if (alignment == 2) {
        buffer.AlignCenter();
    }
    const TextSurface surface{memory.data(), textureWidth * 4, textureWidth, textureHeight};
    buffer.CreateMemoryTexture(areaWidth, areaHeight, surface, pixels.get(), clear.get());
    buffer.Begin();
    buffer.ClearTexture();
    buffer.SetText(text, 255, 255, 255);
    buffer.End();
    buffer.SetRevealCount(reveal == 255 ? CStringRenderTexture::kRevealAll : reveal);

    if (buffer.GetCharCount() > Characters(text)) {
        std::abort();
    }
    for (const CRenderingCharInfo& info : buffer.GetChars()) {
        if (!Inside(info.texture.left) || !Inside(info.texture.top) ||
            !Inside(info.texture.right) || !Inside(info.texture.bottom) ||
            info.texture.right < info.texture.left || info.texture.bottom < info.texture.top) {
            std::abort();
        }
    }
    std::uint32_t drawn = 0;
    TextRect position;
    TextRect texture;
    buffer.ResetDrawCursor();
    while (buffer.NextGlyph(position, texture)) {
        ++drawn;
    }
    const std::uint32_t revealed = reveal == 255 ? 0xFFFFFFFFu : reveal;
    if (drawn != std::min(revealed, buffer.GetCharCount())) {
        std::abort();
    }
    return 0;
}
