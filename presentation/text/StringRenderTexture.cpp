/*
 * Lays text out character by character, paints the glyphs into a texture and hands back one screen
 * and one texture rectangle per character. CreateTexture or CreateMemoryTexture chooses the target
 * and its pixel operators; Begin locks it, SetText calls PlaceGlyph for characters other than
 * newlines and blanks, and End unlocks it. Pixels are written only between Begin and End, while
 * the character list in m_chars outlives End. ResetDrawCursor followed by repeated NextGlyph calls
 * then reads the list, shifted by the alignment and cut off at the reveal count.
 */
#include "presentation/text/StringRenderTexture.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped before the cast, which alone would turn 300 into 44; here 300 gives 255 and -5 gives 0.
BYTE Channel(int32_t value) {
    return static_cast<BYTE>(std::clamp<int32_t>(value, 0, 255));
}

} // namespace

CStringRenderTexture::CStringRenderTexture() = default;

CStringRenderTexture::CStringRenderTexture(IGlyphSource& glyphs) : m_glyphs(&glyphs) {}

CStringRenderTexture::~CStringRenderTexture() {
    // End comes first because it unlocks through m_texture, which ReleaseTexture clears.
    End();
    ReleaseTexture();
}

void CStringRenderTexture::ClearChars() {
    m_chars.clear();
}

void CStringRenderTexture::CreateFont(int height, const char* face, int bold, int italic,
                                      int underline, int strikeout) {
    // A buffer given its glyphs has no use for a font.
    if (m_glyphs == &m_fontGlyphs) {
        m_font.Create(height, face, bold, italic, underline, strikeout);
    }
    m_fontHeight = static_cast<float>(height);
}

void CStringRenderTexture::SetCellSize(float cellWidth, float lineHeight) {
    m_cellWidth = cellWidth;
    m_lineHeight = lineHeight;
}

void CStringRenderTexture::ResetChars() {
    m_chars.clear();
    m_lineStart = 0;
}

bool CStringRenderTexture::AcceptArea(float width, float height) {
    m_areaWidth = width;
    m_areaHeight = height;
    // The sides are later cut to whole pixels, so anything below kMaxSide + 1 fits, while 0.5
    // would become 0 and is refused. A NaN fails these comparisons and is refused too.
    const float limit = static_cast<float>(kMaxSide) + 1.0f;
    return width >= 1.0f && width < limit && height >= 1.0f && height < limit;
}

void CStringRenderTexture::ReleaseTexture() {
    g_TextureManager.Remove(&m_texture);
    m_texture = Handle<_tagQZTexture>();
    m_memory = TextSurface{};
    m_textureWidth = 0.0f;
    m_textureHeight = 0.0f;
    m_pPixels = nullptr;
    m_pClear = nullptr;
}

bool CStringRenderTexture::CreateTexture(float width, float height) {
    End();
    ReleaseTexture();
    if (!AcceptArea(width, height)) {
        return false;
    }
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    if (info == nullptr) {
        return false;
    }
    const CQZTextureFormatInfo& format = info->m_alphaTexture;
    Handle<_tagQZTexture> made;
    if (::CreateTexture(&made, format.m_format, static_cast<UINT>(width),
                        static_cast<UINT>(height), 0) != 1) {
        return false;
    }
    m_texture = made;
    // The device may make the texture larger than asked; glyph packing and texture coordinates go
    // by this real size, line breaking by the asked-for area.
    const D3DSURFACE_DESC& desc = g_TextureManager.Get(made)->GetDesc();
    m_textureWidth = static_cast<float>(desc.Width);
    m_textureHeight = static_cast<float>(desc.Height);
    m_pPixels = format.m_pPixelOperator;
    m_pClear = format.m_pClearRect;
    return true;
}

bool CStringRenderTexture::CreateMemoryTexture(float width, float height,
                                               const TextSurface& surface, IPixelOperator* pixels,
                                               IClearRectFunctor* clear) {
    End();
    ReleaseTexture();
    if (!AcceptArea(width, height) || surface.bits == nullptr || surface.width <= 0 ||
        surface.height <= 0 || surface.pitch <= 0 || pixels == nullptr || clear == nullptr) {
        return false;
    }
    // Only the surface's pointer and sizes are copied: the caller's memory has to last until the
    // next ReleaseTexture.
    m_memory = surface;
    m_textureWidth = static_cast<float>(surface.width);
    m_textureHeight = static_cast<float>(surface.height);
    m_pPixels = pixels;
    m_pClear = clear;
    return true;
}

