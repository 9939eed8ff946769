#pragma once
// The GDI font calls the engine makes, with GDI's names and numbers: fonts created from a
// face name, memory device contexts to select them into, text metrics and 8-bit coverage
// glyph bitmaps. The bodies run over FreeType and fontconfig (platform/gdi/Backend.h).

#include "platform/win32/WinTypes.h"

struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

constexpr int LF_FACESIZE = 32;

constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr UINT GGO_GRAY8_BITMAP = 6;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    short gmCellIncX;
    short gmCellIncY;
};

// 16.16 fixed point as two halves.
struct FIXED {
    WORD fract;
    short value;
};

struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

// Null when no font at all can be had. The width, escapement, orientation, precisions, quality
// and pitch are kept in the LOGFONTA and change nothing drawn; glyphs keep the face's own
// proportions. A face that is not found is replaced by the closest Japanese one (one log line
// per face name).
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName);
// A font still selected into a context leaves it holding its stock font.
BOOL DeleteObject(HGDIOBJ object);
// For a font: the LOGFONTA it was created with. Without a buffer, the size it needs.
int GetObjectA(HGDIOBJ object, int size, void* buffer);

// Only memory contexts; the reference context is ignored. A new context holds a stock font.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
// The object selected before, or null when the context or the font is not a live one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// Only GGO_GRAY8_BITMAP: one byte of coverage 0..64 per pixel, rows from the top, each padded
// to 4 bytes. Without a buffer, the size; a buffer smaller than that, GDI_ERROR. A code is a
// code page 932 character, one byte or lead * 256 + trail; one that does not convert exactly,
// a control character, or a character no face has gives GDI_ERROR.
DWORD GetGlyphOutlineA(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       void* buffer, const MAT2* transform);
