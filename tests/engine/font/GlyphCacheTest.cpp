// The glyph cache over the recording fake's textures, which live in memory: reuse order,
// texture sides, containers per style, and what an upload leaves in a glyph texture.

#include "engine/core/QZSingleton.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <cstring>
#include <vector>

namespace {

const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック

// SetUp needs a running device before ChooseFormats, and insists on A8R8G8B8 because the tests
// read texels as 32-bit words. A fatal failure in SetUp keeps the test body from running, so the
// bodies use pixels and clear without checking them. Both pointers come from info and are not used
// after its release.
class GlyphCache : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDevice();
        info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
        ASSERT_EQ(info->ChooseFormats(D3DFMT_X8R8G8B8, 0), 1);
        ASSERT_EQ(info->m_alphaTexture.m_format, D3DFMT_A8R8G8B8);
        pixels = info->m_alphaTexture.m_pPixelOperator;
        clear = info->m_alphaTexture.m_pClearRect;
        ASSERT_NE(pixels, nullptr);
        ASSERT_NE(clear, nullptr);
    }
    // The manager lets go of its containers while the texture manager still works; the base
    // teardown comes last, as the base setup came first.
    void TearDown() override {
        manager.Clear();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        GraphicsTest::TearDown();
    }

    // Level 0 of a node's texture, A8R8G8B8 words row by row.
    std::vector<std::uint32_t> Texels(const CFontTextureNode& node, int* side) {
        UINT width = 0;
        std::vector<std::uint32_t> out = qztest::TextureWords(node.GetTexture(), &width);
        *side = static_cast<int>(width);
        return out;
    }

    CQZAppDeviceInfo* info = nullptr;
    IPixelOperator* pixels = nullptr;
    IClearRectFunctor* clear = nullptr;
    CQZFontTextureManager manager;
};

// Misses take the node at the least recent end, so the three empty nodes fill as 2, 1, 0. The hit
// on 0x41 then moves node 2 to the front, the order becomes 2, 0, 1, and 0x44 takes node 1 from
// 0x42.
TEST_F(GlyphCache, MissesReuseTheLeastRecentNode) {
    CFontTextureContainer container;
    container.SetCapacity(3);
    container.Create(24, kMsGothic, 0, 0, 0, 0);
    container.Begin();
    auto index = [&](CFontTextureNode* node) { return container.GetNodes().IndexOf(node); };
    EXPECT_EQ(index(container.GetGlyph(0x41, pixels, clear)), 2);
    EXPECT_EQ(index(container.GetGlyph(0x42, pixels, clear)), 1);
    EXPECT_EQ(index(container.GetGlyph(0x43, pixels, clear)), 0);
    // 'A' is on node 2: a hit, and the next miss reuses node 1.
    EXPECT_EQ(index(container.GetGlyph(0x41, pixels, clear)), 2);
    EXPECT_EQ(index(container.GetGlyph(0x44, pixels, clear)), 1);
    // Asking again is a hit and returns the node just filled.
    EXPECT_EQ(container.GetGlyph(0x44, pixels, clear)->GetCode(), 0x44);
    container.End();
}

TEST_F(GlyphCache, TexturesAreTheFirstSideLargerThanTheFont) {
    struct Case {
        int height;
        int side;
    };
    // The side must be strictly larger than the height: 15 fits in 16, but 16 needs 32. Nothing is
    // larger than 512, so a height of 512 gives -1 and nodes without textures.
    const Case cases[] = {{12, 16}, {15, 16}, {16, 32}, {24, 32}, {511, 512}, {512, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CFontTextureContainer::SideFor(c.height), c.side) << c.height;
        CFontTextureContainer container;
        container.SetCapacity(2);
        container.Create(c.height, kMsGothic, 0, 0, 0, 0);
        EXPECT_EQ(container.GetSide(), c.side) << c.height;
        // The cursor belongs to the list, so it is reset before each walk; a null node ends the
        // loop.
        container.GetNodes().ResetCursor();
        while (CFontTextureNode* node = container.GetNodes().NextInStorageOrder()) {
            CQZDefoTexture* texture = g_TextureManager.Get(node->GetTexture());
            if (c.side < 0) {
                EXPECT_EQ(texture, nullptr) << c.height;
            } else {
                ASSERT_NE(texture, nullptr) << c.height;
                EXPECT_EQ(texture->GetDesc().Width, static_cast<UINT>(c.side)) << c.height;
                EXPECT_EQ(texture->GetDesc().Height, static_cast<UINT>(c.side)) << c.height;
                EXPECT_EQ(texture->GetDesc().Format, D3DFMT_A8R8G8B8) << c.height;
            }
        }
    }
}

