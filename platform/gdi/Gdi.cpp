/*
 * Answers GDI font calls with handles allocated here, each kept in a process-wide set and looked
 * up there before use, so that an unknown handle fails the call instead of being dereferenced. A
 * created font gets its ScaledFont at once; a context just points at its selected font, which is
 * the shared stock font until another is selected. Metric and glyph queries go from the context
 * through that pointer to the ScaledFont, which does the drawing. The sets and the stock font are
 * shared with no lock, so calls must not overlap. Shutdown succeeds once the created fonts have
 * been deleted.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/Backend.h"
#include "platform/gdi/FaceMatch.h"
#include "platform/gdi/ScaledFont.h"
#include "platform/win32/CodePage.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

struct HFONT__ {
    LOGFONTA logfont{};
    // Resolved when made, for the stock font on first use.
    std::unique_ptr<qzgdi::detail::ScaledFont> font;
    // True for the shared stock font alone: DeleteObject leaves it in place, and Resolved may
    // build its face late.
    bool stock = false;
};

struct HDC__ {
    // Not owned. CreateCompatibleDC sets it and DeleteObject moves it to the stock font, so it
    // stays valid while the context is live; Resolved reads it without a check.
    HFONT__* selected = nullptr;
};

namespace {

// A height beyond this is refused: one glyph's bitmap would run to many megabytes.
constexpr long kMaxHeight = 2048;

// The stock font is not in this set, so it neither counts as a live font nor holds up Shutdown.
std::unordered_set<HFONT__*>& Fonts() {
    static std::unordered_set<HFONT__*> fonts;
    return fonts;
}

std::unordered_set<HDC__*>& Contexts() {
    static std::unordered_set<HDC__*> contexts;
    return contexts;
}

qzplatform::LayerLog& TheLog() {
    static qzplatform::LayerLog log("gdi");
    return log;
}

// What a fresh memory context holds, as GDI's system font: a cell 16 pixels high.
HFONT__& StockFont() {
    static HFONT__ stock = [] {
        HFONT__ font;
        font.logfont.lfHeight = 16;
        font.logfont.lfWeight = FW_NORMAL;
        font.logfont.lfCharSet = SHIFTJIS_CHARSET;
        font.stock = true;
        return font;
    }();
    return stock;
}

// The handle is compared, not dereferenced, so null or a pointer missing from the set gives null.
// The stock font is matched by its address, as the set does not hold it.
HFONT__* LiveFont(HGDIOBJ object) {
    auto* font = static_cast<HFONT__*>(object);
    if (font == &StockFont()) {
        return font;
    }
    return Fonts().count(font) != 0 ? font : nullptr;
}

HDC__* LiveContext(HDC dc) {
    return Contexts().count(dc) != 0 ? dc : nullptr;
}

// The selected font's sized face; the stock font finds its own on first use.
qzgdi::detail::ScaledFont* Resolved(HDC__* dc) {
    HFONT__* font = dc->selected;
    // If Create fails the pointer stays null, and the next query tries again.
    if (font->font == nullptr && font->stock) {
        font->font = qzgdi::detail::ScaledFont::Create(font->logfont);
    }
    return font->font.get();
}

// GDI keeps 31 bytes of a face name; a double-byte character is not split.
void CopyFaceName(const char* face, char* out) {
    std::size_t n = 0;
    while (face != nullptr && face[n] != '\0' && n < LF_FACESIZE - 1) {
        bool lead = qzplatform::IsLeadByte(static_cast<unsigned char>(face[n]));
        // With 30 bytes taken, a lead byte at index 30 would need its trail at index 31, where the
        // terminator goes, so the name ends at 30 bytes. A lead byte with nothing after it is
        // dropped too.
        if (lead && (n + 1 >= LF_FACESIZE - 1 || face[n + 1] == '\0')) {
            break;
        }
        n += lead ? 2 : 1;
    }
    std::memcpy(out, face, n);
    out[n] = '\0';
}

} // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName) {
    // The sign is dropped because a negative height is also a size: it asks for the em where a
    // positive one asks for the cell.
    if (std::labs(static_cast<long>(height)) > kMaxHeight) {
        qzgdi::Log("Font height %d refused: at most %ld pixels", height, kMaxHeight);
        return nullptr;
    }
    auto font = std::make_unique<HFONT__>();
    LOGFONTA& lf = font->logfont;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    CopyFaceName(faceName, lf.lfFaceName);
    font->font = qzgdi::detail::ScaledFont::Create(lf);
    if (font->font == nullptr) {
        qzgdi::Log("Font face [%s]: no font at all to use", lf.lfFaceName);
        return nullptr;
    }
    // Until here the unique_ptr frees the font on failure. From now on the handle owns it, and
    // DeleteObject is what frees it.
    HFONT__* made = font.release();
    Fonts().insert(made);
    return made;
}

BOOL DeleteObject(HGDIOBJ object) {
    HFONT__* font = LiveFont(object);
    if (font == nullptr) {
        return FALSE;
    }
    // Reported as deleted but kept, because contexts fall back to it.
    if (font->stock) {
        return TRUE;
    }
    // Contexts leave the font before it is freed; otherwise their next query would follow a
    // dangling pointer.
    for (HDC__* dc : Contexts()) {
        if (dc->selected == font) {
            dc->selected = &StockFont();
        }
    }
    Fonts().erase(font);
    delete font;
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer) {
    HFONT__* font = LiveFont(object);
    if (font == nullptr || size < 0) {
        return 0;
    }
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(LOGFONTA));
    }
    // A short buffer gets the leading bytes of the LOGFONTA, a longer one no more than the whole
    // struct; the result is the number of bytes written.
    const int n = size < static_cast<int>(sizeof(LOGFONTA)) ? size : sizeof(LOGFONTA);
    std::memcpy(buffer, &font->logfont, static_cast<std::size_t>(n));
    return n;
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new HDC__;
    dc->selected = &StockFont();
    Contexts().insert(dc);
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (LiveContext(dc) == nullptr) {
        return FALSE;
    }
    // The selected font is not freed with the context; it stays live until DeleteObject.
    Contexts().erase(dc);
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HDC__* context = LiveContext(dc);
    HFONT__* font = LiveFont(object);
    if (context == nullptr || font == nullptr) {
        return nullptr;
    }
    // The caller can select the returned font again later, even the stock font, since LiveFont
    // accepts it.
    HFONT__* previous = context->selected;
    context->selected = font;
    return previous;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    HDC__* context = LiveContext(dc);
    if (context == nullptr || metrics == nullptr) {
        return FALSE;
    }
    qzgdi::detail::ScaledFont* font = Resolved(context);
    if (font == nullptr) {
        return FALSE;
    }
    *metrics = font->TextMetrics();
    return TRUE;
}

DWORD GetGlyphOutlineA(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       void* buffer, const MAT2* transform) {
    HDC__* context = LiveContext(dc);
    if (context == nullptr || format != GGO_GRAY8_BITMAP || metrics == nullptr ||
        transform == nullptr) {
        return GDI_ERROR;
    }
    qzgdi::detail::ScaledFont* font = Resolved(context);
    if (font == nullptr) {
        return GDI_ERROR;
    }
    // The image belongs to the font and is overwritten by a later Render, so the bits are copied
    // out below.
    const qzgdi::detail::GlyphImage* glyph = font->Render(code, *transform);
    if (glyph == nullptr) {
        return GDI_ERROR;
    }
    *metrics = glyph->metrics;
    // The metrics are filled in even if the buffer then proves too small. A blank glyph, such as a
    // space, has no bits and gives 0, which is not an error.
    const DWORD size = static_cast<DWORD>(glyph->bits.size());
    if (buffer == nullptr || bufferSize == 0) {
        return size;
    }
    if (bufferSize < size) {
        return GDI_ERROR;
    }
    std::memcpy(buffer, glyph->bits.data(), size);
    return size;
}

namespace qzgdi {

LogSink SetLogSink(LogSink sink) {
    return TheLog().SetSink(std::move(sink));
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TheLog().Write(format, args);
    va_end(args);
}

bool DescribeFont(HFONT font, FontSource* source) {
    HFONT__* live = LiveFont(font);
    // A stock font that no query has resolved yet has no source to describe, so it gives false.
    if (live == nullptr || live->font == nullptr || source == nullptr) {
        return false;
    }
    *source = live->font->Source();
    return true;
}

int LiveFontCount() {
    return static_cast<int>(Fonts().size());
}

int LiveContextCount() {
    return static_cast<int>(Contexts().size());
}

bool Shutdown() {
    if (!Fonts().empty()) {
        Log("Fonts left undeleted: %zu; FreeType and fontconfig stay", Fonts().size());
        return false;
    }
    // The order matters: the stock font's destructor frees its FreeType size and lets go of its
    // match, so it has to run before FreeType and fontconfig end. Contexts may outlive this, as
    // the stock font resolves again on its next use.
    StockFont().font.reset();
    detail::EndFreeType();
    detail::EndFontconfig();
    return true;
}

} // namespace qzgdi
