// Adapter enumeration and the format choice, over the recording fake.

#include "engine/graphics/D3DFormatName.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "platform/d3d9/Formats.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <set>

namespace {

using qztest::GraphicsTest;

// The failing entry, index 3 counted from zero, is c. It is skipped without ending the
// enumeration, and the repeats of a, b and d are dropped, which leaves a, b, d. Mode d has the
// size and rate of a but another format, so it is no duplicate of it.
TEST_F(GraphicsTest, EnumerationSkipsDuplicatesAndFailingModes) {
    D3DDISPLAYMODE a{640, 480, 60, D3DFMT_X8R8G8B8}, b{800, 600, 60, D3DFMT_X8R8G8B8},
        c{800, 600, 75, D3DFMT_X8R8G8B8}, d{640, 480, 60, D3DFMT_R5G6B5};
    script->modes[D3DFMT_X8R8G8B8] = {a, b, a, c, b};
    script->modes[D3DFMT_R5G6B5] = {d, d};
    script->failingModes = {{D3DFMT_X8R8G8B8, 3}};
    ASSERT_EQ(InitDirectXGraphics(), S_OK);
    const auto& modes = g_AdapterInfo.Modes();
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_TRUE(modes[0]->Equals(a));
    EXPECT_TRUE(modes[1]->Equals(b));
    EXPECT_TRUE(modes[2]->Equals(d));
    EXPECT_EQ(g_AdapterInfo.HasDisplayMode(800, 600, D3DFMT_X8R8G8B8), 1);
    // The size exists only with the other format, and both have to match.
    EXPECT_EQ(g_AdapterInfo.HasDisplayMode(800, 600, D3DFMT_R5G6B5), 0);
    UINT w = 0, h = 0;
    modes[2]->GetSize(&w, &h);
    EXPECT_EQ(w, 640u);
}

// The script answers have to be in place before InitDirectXGraphics, which enumerates the adapter.
TEST_F(GraphicsTest, FormatQueriesPerBackBufferFormat) {
    // R5G6B5 back buffers get no 32-bit formats.
    script->checkFormat = [](D3DFORMAT adapter, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT f) {
        if (adapter == D3DFMT_R5G6B5 && (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8)) {
            return D3DERR_NOTAVAILABLE;
        }
        // Formats not refused above follow the general rules of CheckFormat, which is also where
        // D32 is turned down.
        return qzd3d9::CheckFormat(usage, type, f);
    };
    ASSERT_EQ(InitDirectXGraphics(), S_OK);
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsable(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8), 1);
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsable(D3DFMT_R5G6B5, D3DFMT_A8R8G8B8), 0);
    EXPECT_EQ(g_AdapterInfo.IsRenderTargetFormatUsable(D3DFMT_R5G6B5, D3DFMT_R5G6B5), 1);
    EXPECT_EQ(g_AdapterInfo.IsDepthFormatUsable(D3DFMT_X8R8G8B8, D3DFMT_D24S8), 1);
    EXPECT_EQ(g_AdapterInfo.IsDepthFormatUsable(D3DFMT_X8R8G8B8, D3DFMT_D32), 0);
    // A back-buffer format that was not enumerated.
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsable(D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8), 0);
    // Usable for all means usable with each enumerated back-buffer format, so the refusal for
    // R5G6B5 alone is enough for 0.
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsableForAll(D3DFMT_A8R8G8B8), 0);
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsableForAll(D3DFMT_R5G6B5), 1);
    EXPECT_EQ(g_AdapterInfo.IsDepthFormatUsableForAll(D3DFMT_D16), 1);
    // With no back-buffer formats left nothing can object, so the answer is 1 even for a
    // compressed render target. Callers cannot take that 1 as proof of support before enumeration.
    g_AdapterInfo.Clear();
    EXPECT_EQ(g_AdapterInfo.IsTextureFormatUsableForAll(D3DFMT_DXT1), 1);
    EXPECT_EQ(g_AdapterInfo.IsRenderTargetFormatUsableForAll(D3DFMT_DXT1), 1);
}

