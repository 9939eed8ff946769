// Render sources on the recording fake with textures rounded up to powers of two: where each
// kind places its picture, what a failed load leaves, the pools' index tables, and their
// records, whole, cut and malformed.

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tools/save/PayloadBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qztest::Bytes;
using qztools::PayloadBuilder;
using RenderSource::CPartsTexture;
using RenderSource::CRenderBuffer;
using RenderSource::CRenderSourceManager;
using RenderSource::CSingleTexture;

// Turns a rectangle into a list that can be compared and printed in one go. The order is left,
// top, right, bottom.
std::vector<float> Values(const D3DXVECTOR4& v) {
    return {v.x, v.y, v.z, v.w};
}

class RenderSources : public qztest::RendererTest {
protected:
    // Three pictures in single textures 0 to 2, three parts pictures, one render buffer.
    void FillPools(CRenderSourceManager& into) {
        into.GetSinglePool().Alloc(3);
        // Only index 1 of the parts pool is loaded further down. Index 0 stays empty on purpose,
        // so that a saved game also contains a source without a picture.
        into.GetPartsPool().Alloc(2);
        into.GetRenderBufferPool().Alloc(1);
        const char* names[3] = {"picture.png", "checker.png", "halves.png"};
        for (uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(into.GetSinglePool().Get(i)->Load(names[i], D3DFMT_A8R8G8B8, nullptr));
        }
        ASSERT_TRUE(into.GetPartsPool().Get(1)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
        ASSERT_TRUE(into.GetRenderBufferPool().Get(0)->Create(D3DFMT_A8R8G8B8, 300, 200, nullptr));
    }
    // The bytes a manager would save serve as a snapshot of its state: two managers, or one before
    // and after a refused load, are equal if they write the same record.
    static Bytes Saved(CRenderSourceManager& from) {
        QZLib::binary_ostream<256> out;
        from.Save(out);
        return qztest::RecordBytes(out);
    }
};

TEST_F(RenderSources, APictureIsCentredOrPlacedAndCoversItsShareOfTheTexture) {
    const float origin[2] = {0.0f, 0.0f};
    const float elsewhere[2] = {-7.0f, 12.5f};
    const struct {
        const char* name;
        const float* origin;
        // The picture is 300 x 200. Without an origin it lies around (0, 0), from -150 to 150 and
        // from -100 to 100. With one, the origin is its upper left corner: -7 + 300 = 293 and 12.5
        // + 200 = 212.5.
        std::vector<float> rect;
    } cases[] = {
        {"centred", nullptr, {-150, -100, 150, 100}},
        {"at (0, 0)", origin, {0, 0, 300, 200}},
        {"at (-7, 12.5)", elsewhere, {-7, 12.5f, 293, 212.5f}},
    };
    for (const auto& c : cases) {
        CSingleTexture source;
        ASSERT_TRUE(source.Load("picture.png", D3DFMT_A8R8G8B8, c.origin)) << c.name;
        const CQZDefoTexture* texture = g_TextureManager.Get(source.GetTexture());
        ASSERT_NE(texture, nullptr) << c.name;
        // The texture is larger than the picture, because 300 and 200 are rounded up to 512 and
        // 256.
        EXPECT_EQ(texture->GetDesc().Width, 512u);
        EXPECT_EQ(texture->GetDesc().Height, 256u);
        EXPECT_EQ(Values(source.GetRect()), c.rect) << c.name;
        // The share of the texture that the picture covers: 300 / 512 = 0.5859375 and 200 / 256 =
        // 0.78125. Both are exact in binary, so they can be compared without a tolerance.
        EXPECT_EQ(Values(source.GetTextureRect()), (std::vector<float>{0, 0, 0.5859375f, 0.78125f}))
            << c.name;
        EXPECT_EQ(source.GetName(), "picture.png");
        EXPECT_EQ(source.GetFormat(), uint32_t(D3DFMT_A8R8G8B8));
    }
    // Each source went out of scope at the end of its round, and its destructor has to give the
    // texture back.
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
}

TEST_F(RenderSources, ALoadReplacesThePictureAndAFailedOneKeepsIt) {
    CSingleTexture source;
    ASSERT_TRUE(source.Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    const RenderSource::TextureHandle first = source.GetTexture();
    ASSERT_TRUE(source.Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
    // The handle of the replaced texture must lead nowhere, not to the picture that took its
    // place.
    EXPECT_EQ(g_TextureManager.Get(first), nullptr) << "the old texture goes";
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u);
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{-2, -2, 2, 2}));
    const RenderSource::TextureHandle second = source.GetTexture();
    // After a load that fails, the texture, name and rectangle must still belong together and
    // describe the earlier picture.
    EXPECT_FALSE(source.Load("missing.png", D3DFMT_A8R8G8B8, nullptr));
    EXPECT_EQ(source.GetTexture(), second);
    EXPECT_EQ(source.GetName(), "checker.png");
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{-2, -2, 2, 2}));
    EXPECT_NE(LogText().find("missing.png"), std::string::npos) << LogText();
    source.Release();
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    EXPECT_EQ(source.GetName(), "");
    // Release drops the texture and the name but leaves the rectangle as it was.
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{-2, -2, 2, 2}));
}

