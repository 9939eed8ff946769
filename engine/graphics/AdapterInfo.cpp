/*
 * Tries fixed candidate lists against Direct3D and keeps what adapter 0 accepts on the HAL device.
 * CAdapterInfo::Enumerate walks the back-buffer candidates; for each it collects the display modes
 * not yet listed and builds one CTextureFormatInfo, whose own Enumerate tests the texture,
 * render-target and depth candidates. Later queries search these stored results without asking
 * Direct3D again, so they know nothing until Enumerate has run. Both Enumerate methods append to
 * what is already held, so a repeated run needs Clear first.
 */
#include "engine/graphics/AdapterInfo.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/D3DFormatName.h"
#include "platform/d3d9/D3D9.h"

CAdapterInfo g_AdapterInfo;

// D3DFMT_UNKNOWN is 0 and ends each candidate list; the loops stop on it, so a new entry must go
// before it. The order here is also the order of the format sets.
const D3DFORMAT kBackBufferCandidates[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_UNKNOWN};

// These 56 formats are tried twice, as plain textures and as render targets. Depth, vertex and
// index formats are among them and enter a result only if CheckDeviceFormat accepts them for that
// use.
const D3DFORMAT kTextureCandidates[] = {
    D3DFMT_R5G6B5,      D3DFMT_X1R5G5B5,     D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,
    D3DFMT_R8G8B8,      D3DFMT_A8R8G8B8,     D3DFMT_X8R8G8B8,      D3DFMT_R3G3B2,
    D3DFMT_A8,          D3DFMT_A8R3G3B2,     D3DFMT_X4R4G4B4,      D3DFMT_A2B10G10R10,
    D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_A8P8,          D3DFMT_P8,
    D3DFMT_L8,          D3DFMT_L16,          D3DFMT_A8L8,          D3DFMT_A4L4,
    D3DFMT_V8U8,        D3DFMT_Q8W8V8U8,     D3DFMT_V16U16,        D3DFMT_Q16W16V16U16,
    D3DFMT_CxV8U8,      D3DFMT_L6V5U5,       D3DFMT_X8L8V8U8,      D3DFMT_A2W10V10U10,
    D3DFMT_G8R8_G8B8,   D3DFMT_R8G8_B8G8,    D3DFMT_DXT5,          D3DFMT_DXT4,
    D3DFMT_DXT3,        D3DFMT_DXT2,         D3DFMT_DXT1,          D3DFMT_UYVY,
    D3DFMT_YUY2,        D3DFMT_D16_LOCKABLE, D3DFMT_D32,           D3DFMT_D15S1,
    D3DFMT_D24S8,       D3DFMT_D24X8,        D3DFMT_D24X4S4,       D3DFMT_D32F_LOCKABLE,
    D3DFMT_D24FS8,      D3DFMT_D16,          D3DFMT_VERTEXDATA,    D3DFMT_INDEX16,
    D3DFMT_INDEX32,     D3DFMT_R16F,         D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,        D3DFMT_G32R32F,      D3DFMT_A32B32G32R32F, D3DFMT_G16R16,
    D3DFMT_UNKNOWN};

// Kept apart from the texture list because these are tested as depth-stencil surfaces, not as
// textures.
const D3DFORMAT kDepthCandidates[] = {D3DFMT_D16,     D3DFMT_D32,    D3DFMT_D24S8, D3DFMT_D24X8,
                                      D3DFMT_D24X4S4, D3DFMT_D24FS8, D3DFMT_D15S1, D3DFMT_UNKNOWN};

namespace {

void Log(const char* format, const char* text = "") {
    CQZSingleton<CQZLogManager>::GetInstance()->Write(format, text);
}

// The search is bounded by count, not by a terminator, because slots past it may still hold
// entries from before a Clear. A count of 0 gives 0.
int Contains(const D3DFORMAT* list, int count, D3DFORMAT format) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == format) {
            return 1;
        }
    }
    return 0;
}

} // namespace

// CQZDisplayModeInfo

