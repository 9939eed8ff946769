#pragma once
// A text buffer: one piece of text laid out for display. Each visible code page 932 character
// is rendered from the buffer's own font into the buffer's own glyph texture, packed from the
// top left, and gets an entry with its place in the text area and in the texture. The buffer
// also keeps how many characters are revealed, which the string renderer draws.
//
// New text: Begin, ClearTexture, SetText, End, then SetRevealCount or RevealAll. Between Begin
// and End the texture is locked; outside them, or without a texture, SetText lays out nothing
// (the text is still kept) and ClearTexture writes nothing.

#include "engine/core/QZHandleManager.h"
#include "engine/core/QZRecycleVector.h"
#include "engine/font/AAFontFactoryEX.h"
#include "engine/graphics/PixelAccess.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/novel/NovelPorts.h"
#include "presentation/text/GlyphSource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// One visible character: its code (one byte, or lead * 256 + trail), its rectangle in pixels
// from the text area's top left, its rectangle in texture coordinates, and the width of the
// line it was laid out on.
class CRenderingCharInfo {
public:
    virtual ~CRenderingCharInfo() = default;

    int32_t code = 0;
    TextRect position;
    TextRect texture;
    float lineWidth = 0.0f;
};

// A locked surface as the layout writes it: bits, bytes per row and size in pixels.
struct TextSurface {
    void* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

enum TextAlignment : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

class CStringRenderTexture : public ITextBufferPort {
public:
    static constexpr uint32_t kRevealAll = 0xFFFFFFFF;
    // The largest glyph texture side a buffer asks for.
    static constexpr int kMaxSide = 8192;

    // Glyphs from the buffer's own font.
    CStringRenderTexture();
    // Glyphs from the given source, which outlives the buffer (tests, the fuzz target); its
    // CreateFont keeps only the height.
    explicit CStringRenderTexture(IGlyphSource& glyphs);
    CStringRenderTexture(const CStringRenderTexture&) = delete;
    CStringRenderTexture& operator=(const CStringRenderTexture&) = delete;
    // Ends a Begin left open and removes the texture.
    ~CStringRenderTexture() override;

    // Every entry goes; the line start stays.
    virtual void ClearChars();
    virtual void CreateFont(int height, const char* face, int bold, int italic, int underline,
                            int strikeout);
    virtual void SetCellSize(float cellWidth, float lineHeight);
    // Every entry goes; the line start returns to 0.
    void ResetChars() override;
    // Drops the entries, then locks the texture, once, when there is one.
    void Begin() override;
    // Zeroes the text area of the locked texture (the area, not the whole texture).
    void ClearTexture() override;
    // Keeps the text (up to its first NUL) and the colour (each channel held to 0-255), then
    // lays it out from the texture's top left. Stops quietly when the area or the texture is
    // full: what was placed stays.
    void SetText(std::string_view text, int32_t r, int32_t g, int32_t b) override;
    // SetText again with the kept text and colour.
    virtual void Redraw();
    // Unlocks; the entries and the reveal count stay valid until the next Begin.
    void End() override;
    virtual void AlignLeft() { m_alignment = kAlignLeft; }
    virtual void AlignRight() { m_alignment = kAlignRight; }
    virtual void AlignCenter() { m_alignment = kAlignCenter; }
    void SetRevealCount(uint32_t count) override { m_revealCount = count; }
    void RevealAll() override { m_revealCount = kRevealAll; }
    // Every entry from the line start on gets the width.
    virtual void SetLineWidth(float width);
    uint32_t GetCharCount() override { return static_cast<uint32_t>(m_chars.size()); }
    uint32_t GetRevealCount() override { return m_revealCount; }

    // The glyph texture in the alpha texture format, at least width x height; the area is
    // width x height. False, with no texture (a buffer that shows nothing), for an area below
    // 1 or above kMaxSide on a side, or when the device makes none.
    bool CreateTexture(float width, float height);
    // Memory the caller owns stands for the glyph texture (tests, the fuzz target): the area is
    // width x height, the texture size the surface's. False, with no texture, as above or for a
    // surface or operators that are not there.
    bool CreateMemoryTexture(float width, float height, const TextSurface& surface,
                             IPixelOperator* pixels, IClearRectFunctor* clear);

    // The drawing iteration: from the first entry, the revealed entries' texture rectangles and
    // position rectangles, the latter shifted right for the alignment.
    void ResetDrawCursor();
    bool NextGlyph(TextRect& position, TextRect& texture);

    void SetFixedPitch(bool fixed) { m_fixedPitch = fixed ? 1 : 0; }
    bool IsFixedPitch() const { return m_fixedPitch != 0; }
    int32_t GetAlignment() const { return m_alignment; }
    Handle<_tagQZTexture> GetTexture() const { return m_texture; }
    CAAFontFactoryEX& GetFont() { return m_font; }
    float GetFontHeight() const { return m_fontHeight; }
    float GetAreaWidth() const { return m_areaWidth; }
    float GetAreaHeight() const { return m_areaHeight; }
    float GetTextureWidth() const { return m_textureWidth; }
    float GetTextureHeight() const { return m_textureHeight; }
    float GetCellWidth() const { return m_cellWidth; }
    float GetLineHeight() const { return m_lineHeight; }
    const std::vector<CRenderingCharInfo>& GetChars() const { return m_chars; }
    const std::string& GetText() const { return m_text; }
    bool IsLocked() const { return m_locked; }

private:
    struct Pen {
        float x = 0.0f;
        float y = 0.0f;
        float tx = 0.0f;
        float ty = 0.0f;
    };
    // False when the text is full: the glyph gets no entry and nothing is written.
    bool PlaceGlyph(int32_t code, Pen& pen, WORD type);
    // The texture and its size gone; the area stays.
    void ReleaseTexture();
    bool AcceptArea(float width, float height);
    float AlignmentOffset(float lineWidth) const;

    Handle<_tagQZTexture> m_texture;
    CAAFontFactoryEX m_font;
    CFontGlyphSource m_fontGlyphs{m_font};
    IGlyphSource* m_glyphs = &m_fontGlyphs;
    float m_fontHeight = 0.0f;
    float m_textureWidth = 0.0f;
    float m_textureHeight = 0.0f;
    float m_areaWidth = 0.0f;
    float m_areaHeight = 0.0f;
    float m_cellWidth = 0.0f;
    float m_lineHeight = 0.0f;
    int32_t m_alignment = kAlignLeft;
    // Reused from text to text: a new text allocates only when it has more characters than
    // any before.
    std::vector<CRenderingCharInfo> m_chars;
    uint32_t m_lineStart = 0;
    QZLib::recycle_vector<WORD> m_charTypes;
    IPixelOperator* m_pPixels = nullptr;
    IClearRectFunctor* m_pClear = nullptr;
    // A memory texture (CreateMemoryTexture) instead of a device one.
    TextSurface m_memory;
    bool m_locked = false;
    TextSurface m_surface;
    uint32_t m_revealCount = kRevealAll;
    size_t m_cursor = 0;
    uint32_t m_returned = 0;
    std::string m_text;
    BYTE m_r = 0;
    BYTE m_g = 0;
    BYTE m_b = 0;
    uint8_t m_fixedPitch = 1;
};