TEST_F(RenderSources, APictureWithPartsStartsWhereItsFirstPartIsDrawn) {
    CSingleTexture source;
    ASSERT_TRUE(source.LoadWithParts("picture.png", "two.parts", D3DFMT_A8R8G8B8));
    // The first part in two.parts is placed at (5, 7), so the 300 x 200 picture reaches to (305,
    // 207).
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{5, 7, 305, 207}));
    // The texture rectangle still covers the whole picture and not just the first part.
    EXPECT_EQ(Values(source.GetTextureRect()), (std::vector<float>{0, 0, 0.5859375f, 0.78125f}));
    EXPECT_EQ(source.GetName(), "picture.png");
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u);
}

TEST_F(RenderSources, APartsFileWithoutPartsFailsEitherKindOfLoad) {
    for (const char* parts : {"missing.parts", "none.parts", "cut.parts"}) {
        // A picture with parts keeps what it had.
        CSingleTexture single;
        ASSERT_TRUE(single.Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
        const RenderSource::TextureHandle kept = single.GetTexture();
        // The picture itself loads here and only the parts file is bad. The new texture already
        // exists when the load fails, and has to be dropped again without touching the old one.
        EXPECT_FALSE(single.LoadWithParts("picture.png", parts, D3DFMT_A8R8G8B8)) << parts;
        EXPECT_EQ(single.GetTexture(), kept) << parts;
        EXPECT_EQ(single.GetName(), "checker.png") << parts;
        EXPECT_EQ(Values(single.GetRect()), (std::vector<float>{-2, -2, 2, 2})) << parts;
        EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u) << parts << ": the new texture goes";

        // A parts picture ends without its texture and without its name, so a save does not
        // bring back a picture that was not showing.
        CPartsTexture picture;
        ASSERT_TRUE(picture.Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
        // Unlike the single texture above, a parts picture does not fall back to its earlier state
        // when the parts file is bad.
        EXPECT_FALSE(picture.Load("picture.png", D3DFMT_A8R8G8B8, parts)) << parts;
        EXPECT_TRUE(picture.GetTexture().IsNull()) << parts;
        EXPECT_EQ(picture.GetName(), "") << parts;
        // The one live texture is the checker picture of the single source, which is still in
        // scope.
        EXPECT_EQ(g_TextureManager.GetLiveCount(), 1u) << parts;
    }
}

TEST_F(RenderSources, APartsPictureKeepsItsPartsOverTheRealTextureSize) {
    CPartsTexture picture;
    ASSERT_TRUE(picture.Load("picture.png", D3DFMT_A8R8G8B8, "two.parts"));
    ASSERT_EQ(picture.GetParts().GetCount(), 2u);
    const CPartsInfo3& part = *picture.GetParts().Get(1);
    EXPECT_EQ(Values(D3DXVECTOR4(part.p0, part.p1, part.p2, part.p3)),
              (std::vector<float>{-16, -16, 16, 16}));
    // Texture coordinates are divided by the real texture size, 512 x 256, and not by the
    // picture's 300 x 200. The part's left edge at pixel 32 gives 32 / 512 = 0.0625.
    EXPECT_EQ(Values(D3DXVECTOR4(part.u0, part.v0, part.u1, part.v1)),
              (std::vector<float>{32 / 512.0f, 0, 64 / 512.0f, 32 / 256.0f}));
    EXPECT_EQ(picture.GetPartsFile(), "two.parts");
    // Here the picture is what fails, and the source keeps what it had. Compare the case of a bad
    // parts file, which leaves the source empty.
    EXPECT_FALSE(picture.Load("missing.png", D3DFMT_A8R8G8B8, "two.parts"));
    EXPECT_EQ(picture.GetName(), "picture.png") << "a picture that does not load changes nothing";
}

TEST_F(RenderSources, ARenderBufferIsCentredOnTheSizeAskedFor) {
    const float origin[2] = {10.0f, 20.0f};
    const struct {
        int width, height;
        const float* origin;
        std::vector<float> rect, textureRect;
    } cases[] = {
        {300, 200, nullptr, {-150, -100, 150, 100}, {0, 0, 0.5859375f, 0.78125f}},
        {800, 600, nullptr, {-400, -300, 400, 300}, {0, 0, 0.78125f, 0.5859375f}},
        {256, 256, origin, {10, 20, 266, 276}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        CRenderBuffer buffer;
        ASSERT_TRUE(buffer.Create(D3DFMT_A8R8G8B8, c.width, c.height, c.origin));
        EXPECT_EQ(Values(buffer.GetRect()), c.rect) << c.width;
        EXPECT_EQ(Values(buffer.GetTextureRect()), c.textureRect) << c.width;
        const CQZDefoTexture* texture = g_TextureManager.Get(buffer.GetTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetUsageKind(), 1);
        // Direct3D accepts render targets only in the default pool.
        EXPECT_EQ(texture->GetPool(), D3DPOOL_DEFAULT);
        EXPECT_EQ(buffer.GetWidth(), c.width);
        EXPECT_EQ(buffer.GetHeight(), c.height);
        // The result is dropped on purpose: reading the recorded calls also clears them, so the
        // count below covers SetAsRenderTarget alone.
        Calls();
        EXPECT_EQ(buffer.SetAsRenderTarget(0), D3D_OK);
        EXPECT_EQ(Calls({"SetRenderTarget"}).size(), 1u);
    }
    CRenderBuffer empty;
    // A buffer that was never created has no texture to set and reports an invalid call.
    EXPECT_EQ(empty.SetAsRenderTarget(0), D3DERR_INVALIDCALL);
}

TEST_F(RenderSources, ARenderBufferOfNoSizeOrBeyondTheLayersLargestIsRefused) {
    CRenderBuffer buffer;
    ASSERT_TRUE(buffer.Create(D3DFMT_A8R8G8B8, 64, 64, nullptr));
    const RenderSource::TextureHandle kept = buffer.GetTexture();
    const struct {
        // Each side is tested at zero, below zero and one above the limit of 8192. INT32_MIN is
        // the most negative width there can be.
        int width, height;
    } sizes[] = {{0, 64}, {64, 0}, {-1, 64}, {64, -5}, {8193, 64}, {64, 8193}, {INT32_MIN, 1}};
    for (const auto& size : sizes) {
        // Cleared in each round, so that exactly one line per refused size can be counted.
        ClearLog();
        EXPECT_FALSE(buffer.Create(D3DFMT_A8R8G8B8, size.width, size.height, nullptr));
        EXPECT_EQ(buffer.GetTexture(), kept);
        EXPECT_EQ(buffer.GetWidth(), 64);
        EXPECT_EQ(LogCount("Render buffer of "), 1u) << size.width << "x" << size.height;
    }
    // The limit itself is allowed, and it holds for each side separately.
    EXPECT_TRUE(buffer.Create(D3DFMT_A8R8G8B8, 8192, 1, nullptr));
}

TEST_F(RenderSources, APoolsIndexTableSwapsWithoutMovingASource) {
    RenderSource::CSingleTexturePool& pool = Singles();
    pool.Alloc(3);
    ASSERT_EQ(pool.GetCount(), 3u);
    // The addresses are kept to tell the sources apart: a swap exchanges two entries of the index
    // table and leaves the sources where they are, so these pointers stay valid across it.
    CSingleTexture* stored[3] = {pool.Get(0), pool.Get(1), pool.Get(2)};
    EXPECT_NE(stored[0], stored[1]);
    pool.Swap(0, 2);
    // After Swap(0, 2) the indices 0, 1, 2 lead to the stored sources 2, 1, 0.
    EXPECT_EQ(pool.Get(0), stored[2]);
    EXPECT_EQ(pool.Get(1), stored[1]);
    EXPECT_EQ(pool.Get(2), stored[0]);
    // The first index past the end and the largest possible one both give null, so callers have to
    // check the pointer.
    for (uint32_t index : {3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(pool.Get(index), nullptr) << index;
    }
    // Out of range, nothing moves.
    pool.Swap(0, 3);
    // The bad index comes first here and second in the call above, so both arguments have to be
    // checked.
    pool.Swap(0xFFFFFFFF, 1);
    EXPECT_EQ(pool.Get(0), stored[2]);
    EXPECT_EQ(pool.Get(2), stored[0]);
    // Resizing starts afresh.
    pool.Alloc(1);
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_EQ(pool.Get(1), nullptr);
    pool.Alloc(0);
    EXPECT_EQ(pool.Get(0), nullptr);
    // A count beyond what a screen can use is refused with one line, the pool as it was.
    pool.Alloc(2);
    // One more than the allowed maximum. The refusal must come before the old sources are given
    // up, since the pool still has to hold its two.
    pool.Alloc(RenderSource::kMaxPoolCount + 1);
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(LogCount("Render-source pool of "), 1u);
}

TEST_F(RenderSources, ThePortReachesThePoolsAndTheDevicesAlphaFormat) {
    IRenderSourcePort& port = *sources;
    EXPECT_EQ(port.AlphaTextureFormat(), uint32_t(D3DFMT_UNKNOWN)) << "no formats chosen yet";
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    // Until the device information has chosen its formats, the port can only answer with the
    // unknown format.
    ASSERT_EQ(info->ChooseFormats(D3DFMT_X8R8G8B8, 0), 1);
    EXPECT_EQ(port.AlphaTextureFormat(), uint32_t(info->m_alphaTexture.m_format));
    // The device information is a singleton, so the chosen formats would otherwise carry over into
    // the next test.
    CQZSingleton<CQZAppDeviceInfo>::Release();

    Singles().Alloc(2);
    Parts().Alloc(1);
    Buffers().Alloc(2);
    EXPECT_EQ(port.GetSingle(1), Singles().Get(1));
    EXPECT_EQ(port.GetSingle(2), nullptr);
    EXPECT_EQ(port.GetParts(0), Parts().Get(0));
    EXPECT_EQ(port.GetParts(1), nullptr);
    CRenderBuffer* first = Buffers().Get(0);
    // The swap goes through the port and is checked on the pool itself, which shows that both work
    // on the same table.
    port.SwapRenderBuffers(0, 1);
    EXPECT_EQ(Buffers().Get(1), first);
    CSingleTexture* single = Singles().Get(0);
    port.SwapSingle(1, 0);
    EXPECT_EQ(Singles().Get(1), single);
}

TEST_F(RenderSources, ASavedGameBringsBackEveryPoolAndItsSwaps) {
    FillPools(*sources);
    // With the swap, the saved index table differs from the plain order 0, 1, 2. A load that
    // ignored the table would bring the names back in the wrong places.
    Singles().Swap(0, 2);
    Buffers().Get(0)->Create(D3DFMT_A8R8G8B8, 300, 200, nullptr);
    const Bytes bytes = Saved(*sources);

    CRenderSourceManager loaded;
    // The target starts with five sources, so the load must replace the pool with the saved three
    // and not just fill it.
    loaded.GetSinglePool().Alloc(5);
    EXPECT_EQ(qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { loaded.Load(in, 0); }), 0u);
    ASSERT_EQ(loaded.GetSinglePool().GetCount(), 3u);
    // The names appear as they stood after the swap: halves.png first and picture.png last.
    EXPECT_EQ(loaded.GetSinglePool().Get(0)->GetName(), "halves.png");
    EXPECT_EQ(loaded.GetSinglePool().Get(1)->GetName(), "checker.png");
    EXPECT_EQ(loaded.GetSinglePool().Get(2)->GetName(), "picture.png");
    EXPECT_EQ(Values(loaded.GetSinglePool().Get(2)->GetRect()),
              (std::vector<float>{-150, -100, 150, 100}));
    ASSERT_EQ(loaded.GetPartsPool().GetCount(), 2u);
    // The parts source that was never loaded comes back just as empty.
    EXPECT_EQ(loaded.GetPartsPool().Get(0)->GetName(), "");
    EXPECT_TRUE(loaded.GetPartsPool().Get(0)->GetTexture().IsNull());
    EXPECT_EQ(loaded.GetPartsPool().Get(1)->GetName(), "halves.png");
    EXPECT_EQ(loaded.GetPartsPool().Get(1)->GetParts().GetCount(), 2u);
    ASSERT_EQ(loaded.GetRenderBufferPool().GetCount(), 1u);
    const CRenderBuffer& buffer = *loaded.GetRenderBufferPool().Get(0);
    EXPECT_EQ(buffer.GetWidth(), 300);
    // The record holds no picture data for a render buffer, just its format, size and rectangles,
    // so the load has to create a new texture.
    EXPECT_NE(g_TextureManager.Get(buffer.GetTexture()), nullptr);
    // Written again, the record is the same.
    EXPECT_EQ(Saved(loaded), bytes);
    loaded.FreeAll();
    EXPECT_EQ(loaded.GetSinglePool().GetCount(), 0u);
}

TEST_F(RenderSources, ARecordOfAnEmptyNameReleasesItsSourceAndStillTakesItsRectangles) {
    Singles().Alloc(1);
    ASSERT_TRUE(Singles().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
    PayloadBuilder record;
    record.Str("").U32(D3DFMT_A8R8G8B8);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.0f, 0.5f, 0.25f}) {
        record.F32(v);
    }
    // An empty name takes only its closing zero byte. The 36 bytes behind it are the format, 4,
    // and eight floats, 32.
    EXPECT_EQ(record.Get().size(), 1u + 36u);
    // Reading and applying are two steps: ReadRecord takes the values out of the stream, and the
    // source changes only when Restore gets them.
    CSingleTexture::Record read;
    EXPECT_EQ(
        qztest::ReadFrom(record.Get(),
                         [&](QZLib::binary_istream& in) { read = CSingleTexture::ReadRecord(in); }),
        0u);
    CSingleTexture& source = *Singles().Get(0);
    source.Restore(read);
    EXPECT_TRUE(source.GetTexture().IsNull());
    EXPECT_EQ(source.GetName(), "");
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 0u);
    // The source had the rectangle of picture.png before. The values now come from the record,
    // although there is no texture to go with them.
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Values(source.GetTextureRect()), (std::vector<float>{0, 0, 0.5f, 0.25f}));
}