TEST_F(GlyphCache, WithoutTexturesGlyphsStillComeWithAdvances) {
    CFontTextureContainer container;
    container.SetCapacity(2);
    // Height 512 is the smallest without a texture side, so GetGlyph has to work with measurements
    // alone.
    container.Create(512, kMsGothic, 0, 0, 0, 0);
    container.Begin();
    for (UINT code : {0x82A0u, 0x41u}) {
        CFontTextureNode* node = container.GetGlyph(code, pixels, clear);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetCode(), static_cast<int>(code));
        EXPECT_FALSE(node->GetTexture());
        // Codes above 0xFF are full width, about 512 across, and the others about half of that;
        // the limits of 400 and 200 leave room for rounding.
        EXPECT_GT(node->GetAdvance(), code > 0xFF ? 400 : 200);
        EXPECT_GT(node->GetGlyphRect().right, node->GetGlyphRect().left);
    }
    container.End();
}

TEST_F(GlyphCache, OneContainerPerStyle) {
    manager.SetGlyphCount(4);
    CFontTextureContainer* first = manager.FindOrCreate(24, kMsGothic, 1, 0, 0, 0);
    // A copy at another address shows that faces are compared by their text and not by pointer.
    const std::string sameFace = kMsGothic;
    // Bold 5 finds the container made with bold 1, since a style counts only as zero or not zero.
    EXPECT_EQ(manager.FindOrCreate(24, sameFace.c_str(), 5, 0, 0, 0), first);
    CFontTextureContainer* underlined = manager.FindOrCreate(24, kMsGothic, 1, 0, 1, 0);
    EXPECT_NE(underlined, first);
    EXPECT_NE(manager.FindOrCreate(25, kMsGothic, 1, 0, 0, 0), first);
    EXPECT_NE(manager.FindOrCreate(24, "IPAGothic", 1, 0, 0, 0), first);
    // The first, the underlined one, the one of height 25 and the one with another face; the
    // repeated request added none.
    EXPECT_EQ(manager.GetContainerCount(), 4u);
    EXPECT_EQ(first->GetCapacity(), 4);
    EXPECT_EQ(first->StyleBits(1, 1, 1, 1), 15);
    // Each argument that is not zero sets one bit, the first the lowest: the second and the fourth
    // give 2 + 8 = 10, and -1 counts like 1.
    EXPECT_EQ(first->StyleBits(0, 7, 0, -1), 10);
    // Clear drops the containers, so first and underlined must not be used below.
    manager.Clear();
    EXPECT_EQ(manager.GetContainerCount(), 0u);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
}

TEST_F(GlyphCache, AnUploadLeavesWhiteCoverageInTheBoxAndNothingElsewhere) {
    manager.SetGlyphCount(8);
    manager.Select(24, kMsGothic, 0, 0, 0, 0);
    manager.Begin();
    // The node is still read after End, as its texture and rectangles stay until it is reused or
    // released.
    CFontTextureNode* node = manager.GetGlyph(0x81A1);
    manager.End();
    ASSERT_NE(node, nullptr);
    int side = 0;
    std::vector<std::uint32_t> texels = Texels(*node, &side);
    ASSERT_EQ(side, 32);
    ASSERT_EQ(texels.size(), 32u * 32u);
    const FontRect& box = node->GetGlyphRect();
    // Glyph rectangles are stored half a pixel towards the top left, so adding 0.5 gives back
    // whole texel edges: a stored 4.5 is edge 5.
    const int left = static_cast<int>(box.left + 0.5f);
    const int top = static_cast<int>(box.top + 0.5f);
    const int right = static_cast<int>(box.right + 0.5f);
    const int bottom = static_cast<int>(box.bottom + 0.5f);
    ASSERT_GE(left, 0);
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    ASSERT_LE(bottom, 25);
    int opaque = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint32_t v = texels[static_cast<std::size_t>(y * side + x)];
            if (x >= left && x < right && y >= top && y < bottom) {
                // Inside the box the colour is white even where nothing is covered; coverage is in
                // the alpha byte alone. Right and bottom are exclusive.
                ASSERT_EQ(v & 0x00FFFFFFu, 0x00FFFFFFu) << x << "," << y;
                opaque += (v >> 24) == 255 ? 1 : 0;
            } else {
                ASSERT_EQ(v, 0u) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, (right - left) * (bottom - top) / 2);
    // The texture rectangle is the box over the side.
    EXPECT_FLOAT_EQ(node->GetTextureRect().left, left / 32.0f);
    EXPECT_FLOAT_EQ(node->GetTextureRect().bottom, bottom / 32.0f);
    EXPECT_GT(node->GetAdvance(), 20);
}

