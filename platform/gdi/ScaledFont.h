#pragma once
// One font at one size: its face (and the faces that stand in for characters it lacks), its
// text metrics, and the last glyph it rendered, so the two glyph queries of GDI's calling
// pattern (size, then bits) render once.

#include "platform/gdi/Backend.h"
#include "platform/gdi/FaceMatch.h"

#include <memory>
#include <unordered_map>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_SizeRec_* FT_Size;

namespace qzgdi::detail {

struct GlyphImage {
    GLYPHMETRICS metrics{};
    // Coverage 0..64, rows of (width + 3) & ~3 bytes, padding 0.
    std::vector<BYTE> bits;
};

class ScaledFont {
public:
    // Null when no face at all can be had. A face that is not found is logged once per name.
    static std::unique_ptr<ScaledFont> Create(const LOGFONTA& logfont);
    ~ScaledFont();
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

    const TEXTMETRICA& TextMetrics() const { return m_metrics; }
    const FontSource& Source() const { return m_source; }
    // Null for a code that gives GDI_ERROR. Valid until the next call.
    const GlyphImage* Render(UINT code, const MAT2& transform);

private:
    struct Face {
        FT_Face face = nullptr;
        FT_Size size = nullptr;
        bool emboldened = false;
        bool slanted = false;
    };

    ScaledFont() = default;
    bool AddFace(std::size_t candidate, Face* face) const;
    // The face to draw the character from, or null when none has it.
    const Face* FaceFor(char32_t c, unsigned* glyphIndex);
    bool RenderFrom(const Face& face, unsigned glyphIndex, const MAT2& transform);

    std::shared_ptr<const FaceMatch> m_match;
    bool m_bold = false;
    bool m_italic = false;
    long m_em26 = 0; // the em in 1/64 pixels, the same across and down
    Face m_primary;
    std::size_t m_primaryCandidate = 0;
    // Faces of the match opened for characters the primary lacks, by candidate.
    std::unordered_map<std::size_t, Face> m_standIns;
    // Per character: the candidate that draws it, or -1 for none.
    std::unordered_map<char32_t, long> m_standInFor;
    TEXTMETRICA m_metrics{};
    FontSource m_source;

    bool m_haveLast = false;
    UINT m_lastCode = 0;
    MAT2 m_lastTransform{};
    bool m_lastFailed = false;
    GlyphImage m_last;
};

// Closes every face and ends FreeType; the next font starts it again. No ScaledFont may live.
void EndFreeType();

} // namespace qzgdi::detail
