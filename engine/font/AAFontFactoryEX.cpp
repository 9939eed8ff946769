/*
 * Rasterises characters through GDI's grey-scale outline query. Create makes the font, Begin
 * selects it into the caller's context and records the ascent, and a glyph request then measures
 * the bitmap, fills the shared buffer and turns coverage into alpha. Glyph requests rely on the
 * context and ascent that Begin sets; End puts the previously selected object back. A failed
 * request is logged at most once per code and yields an empty glyph.
 */
#include "engine/font/AAFontFactoryEX.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/font/FontBMPBuffer.h"

#include <cstdlib>

namespace {

// Each entry holds the fraction first and the whole part second, so {0, 1} is 1.0 and outlines
// keep their size and slant.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// What an empty glyph points at: never written, always there.
BYTE g_EmptyBitmap[4] = {};

} // namespace

HFONT CAAFontFactoryEX::Create(int height, const char* face, int bold, int italic, int underline,
                               int strikeout) {
    DeleteFont();
    m_font = CreateFontA(height, height / 2, 0, 0, bold != 0 ? FW_BOLD : FW_NORMAL,
                         static_cast<DWORD>(italic), static_cast<DWORD>(underline),
                         static_cast<DWORD>(strikeout), SHIFTJIS_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                         0, face);
    m_height = height;
    m_face = face != nullptr ? face : "";
    m_loggedCodes.clear();
    return m_font;
}

void CAAFontFactoryEX::DeleteFont() {
    if (m_font != nullptr) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
}

void CAAFontFactoryEX::Begin(HDC dc) {
    m_dc = dc;
    m_previous = SelectObject(dc, m_font);
    m_metrics = TEXTMETRICA{};
    GetTextMetricsA(dc, &m_metrics);
    m_ascent = m_metrics.tmAscent;
}

void CAAFontFactoryEX::End() {
    if (m_dc != nullptr && m_previous != nullptr) {
        SelectObject(m_dc, m_previous);
    }
    m_dc = nullptr;
    m_previous = nullptr;
}

BYTE* CAAFontFactoryEX::GetGlyphBitmap(UINT code, int& width, int& height, int& originX, int& top,
                                       int& advanceX, int& advanceY, int& pitch,
                                       const MAT2* transform) {
    GLYPHMETRICS gm{};
    // With no buffer the query only returns the byte count and fills the metrics.
    const DWORD size = GetGlyphOutlineA(m_dc, code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, transform);
    if (size == GDI_ERROR) {
        LogFailure(code, "no glyph");
        return EmptyGlyph(code, width, height, originX, top, advanceX, advanceY, pitch);
    }
    originX = gm.gmptGlyphOrigin.x;
    // GDI measures the origin upwards from the baseline, while top counts down from the cell top:
    // ascent 20 and origin 15 give 5.
    top = m_ascent - gm.gmptGlyphOrigin.y;
    advanceX = gm.gmCellIncX;
    advanceY = gm.gmCellIncY;
    width = static_cast<int>(gm.gmBlackBoxX);
    height = static_cast<int>(gm.gmBlackBoxY);
    // Bitmap rows are padded to four bytes, so a width of 5 has a pitch of 8.
    pitch = (width + 3) & ~3;
    // A blank glyph's box says nothing about its bitmap, which is empty.
    if (size == 0 ||
        static_cast<std::uint64_t>(pitch) * static_cast<std::uint64_t>(height) > size) {
        // The origin and advances stay as the query gave them, so a space still moves the pen.
        width = height = pitch = 0;
        return g_EmptyBitmap;
    }
    BYTE* bits = CQZSingleton<CFontBMPBuffer>::GetInstance() != nullptr
                     ? CQZSingleton<CFontBMPBuffer>::GetInstance()->Reserve(size)
                     : nullptr;
    if (bits == nullptr ||
        GetGlyphOutlineA(m_dc, code, GGO_GRAY8_BITMAP, &gm, size, bits, transform) != size) {
        LogFailure(code, "no room for its bitmap");
        return EmptyGlyph(code, width, height, originX, top, advanceX, advanceY, pitch);
    }
    // Converts in place, row padding included. Level 32 becomes 128 and 64 becomes 255; the clamp
    // keeps the index inside the 65 entries.
    for (DWORD i = 0; i < size; ++i) {
        bits[i] = qzfont::kCoverageToAlpha[bits[i] <= 64 ? bits[i] : 64];
    }
    return bits;
}

BYTE* CAAFontFactoryEX::GetGlyph(UINT code, int& width, int& height, int& originX, int& top,
                                 int& advanceX, int& advanceY, int& pitch) {
    return GetGlyphBitmap(code, width, height, originX, top, advanceX, advanceY, pitch, &kIdentity);
}

BYTE* CAAFontFactoryEX::EmptyGlyph(UINT code, int& width, int& height, int& originX, int& top,
                                   int& advanceX, int& advanceY, int& pitch) {
    width = height = pitch = 0;
    originX = top = 0;
    // The height may be negative, so its magnitude is used: for 24 or -24, code 0x41 advances 12
    // and 0x82A0 advances 24.
    const int cell = std::abs(m_height);
    advanceX = code <= 0xFF ? cell / 2 : cell;
    advanceY = 0;
    return g_EmptyBitmap;
}

void CAAFontFactoryEX::LogFailure(UINT code, const char* why) {
    // The size is tested before the insert, so a full set stops growing; a code already present
    // fails the insert and is not logged twice.
    if (m_loggedCodes.size() >= kMaxLoggedCodes || !m_loggedCodes.insert(code).second) {
        return;
    }
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::PeekInstance()) {
        log->Write("Font [%s] %d: %s for code 0x%X, drawn empty\n", m_face.c_str(), m_height, why,
                   code);
    }
}
