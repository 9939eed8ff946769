/*
 * Reads and writes pixels of a locked Direct3D surface in software, with each format described
 * once by a small struct that packs and unpacks its pixels. Templates take such a struct, or just
 * its pixel size, and become the objects that the factories at the end hand out. Rectangle work
 * passes through ClipRect and then goes row by row, while the pixel operators test their cursor at
 * every read and write. A pixel operator needs SetBuffer, SetRect and BeginRow before its first
 * pixel; the other objects hold no state between calls.
 */
#include "engine/graphics/PixelAccess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Channels widened from 5 and 6 bits: v * 255 / 31 and v * 255 / 63, rounded down.
constexpr std::array<BYTE, 32> MakeE5() {
    std::array<BYTE, 32> t{};
    for (int v = 0; v < 32; ++v) {
        // Index 16 gives 4080 / 31 = 131, and index 31 gives exactly 255, so full intensity
        // survives the widening.
        t[static_cast<size_t>(v)] = static_cast<BYTE>(v * 255 / 31);
    }
    return t;
}
constexpr std::array<BYTE, 64> MakeE6() {
    std::array<BYTE, 64> t{};
    for (int v = 0; v < 64; ++v) {
        t[static_cast<size_t>(v)] = static_cast<BYTE>(v * 255 / 63);
    }
    return t;
}
constexpr std::array<BYTE, 32> kE5 = MakeE5();
constexpr std::array<BYTE, 64> kE6 = MakeE6();

// Dividing by 256 rather than 255 means that even full alpha lowers a nonzero colour by one: 255 *
// 255 / 256 is 254. Alpha 0 gives 0.
constexpr BYTE Premultiplied(BYTE c, BYTE a) {
    return static_cast<BYTE>(c * a / 256);
}