void CStringRenderTexture::Begin() {
    ResetChars();
    if (m_locked || m_pPixels == nullptr || m_pClear == nullptr) {
        return;
    }
    if (m_memory.bits != nullptr) {
        m_surface = m_memory;
    } else {
        CQZDefoTexture* texture = g_TextureManager.Get(m_texture);
        if (texture == nullptr || texture->GetTexture() == nullptr) {
            return;
        }
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->GetTexture()->LockRect(0, &locked, nullptr, 0)) ||
            locked.pBits == nullptr) {
            return;
        }
        const D3DSURFACE_DESC& desc = texture->GetDesc();
        m_surface = TextSurface{locked.pBits, static_cast<int>(locked.Pitch),
                                static_cast<int>(desc.Width), static_cast<int>(desc.Height)};
    }
    // Set only after the lock succeeded; SetText, ClearTexture and End do their pixel work on this
    // flag alone.
    m_locked = true;
    m_glyphs->Begin();
    m_pPixels->SetBuffer(m_surface.bits, m_surface.pitch, m_surface.width, m_surface.height);
}

void CStringRenderTexture::End() {
    if (!m_locked) {
        return;
    }
    m_locked = false;
    m_glyphs->End();
    if (m_memory.bits == nullptr) {
        // The unlock uploads what was written.
        if (CQZDefoTexture* texture = g_TextureManager.Get(m_texture)) {
            if (texture->GetTexture() != nullptr) {
                texture->GetTexture()->UnlockRect(0);
            }
        }
    }
    m_surface = TextSurface{};
}

void CStringRenderTexture::ClearTexture() {
    if (!m_locked) {
        return;
    }
    m_pClear->Clear(0, 0, static_cast<int>(m_areaWidth), static_cast<int>(m_areaHeight),
                    m_surface.bits, m_surface.pitch, m_surface.width, m_surface.height);
}

// A line's width is known only when it ends, so it is written back to the characters from
// m_lineStart on; AlignmentOffset reads it later.
void CStringRenderTexture::SetLineWidth(float width) {
    for (size_t i = m_lineStart; i < m_chars.size(); ++i) {
        m_chars[i].lineWidth = width;
    }
}

void CStringRenderTexture::Redraw() {
    // SetText keeps its argument; the kept text must not be read while it is replaced.
    const std::string text = m_text;
    SetText(text, m_r, m_g, m_b);
}

void CStringRenderTexture::SetText(std::string_view text, int32_t r, int32_t g, int32_t b) {
    // find gives npos when there is no 0 byte, and min turns that into the full size; the five
    // bytes a, b, 0, c, d are cut to 2.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    m_text.assign(text);
    m_r = Channel(r);
    m_g = Channel(g);
    m_b = Channel(b);
    // Without a lock the text and colour are still kept, so Redraw after a later Begin can draw
    // them.
    if (!m_locked) {
        return;
    }
    // Another buffer may have used the shared operator since Begin.
    m_pPixels->SetBuffer(m_surface.bits, m_surface.pitch, m_surface.width, m_surface.height);

    WORD* types = nullptr;
    if (!text.empty()) {
        types = m_charTypes.Reserve(text.size());
        if (!GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, text.data(),
                              static_cast<int>(text.size()), types)) {
            std::fill(types, types + text.size(), WORD{0});
        }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    Pen pen;
    size_t k = 0;
    // i counts bytes and k characters, as GetStringTypeExA fills one entry per character. With
    // 0x82 a lead byte, 82 A0 41 is two characters: the 41 has i = 2 but k = 1.
    for (size_t i = 0; i < text.size(); ++i, ++k) {
        int32_t code = bytes[i];
        if (qzplatform::IsLeadByte(bytes[i]) && i + 1 < text.size()) {
            code = code * 256 + bytes[i + 1];
            ++i;
        }
        if (code == '\n') {
            SetLineWidth(pen.x);
            m_lineStart = static_cast<uint32_t>(m_chars.size());
            pen.x = 0.0f;
            pen.y += m_lineHeight;
        } else if (code == ' ') {
            pen.x += m_cellWidth * 0.5f;
        } else if (code == 0x8140) {
            // Both blanks move the pen without a glyph or an entry in m_chars: for a cell 24 wide
            // the space moves 12, this code 24.
            pen.x += m_cellWidth;
        } else if (!PlaceGlyph(code, pen, types[k])) {
            break;
        }
    }
    // The last line has no newline to close it; at 0 the line is empty or already closed.
    if (pen.x > 0.0f) {
        SetLineWidth(pen.x);
    }
}

