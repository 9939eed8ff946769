#pragma once
// FreeType alone on the face the font layer picks for a Windows face name, at the size the
// layer renders a given cell height: the peer of the benchmarks that render glyphs.

#include "engine/font/AAFontFactoryEX.h"
#include "platform/gdi/Backend.h"
#include "platform/gdi/CodeTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>

namespace qzbench {

class FreeTypePeer {
public:
    // The same face file and em as the layer: the cell height over the Windows ascent and
    // descent.
    FreeTypePeer(int height, const char* face) {
        std::string file;
        {
            CAAFontFactoryEX probe;
            qzgdi::FontSource source;
            if (!qzgdi::DescribeFont(probe.Create(height, face, 0, 0, 0, 0), &source)) {
                return;
            }
            file = source.file;
        }
        if (FT_Init_FreeType(&m_library) != 0 ||
            FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0) {
            m_face = nullptr;
            return;
        }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        const double cell = os2 != nullptr
                                ? os2->usWinAscent + os2->usWinDescent
                                : static_cast<double>(m_face->ascender - m_face->descender);
        const long em26 = std::lround(height * m_face->units_per_EM * 64.0 / cell);
        FT_Set_Char_Size(m_face, em26, em26, 72, 72);
    }
    ~FreeTypePeer() {
        if (m_face != nullptr) {
            FT_Done_Face(m_face);
        }
        if (m_library != nullptr) {
            FT_Done_FreeType(m_library);
        }
    }
    FreeTypePeer(const FreeTypePeer&) = delete;
    FreeTypePeer& operator=(const FreeTypePeer&) = delete;

    // Null when the face could not be had.
    FT_Face Face() const { return m_face; }
    // The character of a code page 932 code, converted ahead of the timed loop.
    static FT_ULong Unicode(UINT code) { return qzgdi::CodeToUnicode(code); }
    // One character loaded and rendered with the layer's load flags; its bits.
    const unsigned char* Render(FT_ULong character) const {
        FT_Load_Char(m_face, character, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
        return m_face->glyph->bitmap.buffer;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace qzbench
