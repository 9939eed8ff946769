/*
 * CAdapterInfo owns two lists of heap objects, distinct display modes and one CTextureFormatInfo
 * for each back-buffer candidate, and its Enumerate fills both. The query methods then read only
 * these lists and answer 1 or 0. Clear empties everything and also runs from the destructors, so
 * pointers and references taken from the lists must not be used past it.
 */
#pragma once
// What adapter 0 offers, enumerated once before the device exists: its display modes and,
// per back-buffer format the program may use, the texture, render-target and depth formats.

#include "platform/d3d9/D3D9Types.h"

#include <vector>

class IDirect3D9;

// Holds one display mode by value; until Set is called its fields are all zero.
class CQZDisplayModeInfo {
public:
    CQZDisplayModeInfo() = default;
    virtual ~CQZDisplayModeInfo() = default;
    virtual void Set(const D3DDISPLAYMODE& mode) { m_mode = mode; }
    virtual const D3DDISPLAYMODE& GetMode() const { return m_mode; }
    virtual D3DFORMAT GetFormat() const { return m_mode.Format; }
    virtual int Equals(const D3DDISPLAYMODE& mode) const;
    virtual int MatchesSize(UINT width, UINT height) const;
    virtual int MatchesSizeAndFormat(UINT width, UINT height, D3DFORMAT format) const;
    virtual void GetSize(UINT* width, UINT* height) const;

private:
    D3DDISPLAYMODE m_mode{};
};

class CTextureFormatInfo {
public:
    // The limits size the arrays below. The 56 texture candidates fit in 128 slots and the 7 depth
    // candidates in 16, but the render-target list holds at most 32 of the 56 formats tried.
    static constexpr int kMaxTextureFormats = 128;
    static constexpr int kMaxRenderTargetFormats = 32;
    static constexpr int kMaxDepthFormats = 16;

    explicit CTextureFormatInfo(D3DFORMAT backBufferFormat);
    virtual ~CTextureFormatInfo() { Clear(); }
    virtual void Clear();
    // Asks the Direct3D object about every candidate for this back-buffer format.
    virtual void Enumerate(IDirect3D9* d3d);
    // Fixed at construction and untouched by Clear; it is the key by which CAdapterInfo finds the
    // set.
    virtual D3DFORMAT GetBackBufferFormat() const { return m_backBufferFormat; }
    virtual int IsTextureFormat(D3DFORMAT format) const;
    virtual int IsRenderTargetFormat(D3DFORMAT format) const;
    virtual int IsDepthFormat(D3DFORMAT format) const;
    // Dropped without notice once the list is full.
    virtual void AddTextureFormat(D3DFORMAT format);
    virtual void AddRenderTargetFormat(D3DFORMAT format);
    virtual void AddDepthFormat(D3DFORMAT format);

    int TextureFormatCount() const { return m_textureCount; }
    int RenderTargetFormatCount() const { return m_renderTargetCount; }
    int DepthFormatCount() const { return m_depthCount; }

private:
    D3DFORMAT m_backBufferFormat;
    // Only the first m_textureCount entries are meaningful; the same holds for the other two
    // arrays and their counts.
    D3DFORMAT m_textureFormats[kMaxTextureFormats]{};
    int m_textureCount = 0;
    D3DFORMAT m_renderTargetFormats[kMaxRenderTargetFormats]{};
    int m_renderTargetCount = 0;
    D3DFORMAT m_depthFormats[kMaxDepthFormats]{};
    int m_depthCount = 0;
};

class CAdapterInfo {
public:
    CAdapterInfo() = default;
    // A copy would share the raw pointers, and both destructors would delete the same objects.
    CAdapterInfo(const CAdapterInfo&) = delete;
    CAdapterInfo& operator=(const CAdapterInfo&) = delete;
    virtual ~CAdapterInfo() { Clear(); }
    virtual void Clear();
    virtual void Enumerate(IDirect3D9* d3d);
    virtual int HasDisplayMode(UINT width, UINT height, D3DFORMAT format) const;
    virtual int IsTextureFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const;
    virtual int IsRenderTargetFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const;
    virtual int IsDepthFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const;
    virtual int IsTextureFormatUsableForAll(D3DFORMAT format) const;
    virtual int IsRenderTargetFormatUsableForAll(D3DFORMAT format) const;
    virtual int IsDepthFormatUsableForAll(D3DFORMAT format) const;

    // Gives a reference to the live list; the pointed-to objects remain owned by this class.
    const std::vector<CQZDisplayModeInfo*>& Modes() const { return m_modes; }
    const std::vector<CTextureFormatInfo*>& FormatSets() const { return m_formatSets; }

private:
    // Null when no set exists for the format, so callers must test the result.
    const CTextureFormatInfo* FindSet(D3DFORMAT backBuffer) const;

    std::vector<CQZDisplayModeInfo*> m_modes;
    // In the order of kBackBufferCandidates after one Enumerate; each element is created there and
    // deleted in Clear.
    std::vector<CTextureFormatInfo*> m_formatSets;
};

// The adapter information, built with the program's globals.
extern CAdapterInfo g_AdapterInfo;

// The candidate lists, each ended by 0.
extern const D3DFORMAT kBackBufferCandidates[];
extern const D3DFORMAT kTextureCandidates[];
extern const D3DFORMAT kDepthCandidates[];