TEST_F(RenderSources, APictureMissingAtLoadLeavesItsSourceEmptyWithItsRectangles) {
    PayloadBuilder record;
    // One single texture naming a file that is gone, no parts picture, one render buffer that
    // was never made.
    record.U32(1).Str("gone.png").U32(D3DFMT_A8R8G8B8);
    for (float v : {-10.0f, -20.0f, 10.0f, 20.0f, 0.0f, 0.0f, 0.75f, 0.5f}) {
        record.F32(v);
    }
    // The index table of the single pool: one entry, which points to source 0.
    record.U32(0);
    // No parts pictures, then one render buffer with a format but with width and height 0, as a
    // buffer that was never created is saved.
    record.U32(0).U32(1).U32(D3DFMT_A8R8G8B8).U32(0).U32(0);
    for (int i = 0; i < 8; ++i) {
        record.F32(0.0f);
    }
    // The index table of the render-buffer pool, again with a single entry 0.
    record.U32(0);
    EXPECT_EQ(
        qztest::ReadFrom(record.Get(), [&](QZLib::binary_istream& in) { sources->Load(in, 0); }),
        0u);
    ASSERT_EQ(Singles().GetCount(), 1u);
    const CSingleTexture& source = *Singles().Get(0);
    EXPECT_TRUE(source.GetTexture().IsNull());
    // The name goes as well, so the next save records this source as empty.
    EXPECT_EQ(source.GetName(), "");
    EXPECT_EQ(Values(source.GetRect()), (std::vector<float>{-10, -20, 10, 20}));
    EXPECT_EQ(Values(source.GetTextureRect()), (std::vector<float>{0, 0, 0.75f, 0.5f}));
    EXPECT_NE(LogText().find("gone.png"), std::string::npos) << LogText();
    ASSERT_EQ(Buffers().GetCount(), 1u);
    EXPECT_TRUE(Buffers().Get(0)->GetTexture().IsNull());
    // Calling Create with a size of 0 logs a refusal, so the load has to treat a saved 0 x 0
    // buffer separately.
    EXPECT_EQ(LogCount("Render buffer of "), 0u) << "a buffer never made is not an error";
}

