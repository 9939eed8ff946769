/*
 * Turns a LOGFONTA into a sized face and draws single characters from it as GDI gray bitmaps.
 * Create asks for the matching faces, opens the first usable one, and works out the em size and
 * text metrics; Render then maps a code to a character, picks a face that has it, and rasterizes
 * the glyph. FreeType faces are opened once and shared by all fonts through a process-wide map,
 * while each ScaledFont owns its own FT_Size objects on them. Because the active size and
 * transform belong to the shared face, they are set again before each glyph is drawn. ScaledFonts
 * must be gone before EndFreeType runs.
 */
#include "platform/gdi/ScaledFont.h"

#include "platform/gdi/CodeTable.h"
#include "platform/win32/CodePage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_GLYPH_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace qzgdi::detail {

namespace {

// The cell of a font created with height 0.
constexpr int kDefaultCellHeight = 16;
// The slant of an oblique face made from an upright one: about 12 degrees.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// Null means FreeType is not running; OpenFace starts it on demand, and EndFreeType sets it back
// to null so that it can start again.
FT_Library& Library() {
    static FT_Library library = nullptr;
    return library;
}

// Faces by their real file and index: each file is opened once, whatever links lead to it.
std::map<std::pair<std::string, int>, FT_Face>& OpenFaces() {
    static std::map<std::pair<std::string, int>, FT_Face> faces;
    return faces;
}

// The returned face stays owned by the map, so callers must not close it. Failures are not
// remembered: a later request for the same file tries again.
FT_Face OpenFace(const std::string& file, int index) {
    if (Library() == nullptr && FT_Init_FreeType(&Library()) != 0) {
        Library() = nullptr;
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(file, ec);
    // A path that cannot be resolved is used as given. The index is part of the key because one
    // collection file can hold several faces.
    const std::pair<std::string, int> key{ec ? file : real.string(), index};
    auto open = OpenFaces().find(key);
    if (open != OpenFaces().end()) {
        return open->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), key.first.c_str(), index, &face) != 0) {
        Log("Font file [%s] cannot be opened", key.first.c_str());
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    OpenFaces().emplace(key, face);
    return face;
}

// The face's cell in font units: the Windows ascent and descent of its OS/2 table, else the
// horizontal header's.
void CellOf(FT_Face face, long* ascent, long* descent) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone does
    // not prove that the values are real.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
        return;
    }
    *ascent = face->ascender;
    *descent = -face->descender;
    // FreeType's descender is normally negative, hence the sign change above. If the header gives
    // no usable cell either, the em serves as the ascent, because Create divides by this sum.
    if (*ascent + *descent <= 0) {
        *ascent = face->units_per_EM;
        *descent = 0;
    }
}

// The whole part is signed and the fraction is added upwards: -0.5 is value -1 with fract 0x8000,
// giving -65536 + 32768 = -32768.
FT_Fixed ToFixed(const FIXED& f) {
    return static_cast<FT_Fixed>(static_cast<std::int32_t>(f.value) * 65536 + f.fract);
}

short ClampShort(long v) {
    return static_cast<short>(std::clamp<long>(v, -32768, 32767));
}

// 0..255 coverage to the 65 levels of a GDI gray bitmap.
constexpr std::array<BYTE, 256> MakeLevels() {
    std::array<BYTE, 256> levels{};
    for (int v = 0; v < 256; ++v) {
        // Adding 127 rounds to the nearest level: 255 gives 16447 / 255 = 64, 128 gives 8319 / 255
        // = 32, and 1 gives 191 / 255 = 0.
        levels[v] = static_cast<BYTE>((v * 64 + 127) / 255);
    }
    return levels;
}
constexpr std::array<BYTE, 256> kLevels = MakeLevels();

