#include "game/state/SaveDataManager.h"
#include "game/state/SnapImage.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveDataManager, LayoutAndRefusals) {
    CSaveDataManager manager;
    EXPECT_EQ(manager.GetViewTop(), -1);
    EXPECT_TRUE(manager.SetSaveDataInfo(60, 12));
    EXPECT_EQ(manager.GetTotal(), 60);
    EXPECT_EQ(manager.GetVisible(), 12);
    EXPECT_TRUE(manager.SetSaveDataInfo(4, 6));
    for (auto [total, visible] : {std::pair{-1, 6}, {10, -1}, {10, 1025}}) {
        EXPECT_FALSE(manager.SetSaveDataInfo(total, visible)) << total << " " << visible;
        EXPECT_EQ(manager.GetTotal(), 4);
        EXPECT_EQ(manager.GetVisible(), 6);
    }
    EXPECT_TRUE(manager.SetSaveDataInfo(0, 1024));
    manager.Free();
    EXPECT_EQ(manager.GetTotal(), 0);
    EXPECT_EQ(manager.GetVisible(), 0);
}

TEST(SaveDataManager, DigitTables) {
    CSaveDataManager manager;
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
    EXPECT_EQ(snap.GetPixelBytes(), 57600u);
    ASSERT_NE(snap.GetPixels(), nullptr);
    EXPECT_EQ(snap.GetPixels()[57599], 0);
    for (auto [width, height] : {std::pair{-1, 1}, {1, -1}, {4097, 1}, {1, 4097}}) {
        EXPECT_FALSE(snap.SetSize(width, height));
        EXPECT_EQ(snap.GetPixelBytes(), 57600u);
    }
    snap.FreePixels();
    snap.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(snap.GetPixelBytes(), 0u);
    EXPECT_EQ(snap.GetPixels(), nullptr);
}

} // namespace