TEST_F(RenderSources, AMalformedRecordIsRefusedWholeWithOneLine) {
    FillPools(*sources);
    const Bytes good = Saved(*sources);
    // The single pool's table starts after its count and three records.
    const size_t singles = 4 + (12 + 36) + (12 + 36) + (11 + 36);
    ASSERT_GT(good.size(), singles + 12);
    // Returns a copy of the good record with one 32-bit value replaced, lowest byte first as in
    // the file; the good bytes stay usable for the next case.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
        return bytes;
    };
    PayloadBuilder tooManyParts;
    tooManyParts.U32(0).U32(0).U32(0xFFFFFFF);
    PayloadBuilder tooManyBuffers;
    // The count says two buffers, but only one 44-byte record and two table entries follow. That
    // leaves 52 bytes where two buffers with their table need 96.
    tooManyBuffers.U32(0).U32(0).U32(2).U32(0).U32(0).U32(0);
    for (int i = 0; i < 8; ++i) {
        tooManyBuffers.F32(0.0f);
    }
    tooManyBuffers.U32(0).U32(1);
    // One single texture whose name never ends.
    PayloadBuilder endlessName;
    endlessName.U32(1);
    // Sixty bytes are more than the 41 that the smallest source needs, so the count passes and the
    // reader gets as far as the name.
    for (int i = 0; i < 60; ++i) {
        endlessName.Byte('a');
    }
    // The smallest source takes 41 bytes: 1 for an empty name, 36 of fixed data and 4 in the
    // table. A count is checked against this before anything is read. Three sources therefore pass
    // with 123 bytes, and the record cut at byte 131 fails only inside its third picture, which
    // spans bytes 100 to 146. In the table, 3 is the first index past the end, and a 0 in the last
    // place repeats the first entry.
    const std::vector<Refusal> cases = {
        {"an index entry at the count", patched(singles, 3), "beyond the 3 sources"},
        {"an index entry far beyond", patched(singles + 4, 0xFFFFFFFF), "beyond the 3 sources"},
        {"a repeated entry", patched(singles + 8, 0), "a repeat"},
        {"a single count beyond the bytes", patched(0, 0x7FFFFFFF), "cannot fit"},
        {"a count just beyond the bytes", patched(0, uint32_t((good.size() - 4) / 41 + 1)),
         "cannot fit"},
        {"a parts count beyond the bytes", tooManyParts.Get(), "cannot fit"},
        {"render buffers cut before their table", tooManyBuffers.Get(), "cannot fit"},
        {"a record cut in the last table", Bytes(good.begin(), good.end() - 1), "cannot fit"},
        // Room for three of the smallest records, not for these three.
        {"a record cut in its third picture", Bytes(good.begin(), good.begin() + 4 + 123 + 4),
         "ends early"},
        {"a name without its end", endlessName.Get(), "0 byte"},
        {"no record", Bytes(), "ends early"},
    };
    ExpectRefused(
        cases,
        [&](QZLib::binary_istream& in) {
            // Load must leave by an exception for a malformed record. Returning normally leads to
            // the failure on the next line.
            sources->Load(in, 0);
            ADD_FAILURE() << "taken";
        },
        "Render sources not loaded");
    // The pools are as they were.
    EXPECT_EQ(Saved(*sources), good);
    // Three single pictures, one parts picture and one render buffer. The saved bytes would not
    // show a texture left behind by a refused load, so the live ones are counted as well.
    EXPECT_EQ(g_TextureManager.GetLiveCount(), 5u);
}

} // namespace