std::string Utf8ToCp932(const std::string& utf8) {
    // The first call of each pair measures and the second fills the string. Empty or unconvertible
    // input ends up as an empty string.
    int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Face names already reported as missing, in code page 932.
std::set<std::string>& ReportedFaces() {
    static std::set<std::string> reported;
    return reported;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

std::unique_ptr<ScaledFont> ScaledFont::Create(const LOGFONTA& logfont) {
    // The length is bounded because a name that fills the whole array has no terminator.
    const std::string name(logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
    std::string utf8;
    if (!qzplatform::Cp932ToUtf8Exact(name, utf8)) {
        utf8 = qzplatform::Cp932ToUtf8(name);
    }
    const std::string alias = AliasFor(utf8);
    // Weight 0 means "don't care" and becomes 400; the clamp keeps the value in the range
    // MatchFaces takes.
    const int weight =
        std::clamp<int>(logfont.lfWeight == 0 ? FW_NORMAL : logfont.lfWeight, 1, 1000);
    std::unique_ptr<ScaledFont> font(new ScaledFont());
    font->m_bold = weight >= FW_BOLD;
    font->m_italic = logfont.lfItalic != 0;
    font->m_match = MatchFaces(alias.empty() ? utf8 : alias, weight, font->m_italic);
    if (font->m_match == nullptr) {
        return nullptr;
    }
    const auto& candidates = font->m_match->Candidates();
    std::size_t primary = 0;
    FT_Face face = nullptr;
    for (; primary < candidates.size(); ++primary) {
        face = OpenFace(candidates[primary].file, candidates[primary].index);
        if (face != nullptr) {
            break;
        }
    }
    if (face == nullptr) {
        return nullptr;
    }
    font->m_primaryCandidate = primary;
    const FaceCandidate& chosen = candidates[primary];
    font->m_source.family = chosen.families.empty() ? std::string() : chosen.families.front();
    font->m_source.file = chosen.file;
    const bool found = font->m_match->Answers(primary, utf8) ||
                       (!alias.empty() && font->m_match->Answers(primary, alias));
    // insert reports true just the first time a name is seen, which keeps further sizes of the
    // same missing face quiet. An empty name asked for nothing, so nothing is missing.
    if (!found && !name.empty() && ReportedFaces().insert(name).second) {
        Log("Font face [%s] not found: using [%s]", name.c_str(),
            Utf8ToCp932(font->m_source.family).c_str());
    }

    long ascent = 0;
    long descent = 0;
    CellOf(face, &ascent, &descent);
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    const int height = logfont.lfHeight == 0 ? kDefaultCellHeight : logfont.lfHeight;
    // A positive height is the whole cell, a negative one the em itself. With 1000 units per em,
    // ascent 1000 and descent 200, height 24 gives an em of 24 * 1000 / 1200 = 20 pixels, and
    // height -24 gives 24.
    const double em = height > 0 ? height * unitsPerEm / static_cast<double>(ascent + descent)
                                 : -static_cast<double>(height);
    font->m_em26 = std::max(1L, std::lround(em * 64.0));
    // AddFace reads m_match, m_em26 and the bold and italic flags, so all of them must be set
    // before this call.
    if (!font->AddFace(primary, &font->m_primary)) {
        return nullptr;
    }

    TEXTMETRICA& tm = font->m_metrics;
    const double scale = em / unitsPerEm;
    tm.tmAscent = std::lround(ascent * scale);
    tm.tmDescent = std::lround(descent * scale);
    // Summing the rounded parts keeps the height equal to ascent plus descent. In the 20 pixel
    // example these are 20 and 4, so the height is 24 and the internal leading 24 - 20 = 4.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0L, tm.tmHeight - std::lround(em));
    tm.tmExternalLeading = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    tm.tmAveCharWidth = os2 != nullptr && os2->version != 0xFFFF
                            ? std::lround(os2->xAvgCharWidth * scale)
                            : std::lround(em / 2);
    tm.tmMaxCharWidth = std::lround((face->bbox.xMax - face->bbox.xMin) * scale);
    tm.tmWeight = weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = logfont.lfItalic;
    tm.tmUnderlined = logfont.lfUnderline;
    tm.tmStruckOut = logfont.lfStrikeOut;
    tm.tmCharSet = SHIFTJIS_CHARSET;
    return font;
}

// Frees the sizes but not the faces, which other fonts may share. Closing a face also frees its
// sizes, so this has to run before EndFreeType.
ScaledFont::~ScaledFont() {
    if (m_primary.size != nullptr) {
        FT_Done_Size(m_primary.size);
    }
    for (auto& [candidate, face] : m_standIns) {
        if (face.size != nullptr) {
            FT_Done_Size(face.size);
        }
    }
}

// Gives the shared face a size of this font's own. On failure the size is left null, so the
// destructor has nothing to free.
bool ScaledFont::AddFace(std::size_t candidate, Face* face) const {
    const FaceCandidate& c = m_match->Candidates()[candidate];
    face->face = OpenFace(c.file, c.index);
    if (face->face == nullptr || FT_New_Size(face->face, &face->size) != 0) {
        face->size = nullptr;
        return false;
    }
    // FT_Set_Char_Size changes whichever size is active, so without this step it would resize
    // another font's. At 72 dpi a point is a pixel, which lets m_em26 pass as 1/64 pixels
    // unchanged.
    FT_Activate_Size(face->size);
    if (FT_Set_Char_Size(face->face, m_em26, m_em26, 72, 72) != 0) {
        FT_Done_Size(face->size);
        face->size = nullptr;
        return false;
    }
    // Bold and slant are synthesized just where the file lacks them; a face that is already bold
    // is not thickened again.
    face->emboldened = m_bold && !c.bold;
    face->slanted = m_italic && !c.italic;
    return true;
}

const ScaledFont::Face* ScaledFont::FaceFor(char32_t c, unsigned* glyphIndex) {
    *glyphIndex = FT_Get_Char_Index(m_primary.face, c);
    if (*glyphIndex != 0) {
        return &m_primary;
    }
    auto known = m_standInFor.find(c);
    long candidate = -1;
    if (known != m_standInFor.end()) {
        candidate = known->second;
    } else {
        const auto& candidates = m_match->Candidates();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // The charset test comes first because it needs no file opened.
            if (i == m_primaryCandidate || !m_match->Covers(i, c)) {
                continue;
            }
            auto open = m_standIns.find(i);
            if (open == m_standIns.end()) {
                Face face;
                if (!AddFace(i, &face)) {
                    continue;
                }
                open = m_standIns.emplace(i, face).first;
            }
            // The face's own character map has the last word over the charset. A face that fails
            // here stays in m_standIns for later characters.
            if (FT_Get_Char_Index(open->second.face, c) != 0) {
                candidate = static_cast<long>(i);
                break;
            }
        }
        // A miss is stored as -1, so a character that no face has does not walk the candidates
        // again.
        m_standInFor.emplace(c, candidate);
    }
    if (candidate < 0) {
        return nullptr;
    }
    // Elements of an unordered_map keep their address when it grows, so the returned pointer
    // outlasts later insertions.
    const Face& face = m_standIns.at(static_cast<std::size_t>(candidate));
    *glyphIndex = FT_Get_Char_Index(face.face, c);
    return &face;
}

const GlyphImage* ScaledFont::Render(UINT code, const MAT2& transform) {
    // MAT2 is made of 16-bit fields with no padding, so comparing bytes compares values. A
    // remembered failure is answered here too, without another search.
    if (m_haveLast && code == m_lastCode &&
        std::memcmp(&transform, &m_lastTransform, sizeof transform) == 0) {
        return m_lastFailed ? nullptr : &m_last;
    }
    m_haveLast = true;
    m_lastCode = code;
    m_lastTransform = transform;
    // Marked as failed in advance, so that each early return below leaves the failure recorded;
    // m_last may then still hold an older glyph.
    m_lastFailed = true;
    const char32_t c = CodeToUnicode(code);
    if (c == 0 || IsControl(c)) {
        return nullptr;
    }
    unsigned glyphIndex = 0;
    const Face* face = FaceFor(c, &glyphIndex);
    if (face == nullptr || !RenderFrom(*face, glyphIndex, transform)) {
        return nullptr;
    }
    m_lastFailed = false;
    return &m_last;
}

bool ScaledFont::RenderFrom(const Face& face, unsigned glyphIndex, const MAT2& transform) {
    FT_Activate_Size(face.size);
    // GDI keeps the x-to-y term in eM12 and FreeType keeps it in yx, so the two off-diagonal terms
    // change places.
    FT_Matrix matrix{ToFixed(transform.eM11), ToFixed(transform.eM21), ToFixed(transform.eM12),
                     ToFixed(transform.eM22)};
    if (face.slanted) {
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        // FT_Matrix_Multiply writes the product into its second argument. The shear therefore acts
        // on the upright glyph first and the caller's transform after it. The shear is about 0.21:
        // a point 100 pixels above the baseline moves 21 to the right.
        FT_Matrix_Multiply(&matrix, &shear);
        matrix = shear;
    }
    FT_Set_Transform(face.face, &matrix, nullptr);
    // Embedded bitmaps are refused because the transform and the emboldening need an outline.
    if (FT_Load_Glyph(face.face, glyphIndex, FT_LOAD_NO_BITMAP) != 0) {
        return false;
    }
    FT_GlyphSlot slot = face.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Pos advance = slot->advance.x;
    if (face.emboldened) {
        // As much as FreeType's own synthetic bold: a 24th of the em.
        const FT_Pos strength = FT_MulFix(face.face->units_per_EM, face.size->metrics.y_scale) / 24;
        // At an em of 24 pixels the strength is 1536 / 24 = 64, one pixel. The advance grows by
        // the same amount, so that the thicker glyphs do not crowd together.
        FT_Outline_Embolden(&slot->outline, strength);
        advance += strength;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
        slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    GLYPHMETRICS& gm = m_last.metrics;
    gm = GLYPHMETRICS{};
    // Rounds 1/64 pixels to whole ones: 800, or 12.5 pixels, gives 832 >> 6 = 13.
    gm.gmCellIncX = ClampShort((advance + 32) >> 6);
    gm.gmCellIncY = 0;
    m_last.bits.clear();
    // A blank glyph still succeeds: it has an advance, a zero box and no bits.
    if (bitmap.width == 0 || bitmap.rows == 0) {
        return true;
    }
    gm.gmBlackBoxX = bitmap.width;
    gm.gmBlackBoxY = bitmap.rows;
    gm.gmptGlyphOrigin = POINT{slot->bitmap_left, slot->bitmap_top};
    // Rounds the row up to a multiple of 4 bytes: a width of 13 takes 16, and the 3 spare bytes
    // stay 0 from the assign below.
    const std::size_t pitch = (bitmap.width + 3) & ~3u;
    m_last.bits.assign(pitch * bitmap.rows, 0);
    const int sourcePitch = bitmap.pitch;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // With a negative pitch the rows are taken as stored bottom first, so they are read from
        // the end: of 20 rows, output row 0 comes from stored row 19.
        const unsigned char* source =
            sourcePitch >= 0 ? bitmap.buffer + static_cast<std::size_t>(row) * sourcePitch
                             : bitmap.buffer + static_cast<std::size_t>(bitmap.rows - 1 - row) *
                                                   static_cast<std::size_t>(-sourcePitch);
        BYTE* target = m_last.bits.data() + row * pitch;
        for (unsigned x = 0; x < bitmap.width; ++x) {
            target[x] = kLevels[source[x]];
        }
    }
    return true;
}

// Faces are closed while the library still runs, and the map is emptied so that OpenFace cannot
// return a closed one.
void EndFreeType() {
    for (auto& [key, face] : OpenFaces()) {
        FT_Done_Face(face);
    }
    OpenFaces().clear();
    if (Library() != nullptr) {
        FT_Done_FreeType(Library());
        Library() = nullptr;
    }
}

} // namespace qzgdi::detail
