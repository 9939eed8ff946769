/*
 * Checks the list of save slots: its layout and scrolling, the date digits and thumbnail that a
 * node reads from a slot's file, and the row copies between RGB bytes and 32-bit surfaces. The
 * cases craft save files in a game folder, then let a node's Update read them, either directly or
 * through the manager, which updates its visible nodes and the quick save when the view top
 * changes. Cases that need textures use a fixture with a device, the others run without one. The
 * snap image is a shared singleton, and the cases that write slot files without a device give it a
 * size first.
 */
#include "game/state/SaveDataManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/PixelAccess.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "tests/game/state/SnapTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/save/PayloadBuilder.h"
#include "tools/save/SaveContainerWriter.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <ctime>
#include <memory>

namespace {

using qztest::Bytes;
// Slot files are written where the game reads them.
const auto Host = qztest::GameHostPath;

TEST(SaveDataManager, LayoutAndRefusals) {
    CSaveDataManager manager;
    // The start value is no real top, so even a first SetViewTop(0) counts as a change.
    EXPECT_EQ(manager.GetViewTop(), -1);
    EXPECT_TRUE(manager.SetSaveDataInfo(60, 12));
    EXPECT_EQ(manager.GetTotal(), 60);
    EXPECT_EQ(manager.GetVisible(), 12);
    EXPECT_TRUE(manager.SetSaveDataInfo(4, 6));
    // A refused layout leaves the earlier 4 and 6 in place. 1025 is one past the largest visible
    // count, which is accepted below.
    for (auto [total, visible] : {std::pair{-1, 6}, {10, -1}, {10, 1025}}) {
        EXPECT_FALSE(manager.SetSaveDataInfo(total, visible)) << total << " " << visible;
        EXPECT_EQ(manager.GetTotal(), 4);
        EXPECT_EQ(manager.GetVisible(), 6);
    }
    EXPECT_TRUE(manager.SetSaveDataInfo(0, 1024));
    // GetNode takes a place in the visible list, not a slot number, so the nodes exist even with a
    // total of 0.
    EXPECT_NE(manager.GetNode(1023), nullptr);
    EXPECT_EQ(manager.GetNode(1024), nullptr);
    EXPECT_EQ(manager.GetNode(-1), nullptr);
    manager.Free();
    EXPECT_EQ(manager.GetNode(0), nullptr);
    EXPECT_EQ(manager.GetTotal(), 0);
    EXPECT_EQ(manager.GetVisible(), 0);
}

TEST(SaveDataManager, DigitTables) {
    CSaveDataManager manager;
    // Index 16 is the last of 17 placements, as many as a node has digits; the pattern table below
    // has ten entries, 0 to 9.
    EXPECT_TRUE(manager.SetDigitPlacement(16, 1.5f, 2.5f, 3.5f));
    EXPECT_FALSE(manager.SetDigitPlacement(17, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(manager.GetDigitPlacements()[16].x, 1.5f);
    EXPECT_EQ(manager.GetDigitPlacements()[16].z, 3.5f);
    EXPECT_TRUE(manager.SetDigitPatternNumber(9, 19));
    EXPECT_FALSE(manager.SetDigitPatternNumber(10, 20));
    EXPECT_EQ(manager.GetDigitPatternNumbers()[9], 19);
}

TEST(SnapImage, SizeAndPixels) {
    CSnapImage snap;
    EXPECT_EQ(snap.GetPixels(), nullptr);
    ASSERT_TRUE(snap.SetSize(160, 120));
    snap.CreateResources();
    int w = 0;
    int h = 0;
    snap.GetSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(snap.GetWidthF(), 160.0f);
    // Three bytes a pixel: 160 * 120 * 3 = 57600. The last byte reads 0 below, so the buffer
    // starts out black.
    EXPECT_EQ(snap.GetPixelBytes(), 57600u);
    ASSERT_NE(snap.GetPixels(), nullptr);
    EXPECT_EQ(snap.GetPixels()[57599], 0);
    // A refused size leaves the earlier size and buffer as they were.
    for (auto [width, height] : {std::pair{-1, 1}, {1, -1}, {4097, 1}, {1, 4097}}) {
        EXPECT_FALSE(snap.SetSize(width, height));
        EXPECT_EQ(snap.GetPixelBytes(), 57600u);
    }
    // Freeing the pixels also sets the size back to 0, so no size is left that speaks of a buffer
    // no longer there.
    snap.FreePixels();
    snap.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(snap.GetPixelBytes(), 0u);
    EXPECT_EQ(snap.GetPixels(), nullptr);
}

} // namespace

namespace {

// The slots over a game folder, without a device: no thumbnail textures.
class SaveSlots : public testing::Test {
protected:
    // The default quick save path lies inside this folder, so it has to be there before a case
    // writes that file.
    void SetUp() override { ::mkdir(Host("save").c_str(), 0755); }
    void TearDown() override {
        // Both singletons would outlive the case; releasing them keeps one case's layout and image
        // size out of the next.
        CQZSingleton<CSaveDataManager>::Release();
        CQZSingleton<CSnapImage>::Release();
        // The cases' TZ is put back by then; the C library reads it again.
        tzset();
    }
    // A save holding a SnapImage record of w x h, each pixel (x, y, 7).
    void PutSave(const std::string& name, int w, int h, bool snap = true) const {
        // This record keeps the container from being empty when the picture is left out, so such a
        // file lacks the SnapImage record and nothing else.
        std::vector<qztools::SaveRecord> records = {{"GameFlags", 0, {0, 0, 0, 0}}};
        if (snap) {
            records.push_back({"SnapImage", 0, qztest::SnapRecord(w, h, 7)});
        }
        std::string error;
        // A failed ASSERT returns from this helper only; the case itself runs on and fails at its
        // own checks.
        ASSERT_TRUE(qztools::WriteContainer(records, Host(name), kScrambleMask, error)) << error;
    }

    qztest::ScopedGameFolder m_folder;
};

TEST_F(SaveSlots, TheViewTopIsClampedAndOnlyAChangeReadsTheSlots) {
    struct Case {
        int total;
        int visible;
        std::uint32_t value;
        int top;
    };
    // The highest top is the total less the visible count, but at least 0: 28 of 30 slots with 6
    // shown gives 24, and 4 slots with 6 shown gives 0. Values with the top bit set count as
    // negative and give 0, so 4294967295 acts as -1 and is not clamped down to 48.
    const Case kCases[] = {
        {30, 6, 28, 24},
        {60, 12, 1000, 48},
        {60, 12, 4294967295u, 0},
        {4, 6, 0, 0},
        {4, 6, 3, 0},
        {4, 6, 0x7FFFFFFF, 0},
        {10, 12, 5, 0},
        {30, 6, 23, 23},
        {30, 6, 24, 24},
        {30, 6, 0x80000000u, 0},
        {0, 0, 7, 0},
    };
    for (const Case& c : kCases) {
        // A new manager for each row, so that no result rests on the top left by the row before.
        CSaveDataManager manager;
        ASSERT_TRUE(manager.SetSaveDataInfo(c.total, c.visible));
        manager.SetViewTop(c.value);
        EXPECT_EQ(manager.GetViewTop(), c.top) << c.total << " " << c.visible << " " << c.value;
    }

    CQZSingleton<CSnapImage>::GetInstance()->SetSize(4, 2);
    CSaveDataManager manager;
    ASSERT_TRUE(manager.SetSaveDataInfo(30, 6));
    // Nodes 0 to 5 now stand for slots 24 to 29.
    manager.SetViewTop(24);
    EXPECT_FALSE(manager.GetNode(0)->Exists());
    EXPECT_EQ(manager.GetNode(5)->GetSlot(), 29);
    // The same top again reads nothing: a save made since is not seen.
    PutSave(GetSaveFilePath(24), 4, 2);
    manager.SetViewTop(24);
    // 28 is clamped to 24 before it is compared with the current top, so this is no change either
    // and the new file stays unseen.
    manager.SetViewTop(28);
    EXPECT_FALSE(manager.GetNode(0)->Exists());
    // A real change reads the visible slots again; with the top at 23, slot 24 moves from node 0
    // to node 1.
    manager.SetViewTop(23);
    EXPECT_TRUE(manager.GetNode(1)->Exists());
    EXPECT_EQ(manager.GetNode(1)->GetSlot(), 24);
}

TEST_F(SaveSlots, DigitsOfTheSlotNumberDateAndTime) {
    // The digits show local time, so the zone is fixed for the case; tzset makes the C library
    // take up the new value.
    qztest::ScopedEnv tz("TZ", std::string("UTC"));
    tzset();
    CQZSingleton<CSnapImage>::GetInstance()->SetSize(4, 2);
    PutSave(GetSaveFilePath(7), 4, 2);
    std::tm when{};
    when.tm_year = 2011 - 1900;
    // Months count from 0 in std::tm, so 2 is March and shows as 03.
    when.tm_mon = 2;
    when.tm_mday = 9;
    when.tm_hour = 8;
    when.tm_min = 5;
    when.tm_sec = 4;
    // The date comes from the file's own times, not from a record in it, so the case sets them to
    // a known moment.
    const utimbuf times{timegm(&when), timegm(&when)};
    ASSERT_EQ(utime(Host(GetSaveFilePath(7)).c_str(), &times), 0);
    CSaveDataInfoNode node;
    node.Update(7);
    ASSERT_TRUE(node.Exists());
    std::vector<int> digits;
    // Three digits for the slot, four for the year, then two each for month, day, hour, minute and
    // second: 007 2011 03 09 08 05 04.
    for (int i = 0; i < 17; ++i) {
        digits.push_back(node.GetDigit(i));
    }
    EXPECT_EQ(digits, (std::vector<int>{0, 0, 7, 2, 0, 1, 1, 0, 3, 0, 9, 0, 8, 0, 5, 0, 4}));
    // An index outside the 17 digits gives 0.
    EXPECT_EQ(node.GetDigit(17), 0);
    EXPECT_EQ(node.GetDigit(-1), 0);
    // Slots of 1000 and up give a first digit of 10 or more.
    PutSave(GetSaveFilePath(1234), 4, 2);
    node.Update(1234);
    // The first digit is the slot divided by 100 and is not cut to one figure: 1234 gives 12, 3,
    // 4.
    EXPECT_EQ(node.GetDigit(0), 12);
    EXPECT_EQ(node.GetDigit(1), 3);
    EXPECT_EQ(node.GetDigit(2), 4);
}

TEST_F(SaveSlots, MissingDamagedAndSnapLessFilesDoNotExist) {
    qztest::ScopedEnv tz("TZ", std::string("UTC"));
    tzset();
    CQZSingleton<CSnapImage>::GetInstance()->SetSize(4, 2);
    PutSave(GetSaveFilePath(1), 4, 2);
    CSaveDataInfoNode node;
    node.Update(1);
    ASSERT_TRUE(node.Exists());
    // Kept to show below that a missing file leaves the date of the slot read before.
    const int year = node.GetYear();

    // Missing: the date stays as it was.
    node.Update(2);
    EXPECT_FALSE(node.Exists());
    // The slot number is taken over even when there is no file for it.
    EXPECT_EQ(node.GetSlot(), 2);
    EXPECT_EQ(node.GetYear(), year);

    // Damaged or without a SnapImage record: not there, with that file's date.
    const std::string good = qztest::ReadFile(Host(GetSaveFilePath(1)));
    // The file loses its last 10 bytes but can still be asked for its date.
    qztest::WriteFile(Host(GetSaveFilePath(3)), good.substr(0, good.size() - 10));
    PutSave(GetSaveFilePath(4), 4, 2, false);
    std::string error;
    // The record claims 4096 x 4096 pixels, about 50 million bytes, and holds none of them, so its
    // size has to be checked against the bytes there.
    ASSERT_TRUE(qztools::WriteContainer(
        {{"SnapImage", 0, qztools::PayloadBuilder().I32(4096).I32(4096).Byte(0).Str("").Get()}},
        Host(GetSaveFilePath(5)), kScrambleMask, error));
    ::mkdir(Host(GetSaveFilePath(6)).c_str(), 0755);
    // A year other than that of slot 1, which was written just now, shows which file the node's
    // date came from.
    std::tm when{};
    when.tm_year = 2001 - 1900;
    when.tm_mday = 1;
    const utimbuf times{timegm(&when), timegm(&when)};
    for (int slot : {3, 4, 5}) {
        ASSERT_EQ(utime(Host(GetSaveFilePath(slot)).c_str(), &times), 0);
        // Going through the good slot first sets the node to existing with another year, so the
        // results below can only come from the bad file.
        node.Update(1);
        ASSERT_TRUE(node.Exists());
        node.Update(slot);
        EXPECT_FALSE(node.Exists()) << slot;
        EXPECT_EQ(node.GetYear(), 2001) << slot;
    }
    // The path is there but is a directory, so finding something at the path is not enough for a
    // save.
    node.Update(6);
    EXPECT_FALSE(node.Exists()) << "a folder is no save";
}

TEST_F(SaveSlots, UpdateAllReadsTheVisibleSlotsFromTheTopAndTheQuickSave) {
    CQZSingleton<CSnapImage>::GetInstance()->SetSize(4, 2);
    PutSave(GetSaveFilePath(3), 4, 2);
    PutSave(GetSaveFilePath(-1), 4, 2);
    CSaveDataManager manager;
    ASSERT_TRUE(manager.SetSaveDataInfo(10, 2));
    // The change of top also reads the quick save, which is why its node exists below without a
    // call of UpdateQuickSave. Nodes 0 and 1 stand for slots 2 and 3.
    manager.SetViewTop(2);
    EXPECT_FALSE(manager.GetNode(0)->Exists());
    EXPECT_TRUE(manager.GetNode(1)->Exists());
    EXPECT_EQ(manager.GetNode(1)->GetSlot(), 3);
    EXPECT_TRUE(manager.GetQuickSaveNode().Exists());
    EXPECT_EQ(manager.GetQuickSaveNode().GetSlot(), -1);
    // A new layout has empty nodes until the next update.
    ASSERT_TRUE(manager.SetSaveDataInfo(10, 3));
    EXPECT_FALSE(manager.GetNode(2)->Exists());
    ::unlink(Host(GetSaveFilePath(-1)).c_str());
    // Reads the quick save alone; the file is gone, so its node has to stop existing.
    manager.UpdateQuickSave();
    EXPECT_FALSE(manager.GetQuickSaveNode().Exists());
}

// The thumbnails on llvmpipe.
class SlotThumbnails : public qztest::SnapDeviceTest {
protected:
    // Blue is 200 in each pixel while red and green carry x and y, so a texel's colour tells which
    // pixel it came from.
    void PutSave(const std::string& name, int w, int h) const {
        std::string error;
        ASSERT_TRUE(qztools::WriteContainer({{"SnapImage", 0, qztest::SnapRecord(w, h, 200)}},
                                            Host(name), kScrambleMask, error))
            << error;
    }
    // The node's texture as 0xAARRGGBB, row by row over w x h.
    std::vector<std::uint32_t> Texels(const CSaveDataInfoNode& node, int w, int h) {
        CQZDefoTexture* texture = g_TextureManager.Get(node.GetTexture());
        EXPECT_NE(texture, nullptr);
        // An ASSERT cannot be used in a function that returns a value. The failed EXPECT is on
        // record, and the empty list tells the caller that there are no texels.
        if (texture == nullptr) {
            return {};
        }
        const D3DSURFACE_DESC& desc = texture->GetDesc();
        // The texture's own format picks the operator, so the cases do not depend on the channel
        // layout the device gave.
        std::unique_ptr<IPixelOperator> op(CreatePixelOperator(desc.Format));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // The buffer is described at the texture's full size and pitch, which may be larger than
        // the picture; the rectangle then limits the walk to w x h from the top left.
        op->SetBuffer(locked.pBits, locked.Pitch, int(desc.Width), int(desc.Height));
        op->SetRect(0, 0, w, h);
        op->BeginRow();
        std::vector<std::uint32_t> texels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                BYTE r = 0, g = 0, b = 0, a = 0;
                // Reading also steps to the next pixel, so x is not passed; NextRow has to follow
                // each full row.
                op->ReadPixel(&r, &g, &b, &a);
                texels.push_back(std::uint32_t(a) << 24 | std::uint32_t(r) << 16 |
                                 std::uint32_t(g) << 8 | b);
            }
            op->NextRow();
        }
        texture->GetTexture()->UnlockRect(0);
        return texels;
    }
};

TEST_F(SlotThumbnails, AGoodFilesTextureReadsBackTheRecordWithAlpha255) {
    PutSave(GetSaveFilePath(0), 160, 120);
    CSaveDataInfoNode node;
    node.Update(0);
    ASSERT_TRUE(node.Exists());
    ASSERT_EQ(node.GetThumbnailBytes(), 57600u);
    const std::vector<std::uint32_t> texels = Texels(node, 160, 120);
    ASSERT_EQ(texels.size(), 19200u);
    int wrong = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            // Red is x, green is y and blue is 200 under a full alpha: the pixel at (159, 119) is
            // 0xFF9F77C8.
            const std::uint32_t expected =
                0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 200;
            // Counting the wrong texels gives one failure for a bad picture in place of up to
            // 19200.
            wrong += texels[std::size_t(y) * 160 + x] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    const CQZDefoTexture* texture = g_TextureManager.Get(node.GetTexture());
    // The texture may be larger than 160 x 120, so the right and bottom texture coordinates are
    // the picture's share of it and not always 1.
    const float tw = static_cast<float>(texture->GetDesc().Width);
    const float th = static_cast<float>(texture->GetDesc().Height);
    // Left, top, right and bottom, then the same for the texture. The corners are half a pixel up
    // and left because Direct3D 9 puts pixel centres on whole coordinates.
    EXPECT_EQ(node.GetQuad(), (std::array<float, 8>{-0.5f, -0.5f, 159.5f, 119.5f, 0.0f, 0.0f,
                                                    160.0f / tw, 120.0f / th}));
    // The texture is made once: a second update writes into the same one.
    const Handle<_tagQZTexture> first = node.GetTexture();
    node.Update(0);
    EXPECT_EQ(node.GetTexture(), first);
}

TEST_F(SlotThumbnails, ARecordOfAnotherSizeFillsTheOverlapAndLeavesTheRestBlack) {
    PutSave(GetSaveFilePath(0), 80, 60);
    PutSave(GetSaveFilePath(1), 300, 200);
    CSaveDataInfoNode node;
    node.Update(0);
    ASSERT_TRUE(node.Exists());
    std::vector<std::uint32_t> texels = Texels(node, 160, 120);
    ASSERT_EQ(texels.size(), 19200u);
    // (79, 59) is the last pixel of the 80 x 60 record. Its right neighbour and the row below are
    // opaque black, so the picture is copied and not stretched.
    EXPECT_EQ(texels[59 * 160 + 79], 0xFF000000u | 79u << 16 | 59u << 8 | 200);
    EXPECT_EQ(texels[59 * 160 + 80], 0xFF000000u);
    EXPECT_EQ(texels[60 * 160 + 10], 0xFF000000u);
    EXPECT_EQ(texels[119 * 160 + 159], 0xFF000000u);
    node.Update(1);
    texels = Texels(node, 160, 120);
    // The 300 x 200 record is cut to its top left 160 x 120: the corner texel still carries its
    // own coordinates, which scaling would have changed.
    EXPECT_EQ(texels[119 * 160 + 159], 0xFF000000u | 159u << 16 | 119u << 8 | 200);
    // The smaller record again: nothing of the larger one stays outside it.
    node.Update(0);
    texels = Texels(node, 160, 120);
    EXPECT_EQ(texels[59 * 160 + 80], 0xFF000000u);
    EXPECT_EQ(texels[119 * 160 + 159], 0xFF000000u);
}

TEST_F(SlotThumbnails, TheQuickSaveShowsInItsNodeAsSlotMinusOne) {
    // SaveGame writes the registered objects, so the snap image needs its key before the save for
    // the file to hold a picture.
    Snap().Register("SnapImage", 0);
    DrawPattern();
    ASSERT_TRUE(Snap().Capture());
    ASSERT_TRUE(SaveGame(GetSaveFilePath(-1)));
    CSaveDataManager& slots = *CQZSingleton<CSaveDataManager>::GetInstance();
    slots.UpdateQuickSave();
    CSaveDataInfoNode& quick = slots.GetQuickSaveNode();
    ASSERT_TRUE(quick.Exists());
    EXPECT_EQ(quick.GetSlot(), -1);
    const std::vector<std::uint32_t> texels = Texels(quick, 160, 120);
    ASSERT_EQ(texels.size(), 19200u);
    // Pixels (40, 60) and (120, 30) lie well inside the red and green parts. Closeness is enough
    // for the colours, as they come from a drawn and captured screen; the alpha has to be exact.
    EXPECT_TRUE(qztest::NearRgb(texels[60 * 160 + 40], 0xFF0000));
    EXPECT_TRUE(qztest::NearRgb(texels[30 * 160 + 120], 0x00FF00));
    EXPECT_EQ(texels[60 * 160 + 40] >> 24, 0xFFu);
}

} // namespace