// The lists keep the first entries and drop the rest without reporting it. With room for 128
// texture formats, 1000 to 1127 stay and 1128 is lost.
TEST(TextureFormatInfo, ListsAreCappedSilently) {
    CTextureFormatInfo info(D3DFMT_X8R8G8B8);
    for (int i = 0; i < 200; ++i) {
        info.AddTextureFormat(static_cast<D3DFORMAT>(1000 + i));
        info.AddRenderTargetFormat(static_cast<D3DFORMAT>(1000 + i));
        info.AddDepthFormat(static_cast<D3DFORMAT>(1000 + i));
    }
    EXPECT_EQ(info.TextureFormatCount(), 128);
    EXPECT_EQ(info.RenderTargetFormatCount(), 32);
    EXPECT_EQ(info.DepthFormatCount(), 16);
    EXPECT_EQ(info.IsTextureFormat(static_cast<D3DFORMAT>(1127)), 1);
    EXPECT_EQ(info.IsTextureFormat(static_cast<D3DFORMAT>(1128)), 0);
    info.Clear();
    EXPECT_EQ(info.IsTextureFormat(static_cast<D3DFORMAT>(1000)), 0);
}

TEST_F(GraphicsTest, ChooseFormats) {
    using Set = std::set<std::pair<bool, D3DFORMAT>>; // (render target?, format)
    // The four formats are looked for in turn, and the result is 1 only if all are found. 32-bit
    // formats win unless force16 is set, which passes over them even when usable. Textures and
    // render targets may differ in depth. In the case without an alpha render target the search
    // stops there: both textures keep their formats, but the opaque target stays UNKNOWN although
    // X8R8G8B8 is usable.
    struct Case {
        const char* name;
        Set usable;
        int force16;
        int result;
        D3DFORMAT alphaTex, opaqueTex, alphaTarget, opaqueTarget;
    } cases[] = {
        {"all 32-bit",
         {{false, D3DFMT_A8R8G8B8},
          {false, D3DFMT_X8R8G8B8},
          {true, D3DFMT_A8R8G8B8},
          {true, D3DFMT_X8R8G8B8},
          {false, D3DFMT_A1R5G5B5},
          {true, D3DFMT_R5G6B5}},
         0,
         1,
         D3DFMT_A8R8G8B8,
         D3DFMT_X8R8G8B8,
         D3DFMT_A8R8G8B8,
         D3DFMT_X8R8G8B8},
        {"forced 16-bit",
         {{false, D3DFMT_A8R8G8B8},
          {false, D3DFMT_X8R8G8B8},
          {true, D3DFMT_A8R8G8B8},
          {true, D3DFMT_X8R8G8B8},
          {false, D3DFMT_A1R5G5B5},
          {false, D3DFMT_R5G6B5},
          {true, D3DFMT_A1R5G5B5},
          {true, D3DFMT_X1R5G5B5}},
         1,
         1,
         D3DFMT_A1R5G5B5,
         D3DFMT_R5G6B5,
         D3DFMT_A1R5G5B5,
         D3DFMT_X1R5G5B5},
        {"32-bit textures, 16-bit targets",
         {{false, D3DFMT_A8R8G8B8},
          {false, D3DFMT_X8R8G8B8},
          {true, D3DFMT_A1R5G5B5},
          {true, D3DFMT_R5G6B5}},
         0,
         1,
         D3DFMT_A8R8G8B8,
         D3DFMT_X8R8G8B8,
         D3DFMT_A1R5G5B5,
         D3DFMT_R5G6B5},
        {"no alpha render target",
         {{false, D3DFMT_A8R8G8B8}, {false, D3DFMT_X1R5G5B5}, {true, D3DFMT_X8R8G8B8}},
         0,
         0,
         D3DFMT_A8R8G8B8,
         D3DFMT_X1R5G5B5,
         D3DFMT_UNKNOWN,
         D3DFMT_UNKNOWN},
        {"nothing", {}, 0, 0, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        Set usable = c.usable;
        // The set is captured by value because the script keeps the function after this round's
        // variable is gone.
        script->checkFormat = [usable](D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) {
            // Only the usage flag tells a render target query from a texture query. Depth queries
            // lack the flag and their formats are in none of the sets, so they are refused.
            bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
            return usable.count({target, f}) ? D3D_OK : D3DERR_NOTAVAILABLE;
        };
        // Clears what the last round enumerated, so that its formats do not count in this one.
        g_AdapterInfo.Clear();
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        // A fresh object for each case, as formats that are not found must read UNKNOWN and not a
        // choice left from before.
        CQZAppDeviceInfo info;
        EXPECT_EQ(info.ChooseFormats(D3DFMT_X8R8G8B8, c.force16), c.result) << c.name;
        EXPECT_EQ(info.m_alphaTexture.m_format, c.alphaTex) << c.name;
        EXPECT_EQ(info.m_opaqueTexture.m_format, c.opaqueTex) << c.name;
        EXPECT_EQ(info.m_alphaRenderTarget.m_format, c.alphaTarget) << c.name;
        EXPECT_EQ(info.m_opaqueRenderTarget.m_format, c.opaqueTarget) << c.name;
        // Each chosen format has its pixel-access objects, but X1R5G5B5 has none.
        for (const CQZTextureFormatInfo* f :
             {&info.m_alphaTexture, &info.m_opaqueTexture, &info.m_alphaRenderTarget,
              &info.m_opaqueRenderTarget}) {
            bool objects = f->m_format != D3DFMT_UNKNOWN && f->m_format != D3DFMT_X1R5G5B5;
            EXPECT_EQ(f->m_pPixelOperator != nullptr, objects) << c.name << " " << f->m_format;
            EXPECT_EQ(f->m_pClearRect != nullptr, objects) << c.name << " " << f->m_format;
            EXPECT_EQ(f->m_pFillRect != nullptr, objects) << c.name << " " << f->m_format;
            EXPECT_EQ(f->m_pRenderPixel != nullptr, objects) << c.name << " " << f->m_format;
        }
        // Pairs with the InitDirectXGraphics of this round, before the next one starts again.
        ReleaseDirectXGraphics();
    }
}

TEST(D3DFormatName, NamesOfEveryCandidateAndTheEdges) {
    // D3DFMT_UNKNOWN ends both candidate lists, so it cannot be a candidate itself.
    for (const D3DFORMAT* f = kTextureCandidates; *f != D3DFMT_UNKNOWN; ++f) {
        EXPECT_STRNE(GetD3DFormatName(*f), "") << *f;
    }
    for (const D3DFORMAT* f = kDepthCandidates; *f != D3DFMT_UNKNOWN; ++f) {
        EXPECT_STRNE(GetD3DFormatName(*f), "") << *f;
    }
    // Values without a name give an empty string, not null. 19 and 118 lie just outside the named
    // values 20 and 117, and MULTI2_ARGB8 has no name although it is a Direct3D format. DXT3 and
    // the packed formats are four-character codes, far above the small numbers.
    struct Case {
        DWORD value;
        const char* name;
    } cases[] = {{0, "UNKNOWN"},
                 {20, "R8G8B8"},
                 {84, "D32_LOCKABLE"},
                 {85, "S8_LOCKABLE"},
                 {117, "CxV8U8"},
                 {D3DFMT_DXT3, "DXT3"},
                 {D3DFMT_G8R8_G8B8, "G8R8_G8B8"},
                 {D3DFMT_R8G8_B8G8, "R8G8_B8G8"},
                 {D3DFMT_MULTI2_ARGB8, ""},
                 {118, ""},
                 {19, ""},
                 {12345, ""}};
    for (const Case& c : cases) {
        EXPECT_STREQ(GetD3DFormatName(static_cast<D3DFORMAT>(c.value)), c.name) << c.value;
    }
}

} // namespace