int CQZDisplayModeInfo::Equals(const D3DDISPLAYMODE& mode) const {
    // The refresh rate takes part, so 640x480 at 60 Hz and at 75 Hz in one format count as two
    // modes.
    return m_mode.Width == mode.Width && m_mode.Height == mode.Height &&
                   m_mode.RefreshRate == mode.RefreshRate && m_mode.Format == mode.Format
               ? 1
               : 0;
}

int CQZDisplayModeInfo::MatchesSize(UINT width, UINT height) const {
    return m_mode.Width == width && m_mode.Height == height ? 1 : 0;
}

int CQZDisplayModeInfo::MatchesSizeAndFormat(UINT width, UINT height, D3DFORMAT format) const {
    // Refresh rate is left out here, unlike in Equals, so several listed modes can match one
    // request.
    return MatchesSize(width, height) && m_mode.Format == format ? 1 : 0;
}

void CQZDisplayModeInfo::GetSize(UINT* width, UINT* height) const {
    // Either pointer may be null when the caller wants only one dimension.
    if (width != nullptr) {
        *width = m_mode.Width;
    }
    if (height != nullptr) {
        *height = m_mode.Height;
    }
}

// CTextureFormatInfo

CTextureFormatInfo::CTextureFormatInfo(D3DFORMAT backBufferFormat)
    : m_backBufferFormat(backBufferFormat) {}

void CTextureFormatInfo::Clear() {
    // Resetting the counts is enough: the arrays keep their old values, but lookups stop at the
    // count and later additions overwrite from slot 0.
    m_textureCount = m_renderTargetCount = m_depthCount = 0;
}

void CTextureFormatInfo::Enumerate(IDirect3D9* d3d) {
    Log("\nEnum Enable Texture Format...\n\n");
    const D3DFORMAT b = m_backBufferFormat;
    for (const D3DFORMAT* f = kTextureCandidates; *f != D3DFMT_UNKNOWN; ++f) {
        // Usage 0 asks only whether the format can be sampled as a texture under this back-buffer
        // format.
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, b, 0, D3DRTYPE_TEXTURE, *f))) {
            AddTextureFormat(*f);
            Log("      [ %s ]\n", GetD3DFormatName(*f));
        }
    }
    for (const D3DFORMAT* f = kTextureCandidates; *f != D3DFMT_UNKNOWN; ++f) {
        // The same list is asked again with the render-target usage, since a format that can be
        // sampled need not be one that can be drawn into.
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, b, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_TEXTURE, *f))) {
            AddRenderTargetFormat(*f);
        }
    }
    for (const D3DFORMAT* f = kDepthCandidates; *f != D3DFMT_UNKNOWN; ++f) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, b, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, *f))) {
            AddDepthFormat(*f);
        }
    }
    Log("\n\n");
}

int CTextureFormatInfo::IsTextureFormat(D3DFORMAT format) const {
    return Contains(m_textureFormats, m_textureCount, format);
}

int CTextureFormatInfo::IsRenderTargetFormat(D3DFORMAT format) const {
    return Contains(m_renderTargetFormats, m_renderTargetCount, format);
}

int CTextureFormatInfo::IsDepthFormat(D3DFORMAT format) const {
    return Contains(m_depthFormats, m_depthCount, format);
}

void CTextureFormatInfo::AddTextureFormat(D3DFORMAT format) {
    // The check comes before the write, so slot 127 is the last one filled and the count never
    // passes 128. The two methods below work the same way with their own limits.
    if (m_textureCount < kMaxTextureFormats) {
        m_textureFormats[m_textureCount++] = format;
    }
}

void CTextureFormatInfo::AddRenderTargetFormat(D3DFORMAT format) {
    if (m_renderTargetCount < kMaxRenderTargetFormats) {
        m_renderTargetFormats[m_renderTargetCount++] = format;
    }
}

void CTextureFormatInfo::AddDepthFormat(D3DFORMAT format) {
    if (m_depthCount < kMaxDepthFormats) {
        m_depthFormats[m_depthCount++] = format;
    }
}

// CAdapterInfo