TEST_F(GlyphCache, GlyphsReachingPastTheTextureWriteNothingOutside) {
    CFontTextureNode node;
    ASSERT_EQ(node.CreateTexture(D3DFMT_A8R8G8B8, 16, 12), 1);
    // A 20 x 20 glyph, taller and wider than the side, at x -2; then one at the far corner.
    const int w = 20, h = 20, pitch = 20;
    // An alpha of 200 is 0xC8, hence the expected texel 0xC8FFFFFF.
    std::vector<BYTE> bitmap(static_cast<std::size_t>(pitch * h), 200);
    struct Case {
        int originX;
        int top;
    };
    // At -2 the glyph spans x from -2 to 17 and covers the whole texture; at 10 only the 6 x 6
    // corner is left. The last two miss the texture altogether. The node is the same throughout,
    // so each upload must also clear away the one before.
    for (Case c : {Case{-2, 0}, Case{10, 10}, Case{-30, -30}, Case{16, 16}}) {
        node.Upload(0x88EA, bitmap.data(), c.originX, c.top, w, h, pitch, pixels, clear);
        int side = 0;
        std::vector<std::uint32_t> texels = Texels(node, &side);
        ASSERT_EQ(side, 16);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool inside =
                    x >= c.originX && x < c.originX + w && y >= c.top && y < c.top + h;
                ASSERT_EQ(texels[static_cast<std::size_t>(y * side + x)], inside ? 0xC8FFFFFFu : 0u)
                    << c.originX << "," << c.top << " at " << x << "," << y;
            }
        }
        // The rectangles keep the glyph's own place, outside or not.
        EXPECT_FLOAT_EQ(node.GetGlyphRect().left, c.originX - 0.5f);
        // The first case ends at 18 / 16 = 1.125: coordinates are not clamped to the texture.
        EXPECT_FLOAT_EQ(node.GetTextureRect().right, (c.originX + w) / 16.0f);
    }
}

TEST_F(GlyphCache, ANodeWithoutTextureKeepsCodeRectanglesAndAdvance) {
    CFontTextureNode node;
    // A side of -1 is what SideFor returns for a font that is too tall.
    EXPECT_EQ(node.CreateTexture(D3DFMT_A8R8G8B8, -1, 600), 0);
    EXPECT_FALSE(node.GetTexture());
    std::vector<BYTE> bitmap(16, 255);
    // Without a texture no pixels are written, but the code and rectangles are set: the right edge
    // is 1 + 4 - 0.5 = 4.5.
    node.Upload(0x41, bitmap.data(), 1, 2, 4, 4, 4, pixels, clear);
    node.SetAdvance(12);
    EXPECT_EQ(node.GetCode(), 0x41);
    EXPECT_FLOAT_EQ(node.GetGlyphRect().right, 4.5f);
    EXPECT_EQ(node.GetAdvance(), 12);
    // A failed creation keeps the texture there was.
    ASSERT_EQ(node.CreateTexture(D3DFMT_A8R8G8B8, 16, 12), 1);
    const Handle<_tagQZTexture> kept = node.GetTexture();
    EXPECT_EQ(node.CreateTexture(D3DFMT_A8R8G8B8, 0, 12), 0);
    EXPECT_EQ(node.GetTexture(), kept);
    EXPECT_EQ(node.GetSide(), 16);
    node.Release();
    EXPECT_FALSE(node.GetTexture());
    EXPECT_EQ(node.GetCode(), -1);
    // The copied handle outlives the texture, and looking it up must give null.
    EXPECT_EQ(g_TextureManager.Get(kept), nullptr);
}

// Only one of the two nodes ever held a glyph; both must end up with code -1 and no texture.
TEST_F(GlyphCache, ClearEmptiesEveryNode) {
    CFontTextureContainer container;
    container.SetCapacity(2);
    container.Create(24, kMsGothic, 0, 0, 0, 0);
    container.Begin();
    container.GetGlyph(0x41, pixels, clear);
    container.End();
    container.Clear();
    container.GetNodes().ResetCursor();
    while (CFontTextureNode* node = container.GetNodes().NextInStorageOrder()) {
        EXPECT_EQ(node->GetCode(), -1);
        EXPECT_FALSE(node->GetTexture());
    }
}

TEST_F(GlyphCache, WithoutASelectedContainerNothingHappens) {
    manager.Begin();
    EXPECT_EQ(manager.GetGlyph(0x41), nullptr);
    manager.End();
    // No nodes: nothing to give either.
    manager.Select(24, kMsGothic, 0, 0, 0, 0);
    manager.Begin();
    EXPECT_EQ(manager.GetGlyph(0x41), nullptr);
    manager.End();
}

TEST_F(GlyphCache, AGlyphIsFoundAgainAfterOthers) {
    manager.SetGlyphCount(256);
    manager.Select(24, kMsGothic, 0, 0, 0, 0);
    manager.Begin();
    CFontTextureNode* first = manager.GetGlyph(0x82A0);
    // With the first glyph these are 101 codes for 256 nodes, so no node has to be reused and the
    // first keeps its own.
    for (UINT code = 0x82A1; code < 0x82A1 + 100; ++code) {
        manager.GetGlyph(code);
    }
    EXPECT_EQ(manager.GetGlyph(0x82A0), first);
    manager.End();
}

} // namespace