// memcpy spares these four helpers any alignment demand, since a caller's address or pitch may be
// odd. The bytes land in the processor's order, low byte first on Windows, so a 32-bit pixel lies
// in memory as blue, green, red, alpha.
void Store16(BYTE* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}
void Store32(BYTE* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
std::uint16_t Load16(const BYTE* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
std::uint32_t Load32(const BYTE* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Premultiplies, then drops the low bits, keeping five of red and blue and six of green. White at
// alpha 255 becomes 254 per channel and still packs to 0xFFFF; at alpha 128 it becomes 127, which
// packs as 15, 31, 15.
std::uint16_t Pack565(BYTE r, BYTE g, BYTE b, BYTE a) {
    r = Premultiplied(r, a);
    g = Premultiplied(g, a);
    b = Premultiplied(b, a);
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::uint16_t Pack1555(BYTE r, BYTE g, BYTE b, BYTE a) {
    // Alpha 0 stores a clear top bit and zero colour. Any other alpha sets the bit, and only the
    // darkened colour shows how strong it was: white at alpha 1 becomes 0x8000, black with the bit
    // set.
    if (a == 0) {
        return 0;
    }
    r = Premultiplied(r, a);
    g = Premultiplied(g, a);
    b = Premultiplied(b, a);
    return static_cast<std::uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// How one format stores a pixel: the pixel operator's write and read, and the value of the
// fills and single-pixel writes.
struct FormatA8R8G8B8 {
    static constexpr int kBytes = 4;
    static void Write(BYTE* p, BYTE r, BYTE g, BYTE b, BYTE a) {
        Store32(p, std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
    static void Read(const BYTE* p, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
        std::uint32_t v = Load32(p);
        *r = static_cast<BYTE>(v >> 16);
        *g = static_cast<BYTE>(v >> 8);
        *b = static_cast<BYTE>(v);
        *a = static_cast<BYTE>(v >> 24);
    }
    static std::uint32_t FillValue(BYTE r, BYTE g, BYTE b, BYTE a) {
        return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    }
};

// The top byte depends on the path: the row write sets it to 0xFF, while the fill value leaves it
// 0 and scales the colour by alpha. Read ignores the byte and reports 255.
struct FormatX8R8G8B8 {
    static constexpr int kBytes = 4;
    static void Write(BYTE* p, BYTE r, BYTE g, BYTE b, BYTE) {
        Store32(p, 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
    static void Read(const BYTE* p, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
        std::uint32_t v = Load32(p);
        *r = static_cast<BYTE>(v >> 16);
        *g = static_cast<BYTE>(v >> 8);
        *b = static_cast<BYTE>(v);
        *a = 255;
    }
    static std::uint32_t FillValue(BYTE r, BYTE g, BYTE b, BYTE a) {
        return std::uint32_t{Premultiplied(r, a)} << 16 | std::uint32_t{Premultiplied(g, a)} << 8 |
               Premultiplied(b, a);
    }
};

struct FormatR5G6B5 {
    static constexpr int kBytes = 2;
    static void Write(BYTE* p, BYTE r, BYTE g, BYTE b, BYTE a) { Store16(p, Pack565(r, g, b, a)); }
    static void Read(const BYTE* p, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
        std::uint16_t v = Load16(p);
        *r = kE5[(v >> 11) & 31];
        *g = kE6[(v >> 5) & 63];
        *b = kE5[v & 31];
        *a = 255;
    }
    static std::uint16_t FillValue(BYTE r, BYTE g, BYTE b, BYTE a) { return Pack565(r, g, b, a); }
};

struct FormatA1R5G5B5 {
    static constexpr int kBytes = 2;
    static void Write(BYTE* p, BYTE r, BYTE g, BYTE b, BYTE a) {
        Store16(p, Pack1555(r, g, b, a));
    }
    static void Read(const BYTE* p, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
        std::uint16_t v = Load16(p);
        *r = kE5[(v >> 10) & 31];
        *g = kE5[(v >> 5) & 31];
        *b = kE5[v & 31];
        *a = (v & 0x8000) != 0 ? 255 : 0;
    }
    static std::uint16_t FillValue(BYTE r, BYTE g, BYTE b, BYTE a) { return Pack1555(r, g, b, a); }
};

// Three bytes per pixel, blue first, stored one by one because no integer type has that size. It
// has no FillValue, so it can serve TPixelOperator but not the fill or single-pixel templates.
struct FormatR8G8B8 {
    static constexpr int kBytes = 3;
    static void Write(BYTE* p, BYTE r, BYTE g, BYTE b, BYTE) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    static void Read(const BYTE* p, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
        *r = p[2];
        *g = p[1];
        *b = p[0];
        *a = 255;
    }
};

// The part of a rectangle inside a surface of width x height pixels whose rows hold pitch
// bytes; empty when nothing of it is inside, or the surface is unusable.
struct Clip {
    // Half-open: x1 and y1 are the first column and row outside, so x1 - x0 is the width in
    // pixels.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip ClipRect(int x, int y, int width, int height, int pitch, int bytesPerPixel,
              int surfaceWidth, int surfaceHeight) {
    // A zero or negative pitch gives the empty default, as PixelAt can't step backwards through
    // rows.
    if (pitch <= 0 || width <= 0 || height <= 0) {
        return {};
    }
    // A surface is never wider than its rows.
    int right = std::min(surfaceWidth, pitch / bytesPerPixel);
    Clip c;
    c.x0 = std::max(x, 0);
    c.y0 = std::max(y, 0);
    // The sum is formed in 64 bits because x + width may pass the int range. With x = -3, width =
    // 10 and 64 usable columns, the clip runs from 0 to 7; with x = 70 it runs from 70 to 64,
    // which Empty reports.
    c.x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, right));
    c.y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, surfaceHeight));
    return c;
}

// x, y and pitch must not be negative, since the casts to size_t would turn them into huge
// offsets; callers clip or ask Inside first.
BYTE* PixelAt(void* bits, int pitch, int bytesPerPixel, int x, int y) {
    return static_cast<BYTE*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(pitch) +
           static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
}

// Fills the clipped rectangle with one stored value of kBytes bytes.
template <int kBytes, class Value>
void FillClipped(const Clip& c, Value value, void* bits, int pitch) {
    for (int y = c.y0; y < c.y1; ++y) {
        BYTE* p = PixelAt(bits, pitch, kBytes, c.x0, y);
        for (int x = c.x0; x < c.x1; ++x, p += kBytes) {
            std::memcpy(p, &value, kBytes);
        }
    }
}

} // namespace

// The fields every pixel operator shares, and the cursor that walks the rectangle.
class CDefoPixelOperator : public IPixelOperator {
public:
    // Keeps the pointer, not the pixels, so it must be set again after a lock that moves the bits.
    // The cursor stays where it was until BeginRow.
    void SetBuffer(void* bits, int pitch, int width, int height) override {
        m_bits = bits;
        m_pitch = pitch;
        m_surfaceWidth = width;
        m_surfaceHeight = height;
    }
    // Only x and y steer the cursor: the caller counts the pixels and rows itself, as writes go on
    // past the rectangle's right edge until the surface ends.
    void SetRect(int x, int y, int width, int height) override {
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }
    BYTE* BeginRow() override {
        m_rowY = m_y;
        m_cursorX = m_x;
        return Inside(m_cursorX, m_rowY) ? At(m_cursorX, m_rowY) : nullptr;
    }
    void NextRow() override {
        ++m_rowY;
        m_cursorX = m_x;
    }

protected:
    explicit CDefoPixelOperator(int bytesPerPixel) : m_bytesPerPixel(bytesPerPixel) {}
    // The pitch test covers a stated width larger than the row: with 4-byte pixels and a pitch of
    // 10, x = 1 ends at byte 8 and passes, x = 2 ends at 12 and fails. x + 1 can't overflow,
    // because x < m_surfaceWidth is tested before it.
    bool Inside(int x, int y) const {
        return m_bits != nullptr && x >= 0 && y >= 0 && x < m_surfaceWidth && y < m_surfaceHeight &&
               m_pitch > 0 && static_cast<long long>(x + 1) * m_bytesPerPixel <= m_pitch;
    }
    BYTE* At(int x, int y) const { return PixelAt(m_bits, m_pitch, m_bytesPerPixel, x, y); }

    void* m_bits = nullptr;
    int m_pitch = 0;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_rowY = 0;
    int m_cursorX = 0;

private:
    int m_bytesPerPixel;
};

template <class Format>
class TPixelOperator : public CDefoPixelOperator {
public:
    TPixelOperator() : CDefoPixelOperator(Format::kBytes) {}
    void WritePixel(BYTE r, BYTE g, BYTE b, BYTE a) override {
        if (Inside(m_cursorX, m_rowY)) {
            Format::Write(At(m_cursorX, m_rowY), r, g, b, a);
        }
        // Moving on outside the surface too keeps the columns aligned: with a rectangle at x = -2,
        // the third pixel written lands in column 0.
        ++m_cursorX;
    }
    void ReadPixel(BYTE* r, BYTE* g, BYTE* b, BYTE* a) override {
        if (Inside(m_cursorX, m_rowY)) {
            Format::Read(At(m_cursorX, m_rowY), r, g, b, a);
        } else {
            *r = *g = *b = *a = 0;
        }
        ++m_cursorX;
    }
};

class CPixelOperatorA8R8G8B8 final : public TPixelOperator<FormatA8R8G8B8> {};
class CPixelOperatorX8R8G8B8 final : public TPixelOperator<FormatX8R8G8B8> {};
class CPixelOperatorR5G6B5 final : public TPixelOperator<FormatR5G6B5> {};
class CPixelOperatorA1R5G5B5 final : public TPixelOperator<FormatA1R5G5B5> {};
class CPixelOperatorR8G8B8 final : public TPixelOperator<FormatR8G8B8> {};

// Needs only the pixel's size, because zero bytes are written whatever the channels are. In the
// formats with alpha the result is fully transparent.
template <int kBytes>
class TClearRectFunctor : public IClearRectFunctor {
public:
    void Clear(int x, int y, int width, int height, void* bits, int pitch, int surfaceWidth,
               int surfaceHeight) override {
        Clip c = ClipRect(x, y, width, height, pitch, kBytes, surfaceWidth, surfaceHeight);
        if (bits == nullptr || c.Empty()) {
            return;
        }
        for (int row = c.y0; row < c.y1; ++row) {
            std::memset(PixelAt(bits, pitch, kBytes, c.x0, row), 0,
                        static_cast<size_t>(c.x1 - c.x0) * kBytes);
        }
    }
};

class CClearRectFunctor32Bit final : public TClearRectFunctor<4> {};
class CClearRectFunctor16Bit final : public TClearRectFunctor<2> {};

template <class Format>
class TFillRectFunctor : public IFillRectFunctor {
public:
    void Fill(int x, int y, int width, int height, BYTE r, BYTE g, BYTE b, BYTE a, void* bits,
              int pitch, int surfaceWidth, int surfaceHeight) override {
        Clip c = ClipRect(x, y, width, height, pitch, Format::kBytes, surfaceWidth, surfaceHeight);
        if (bits != nullptr && !c.Empty()) {
            FillClipped<Format::kBytes>(c, Format::FillValue(r, g, b, a), bits, pitch);
        }
    }
};

class CFillRectFunctorA8R8G8B8 final : public TFillRectFunctor<FormatA8R8G8B8> {};
class CFillRectFunctorX8R8G8B8 final : public TFillRectFunctor<FormatX8R8G8B8> {};
class CFillRectFunctorR5G6B5 final : public TFillRectFunctor<FormatR5G6B5> {};
class CFillRectFunctorA1R5G5B5 final : public TFillRectFunctor<FormatA1R5G5B5> {};

// A single pixel is a fill of a 1 by 1 rectangle, so it gets the same clipping and the same stored
// value as a fill.
template <class Format>
class TRenderPixel : public IRenderPixel {
public:
    void Render(int x, int y, BYTE r, BYTE g, BYTE b, BYTE a, void* bits, int pitch,
                int surfaceWidth, int surfaceHeight) override {
        Clip c = ClipRect(x, y, 1, 1, pitch, Format::kBytes, surfaceWidth, surfaceHeight);
        if (bits != nullptr && !c.Empty()) {
            FillClipped<Format::kBytes>(c, Format::FillValue(r, g, b, a), bits, pitch);
        }
    }
};

class CRenderPixelA8R8G8B8 final : public TRenderPixel<FormatA8R8G8B8> {};
class CRenderPixelX8R8G8B8 final : public TRenderPixel<FormatX8R8G8B8> {};
class CRenderPixelR5G6B5 final : public TRenderPixel<FormatR5G6B5> {};
class CRenderPixelA1R5G5B5 final : public TRenderPixel<FormatA1R5G5B5> {};

IRenderPixel* CreateRenderPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return new CRenderPixelA8R8G8B8();
    case D3DFMT_X8R8G8B8:
        return new CRenderPixelX8R8G8B8();
    case D3DFMT_R5G6B5:
        return new CRenderPixelR5G6B5();
    case D3DFMT_A1R5G5B5:
        return new CRenderPixelA1R5G5B5();
    default:
        return nullptr;
    }
}

IFillRectFunctor* CreateFillRectFunctor(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return new CFillRectFunctorA8R8G8B8();
    case D3DFMT_X8R8G8B8:
        return new CFillRectFunctorX8R8G8B8();
    case D3DFMT_R5G6B5:
        return new CFillRectFunctorR5G6B5();
    case D3DFMT_A1R5G5B5:
        return new CFillRectFunctorA1R5G5B5();
    default:
        return nullptr;
    }
}

// Formats share an object by pixel size, 4 bytes or 2.
IClearRectFunctor* CreateClearRectFunctor(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return new CClearRectFunctor32Bit();
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
        return new CClearRectFunctor16Bit();
    default:
        return nullptr;
    }
}

IPixelOperator* CreatePixelOperator(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return new CPixelOperatorR8G8B8();
    case D3DFMT_A8R8G8B8:
        return new CPixelOperatorA8R8G8B8();
    case D3DFMT_X8R8G8B8:
        return new CPixelOperatorX8R8G8B8();
    case D3DFMT_R5G6B5:
        return new CPixelOperatorR5G6B5();
    case D3DFMT_A1R5G5B5:
        return new CPixelOperatorA1R5G5B5();
    default:
        return nullptr;
    }
}