void CAdapterInfo::Clear() {
    // The vectors hold owning raw pointers, so the objects must be deleted before the vectors drop
    // their addresses. Pointers handed out earlier through Modes or FormatSets are invalid
    // afterwards.
    for (CQZDisplayModeInfo* mode : m_modes) {
        delete mode;
    }
    for (CTextureFormatInfo* set : m_formatSets) {
        delete set;
    }
    m_modes.clear();
    m_formatSets.clear();
}

void CAdapterInfo::Enumerate(IDirect3D9* d3d) {
    Log("Enum Display Mode...\n\n");
    for (const D3DFORMAT* b = kBackBufferCandidates; *b != D3DFMT_UNKNOWN; ++b) {
        Log("BackBufferFormat [ %s ]\n", GetD3DFormatName(*b));
        UINT n = d3d->GetAdapterModeCount(0, *b);
        for (UINT i = 0; i < n; ++i) {
            D3DDISPLAYMODE mode{};
            // A mode that cannot be read is skipped, and the remaining indices are still tried.
            if (FAILED(d3d->EnumAdapterModes(0, *b, i, &mode))) {
                continue;
            }
            bool known = false;
            // The comparison covers the modes gathered under earlier back-buffer formats too, so a
            // mode reported more than once is stored once.
            for (const CQZDisplayModeInfo* listed : m_modes) {
                known = known || listed->Equals(mode) != 0;
            }
            if (!known) {
                auto* info = new CQZDisplayModeInfo();
                info->Set(mode);
                m_modes.push_back(info);
            }
        }
        // The set is built even when n is 0, so after a run each back-buffer candidate has one,
        // though its lists may be empty.
        auto* set = new CTextureFormatInfo(*b);
        set->Enumerate(d3d);
        m_formatSets.push_back(set);
    }
}

int CAdapterInfo::HasDisplayMode(UINT width, UINT height, D3DFORMAT format) const {
    for (const CQZDisplayModeInfo* mode : m_modes) {
        if (mode->MatchesSizeAndFormat(width, height, format)) {
            return 1;
        }
    }
    return 0;
}

// Returns the first set made for this format, or null when the format is not a back-buffer
// candidate or nothing has been enumerated. The set stays owned by m_formatSets.
const CTextureFormatInfo* CAdapterInfo::FindSet(D3DFORMAT backBuffer) const {
    for (const CTextureFormatInfo* set : m_formatSets) {
        if (set->GetBackBufferFormat() == backBuffer) {
            return set;
        }
    }
    return nullptr;
}

int CAdapterInfo::IsTextureFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const {
    const CTextureFormatInfo* set = FindSet(backBuffer);
    // An unknown back-buffer format counts as not usable, so the caller gets 0 rather than an
    // error.
    return set != nullptr ? set->IsTextureFormat(format) : 0;
}

int CAdapterInfo::IsRenderTargetFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const {
    const CTextureFormatInfo* set = FindSet(backBuffer);
    return set != nullptr ? set->IsRenderTargetFormat(format) : 0;
}

int CAdapterInfo::IsDepthFormatUsable(D3DFORMAT backBuffer, D3DFORMAT format) const {
    const CTextureFormatInfo* set = FindSet(backBuffer);
    return set != nullptr ? set->IsDepthFormat(format) : 0;
}

// One refusal decides: a format accepted under X8R8G8B8 but refused under R5G6B5 gives 0. With no
// sets the loop has nothing to refuse and the answer is 1, the opposite of the single-format
// query.
int CAdapterInfo::IsTextureFormatUsableForAll(D3DFORMAT format) const {
    for (const CTextureFormatInfo* set : m_formatSets) {
        if (!set->IsTextureFormat(format)) {
            return 0;
        }
    }
    return 1;
}

int CAdapterInfo::IsRenderTargetFormatUsableForAll(D3DFORMAT format) const {
    for (const CTextureFormatInfo* set : m_formatSets) {
        if (!set->IsRenderTargetFormat(format)) {
            return 0;
        }
    }
    return 1;
}

int CAdapterInfo::IsDepthFormatUsableForAll(D3DFORMAT format) const {
    for (const CTextureFormatInfo* set : m_formatSets) {
        if (!set->IsDepthFormat(format)) {
            return 0;
        }
    }
    return 1;
}