#include "game/state/RgbRows.h"

namespace {

// The thumbnails' row copies against the pixel operators, at every width a row's four-pixel
// steps can leave over, both 32-bit formats, with a pitch wider than the row.
TEST(RgbRows, MatchThePixelOperatorsAtEveryWidth) {
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        for (int width = 1; width <= 13; ++width) {
            const int height = 3;
            // Eight bytes of padding end each row, so code that steps by the width and not by the
            // pitch goes wrong from the second row on.
            const int pitch = width * 4 + 8;
            std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
            for (std::size_t i = 0; i < rgb.size(); ++i) {
                // 37 is odd, so the values repeat only after 256 bytes. The largest picture has
                // 117, all different, and a swapped channel or a shifted pixel shows.
                rgb[i] = static_cast<unsigned char>(i * 37 + 11);
            }
            std::vector<unsigned char> surface(std::size_t(pitch) * height, 0xEE);
            ASSERT_TRUE(WriteRgbRows(surface.data(), pitch, format, width, height, rgb.data(),
                                     std::size_t(width) * 3));
            std::unique_ptr<IPixelOperator> op(CreatePixelOperator(format));
            op->SetBuffer(surface.data(), pitch, width, height);
            op->SetRect(0, 0, width, height);
            op->BeginRow();
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    BYTE r = 0, g = 0, b = 0, a = 0;
                    op->ReadPixel(&r, &g, &b, &a);
                    const unsigned char* expected = &rgb[(std::size_t(y) * width + x) * 3];
                    // Alpha has to read 255 in both formats, also in the one whose fourth byte is
                    // unused.
                    EXPECT_EQ((std::vector<int>{r, g, b, a}),
                              (std::vector<int>{expected[0], expected[1], expected[2], 255}))
                        << width << " at " << x << "," << y;
                }
                op->NextRow();
                // Past the row, the pitch's padding is left alone.
                EXPECT_EQ(surface[std::size_t(y) * pitch + width * 4], 0xEE) << width;
            }
            // Five bytes more than the rows need, filled with a marker that shows a write past the
            // end.
            std::vector<unsigned char> back(rgb.size() + 5, 0x5A);
            ASSERT_TRUE(ReadRgbRows(surface.data(), pitch, format, width, height, back.data(),
                                    std::size_t(width) * 3));
            EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + rgb.size()), rgb)
                << width;
            EXPECT_EQ(back[rgb.size()], 0x5A) << "nothing written past the rows";
        }
    }
    // A pitch of 2 fits one 16-bit pixel, so these refusals are about the format and not about the
    // room.
    unsigned char one[4] = {};
    EXPECT_FALSE(WriteRgbRows(one, 2, D3DFMT_R5G6B5, 1, 1, one, 3));
    EXPECT_FALSE(ReadRgbRows(one, 2, D3DFMT_X1R5G5B5, 1, 1, one, 3));
}

} // namespace