// Keeps two positions in pen: x, y where the character is shown, and tx, ty where its pixels go in
// the texture. False ends the text, with nothing painted or listed for this character.
bool CStringRenderTexture::PlaceGlyph(int32_t code, Pen& pen, WORD type) {
    const GlyphBitmap glyph = m_glyphs->GetGlyph(static_cast<UINT>(code));
    const int w = std::max(glyph.width, 0);
    const int h = std::max(glyph.height, 0);
    float advance = static_cast<float>(glyph.advanceX);
    if (m_fixedPitch != 0) {
        advance = (type & C3_HALFWIDTH) != 0 ? m_cellWidth * 0.5f : m_cellWidth;
    }
    // The line is full: this character begins the next one.
    if (pen.x + advance >= m_areaWidth) {
        SetLineWidth(pen.x);
        m_lineStart = static_cast<uint32_t>(m_chars.size());
        pen.x = 0.0f;
        if (pen.y + m_lineHeight >= m_areaHeight) {
            return false;
        }
        pen.y += m_lineHeight;
    }
    // The texture row is full: the glyph goes to the next one.
    if (pen.tx + static_cast<float>(w) > m_textureWidth) {
        pen.tx = 0.0f;
        if (pen.ty + m_fontHeight >= m_textureHeight) {
            return false;
        }
        pen.ty += m_fontHeight;
    }
    const bool empty = w == 0 || h == 0 || glyph.bits == nullptr;
    // A glyph that reaches past the texture would show cut, or another glyph's pixels.
    if (!empty && (pen.tx < 0.0f || pen.ty < 0.0f ||
                   pen.tx + static_cast<float>(w) > m_textureWidth ||
                   pen.ty + static_cast<float>(h) > m_textureHeight)) {
        return false;
    }
    if (!empty) {
        m_pPixels->SetRect(static_cast<int>(pen.tx), static_cast<int>(pen.ty), w, h);
        m_pPixels->BeginRow();
        const BYTE* row = glyph.bits;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                m_pPixels->WritePixel(m_r, m_g, m_b, row[x]);
            }
            m_pPixels->NextRow();
            row += glyph.pitch;
        }
    }
    // An empty glyph is listed too, and so counts towards the reveal limit.
    CRenderingCharInfo& entry = m_chars.emplace_back();
    entry.code = code;
    entry.position.left = pen.x + static_cast<float>(glyph.originX);
    entry.position.top = pen.y + static_cast<float>(glyph.top);
    entry.position.right = entry.position.left + static_cast<float>(w);
    entry.position.bottom = entry.position.top + static_cast<float>(h);
    entry.texture.left = pen.tx / m_textureWidth;
    entry.texture.top = pen.ty / m_textureHeight;
    entry.texture.right = (pen.tx + static_cast<float>(w)) / m_textureWidth;
    entry.texture.bottom = (pen.ty + static_cast<float>(h)) / m_textureHeight;
    pen.tx += static_cast<float>(w);
    pen.x += advance;
    return true;
}

float CStringRenderTexture::AlignmentOffset(float lineWidth) const {
    switch (m_alignment) {
    case kAlignRight:
        return std::floor(m_areaWidth - lineWidth);
    case kAlignCenter:
        return std::floor((m_areaWidth - lineWidth) * 0.5f);
    default:
        return 0.0f;
    }
}

void CStringRenderTexture::ResetDrawCursor() {
    m_cursor = 0;
    m_returned = 0;
}

bool CStringRenderTexture::NextGlyph(TextRect& position, TextRect& texture) {
    // With 10 characters listed and a reveal count of 4, four calls succeed and the fifth returns
    // false until ResetDrawCursor or a larger count.
    if (m_cursor >= m_chars.size() || m_revealCount <= m_returned) {
        return false;
    }
    const CRenderingCharInfo& entry = m_chars[m_cursor++];
    ++m_returned;
    // The shift is added here and not stored, so a change of alignment needs no new drawing of the
    // text.
    const float offset = AlignmentOffset(entry.lineWidth);
    position = entry.position;
    position.left += offset;
    position.right += offset;
    texture = entry.texture;
    return true;
}
