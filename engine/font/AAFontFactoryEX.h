#pragma once
// The glyph rasteriser: one font of a given height, face and style, rendering one code page
// 932 character at a time into an 8-bit alpha bitmap in the shared glyph buffer.

#include "platform/gdi/Gdi.h"

#include <array>
#include <string>
#include <unordered_set>

namespace qzfont {

constexpr std::array<BYTE, 65> MakeCoverageToAlpha() {
    std::array<BYTE, 65> table{};
    for (int i = 0; i < 64; ++i) {
        table[i] = static_cast<BYTE>(4 * i);
    }
    table[64] = 255;
    return table;
}

// The glyph query's 65 coverage levels as alpha: 0, 4, ..., 252, then 255 for full cover.
inline constexpr std::array<BYTE, 65> kCoverageToAlpha = MakeCoverageToAlpha();

} // namespace qzfont

class CAAFontFactoryEX {
public:
    // Failures logged per font, one line per code, up to this many codes.
    static constexpr std::size_t kMaxLoggedCodes = 1024;

    CAAFontFactoryEX() = default;
    CAAFontFactoryEX(const CAAFontFactoryEX&) = delete;
    CAAFontFactoryEX& operator=(const CAAFontFactoryEX&) = delete;
    virtual ~CAAFontFactoryEX() { DeleteFont(); }

    // Height is the cell height in pixels; the face is code page 932, as the scripts give it.
    virtual HFONT Create(int height, const char* face, int bold, int italic, int underline,
                         int strikeout);
    virtual void DeleteFont();
    // The context is the caller's and must live until End.
    virtual void Begin(HDC dc);
    virtual void End();
    // The code is one byte or lead * 256 + trail. Always a bitmap: a character that cannot be
    // drawn gives an empty one (no pixels, advance half the height for one byte, the whole
    // height for two). top counts from the cell top to the first bitmap row.
    virtual BYTE* GetGlyphBitmap(UINT code, int& width, int& height, int& originX, int& top,
                                 int& advanceX, int& advanceY, int& pitch, const MAT2* transform);
    virtual BYTE* GetGlyph(UINT code, int& width, int& height, int& originX, int& top,
                           int& advanceX, int& advanceY, int& pitch);
    virtual int GetHeight() const { return m_height; }

    HFONT GetFont() const { return m_font; }
    int GetAscent() const { return m_ascent; }

private:
    BYTE* EmptyGlyph(UINT code, int& width, int& height, int& originX, int& top, int& advanceX,
                     int& advanceY, int& pitch);
    void LogFailure(UINT code, const char* why);

    int m_height = 0;
    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_previous = nullptr;
    TEXTMETRICA m_metrics{};
    int m_ascent = 0;
    std::string m_face;
    std::unordered_set<UINT> m_loggedCodes;
};
