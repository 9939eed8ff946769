// The snap image: its record byte for byte and its checks, and on llvmpipe the capture of a
// screen drawn through its projection, at a size the device rounds up, and from image files.

#include "game/state/SnapImage.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZZBuffer.h"
#include "game/novel/NovelSystem.h"
#include "game/state/SaveGame.h"
#include "game/state/StatePorts.h"
#include "platform/d3d9/Backend.h"
#include "tests/game/state/SnapTestSupport.h"
#include "tools/save/PayloadBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using qztest::Bytes;
using qztest::NearRgb;

// Returns a copy of the record, since the stream ends with this function. Comparing two such
// copies compares the whole saved state of a snap.
Bytes Saved(CSnapImage& snap) {
    SaveDataLoader3::save_ostream out;
    snap.Save(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Reads the payload; false when the reader refused it.
bool LoadInto(CSnapImage& snap, const Bytes& payload) {
    SaveDataLoader3::save_istream in;
    in.Attach(payload.data(), static_cast<std::uint32_t>(payload.size()));
    try {
        // Calls Load directly, so the before-load and after-load hooks do not run. Exceptions
        // other than the read error pass through and fail the test.
        snap.Load(in, 0);
    } catch (const SaveDataLoader3::read_error&) {
        return false;
    }
    return true;
}

// Needs no graphics device. The folder's Text and Count are how these tests see what was logged.
class SnapRecord : public testing::Test {
protected:
    qztest::ScopedGameFolder m_folder;
};

TEST_F(SnapRecord, A160By120RecordIsItsSizesPixelsFlagAndName) {
    CSnapImage snap;
    ASSERT_TRUE(snap.SetSize(160, 120));
    unsigned char* pixels = const_cast<unsigned char*>(snap.GetPixels());
    // The values wrap at 256, so byte 37 holds 259 - 256 = 3. As 7 and 256 have no common factor,
    // the pattern repeats only after 256 bytes, and a shifted or swapped byte shows up.
    for (std::size_t i = 0; i < snap.GetPixelBytes(); ++i) {
        pixels[i] = static_cast<unsigned char>(i * 7);
    }
    qztools::PayloadBuilder expected;
    expected.I32(160).I32(120);
    // 160 * 120 pixels of 3 bytes make 57600.
    for (std::size_t i = 0; i < 57600; ++i) {
        expected.Byte(static_cast<std::uint8_t>(i * 7));
    }
    expected.Byte(0).Str("");
    const Bytes record = Saved(snap);
    // Two sizes of 4 bytes, the pixels, the flag byte and the 0 that ends the empty name: 57609
    // bytes.
    EXPECT_EQ(record.size(), 8u + 57600 + 1 + 1);
    EXPECT_EQ(record, expected.Get());

    CSnapImage back;
    ASSERT_TRUE(LoadInto(back, record));
    EXPECT_EQ(Saved(back), record);
    int w = 0;
    int h = 0;
    back.GetSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(back.GetFileFlag(), 0);
    EXPECT_EQ(m_folder.Text(), "");
}

TEST_F(SnapRecord, MalformedRecordsRaiseTheReadErrorWithNothingChanged) {
    CSnapImage snap;
    // A 2 x 1 image has 6 bytes of pixels. Giving them distinct values lets a partial overwrite
    // show in the comparison.
    ASSERT_TRUE(snap.SetSize(2, 1));
    std::memcpy(const_cast<unsigned char*>(snap.GetPixels()), "\x01\x02\x03\x04\x05\x06", 6);
    const Bytes before = Saved(snap);
    struct Case {
        const char* name;
        Bytes payload;
    };
    using qztools::PayloadBuilder;
    // The payloads fail at successive points of the record. The huge sizes multiply to more than a
    // signed 64-bit count can hold once taken times 3. The 4 x 4 image needs 48 bytes and has 8,
    // the 1 x 1 image ends right after its 3 bytes, and the 0 x 0 image has no pixels, so reading
    // goes straight on to the flag and the name.
    const Case kCases[] = {
        {"negative width", PayloadBuilder().I32(-1).I32(1).Byte(0).Str("").Get()},
        {"negative height", PayloadBuilder().I32(1).I32(-5).Byte(0).Str("").Get()},
        {"past the largest side", PayloadBuilder().I32(4097).I32(1).Byte(0).Str("").Get()},
        {"huge", PayloadBuilder().I32(0x7FFFFFFF).I32(0x7FFFFFFF).Get()},
        {"pixels cut short", PayloadBuilder().I32(4).I32(4).U32(0).U32(0).Get()},
        {"no flag", PayloadBuilder().I32(1).I32(1).Byte(1).Byte(2).Byte(3).Get()},
        {"name without its 0", PayloadBuilder().I32(0).I32(0).Byte(1).Str("a.png").Drop(1).Get()},
        {"sizes cut short", PayloadBuilder().I32(1).Drop(1).Get()},
        {"empty", Bytes{}},
    };
    // One snap serves all the cases, so each must leave it exactly as it was; a field changed by a
    // refused record would also spoil the cases after it.
    for (const Case& c : kCases) {
        EXPECT_FALSE(LoadInto(snap, c.payload)) << c.name;
        EXPECT_EQ(Saved(snap), before) << c.name;
    }
}

TEST_F(SnapRecord, AFileThatNoLongerLoadsLeavesTheScreenAsTheSource) {
    CSnapImage snap;
    // Set beforehand, so that the 0 checked below must come from the load.
    snap.SetFileFlag(1);
    const Bytes record = qztools::PayloadBuilder().I32(0).I32(0).Byte(1).Str("pic\\gone.png").Get();
    // The record itself is well formed, so the load succeeds: a missing image is logged and is not
    // a read error.
    ASSERT_TRUE(LoadInto(snap, record));
    EXPECT_EQ(snap.GetFileFlag(), 0);
    EXPECT_EQ(snap.GetFileName(), "");
    EXPECT_EQ(m_folder.Count("SnapImage: the image [pic\\gone.png] of the save does not load"), 1)
        << m_folder.Text();
}

// Each test starts with a device of 800 x 600 and a snap of 160 x 120 whose resources exist.
class SnapCapture : public qztest::SnapDeviceTest {};

TEST_F(SnapCapture, ThePatternDrawnThroughTheProjectionIsCapturedAt160By120) {
    const CQZDefoTexture* target = g_TextureManager.Get(Snap().GetRenderTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetDesc().Width, 160u);
    EXPECT_EQ(Snap().GetRealWidthF(), 160.0f);
    DrawPattern();
    ASSERT_TRUE(Snap().Capture());
    // The screen is scaled down by 5, so snap pixel (40, 60) shows screen point (200, 300) in the
    // red left half. Likewise (120, 30) is (600, 150) in green, (100, 80) is (500, 400) in blue,
    // and (150, 110) is (750, 550) in white.
    EXPECT_TRUE(NearRgb(SnapPixel(40, 60), 0xFF0000)) << std::hex << SnapPixel(40, 60);
    EXPECT_TRUE(NearRgb(SnapPixel(120, 30), 0x00FF00)) << std::hex << SnapPixel(120, 30);
    EXPECT_TRUE(NearRgb(SnapPixel(100, 80), 0x0000FF)) << std::hex << SnapPixel(100, 80);
    EXPECT_TRUE(NearRgb(SnapPixel(150, 110), 0xFFFFFF)) << std::hex << SnapPixel(150, 110);
    // The edges of the screen's halves fall on the snap's pixel 80 and row 60.
    EXPECT_TRUE(NearRgb(SnapPixel(79, 10), 0xFF0000)) << std::hex << SnapPixel(79, 10);
    EXPECT_TRUE(NearRgb(SnapPixel(80, 10), 0x00FF00)) << std::hex << SnapPixel(80, 10);
    // Row 59 is the last green row and row 60 the first blue one. White begins at screen point
    // (600, 450), which is snap pixel (120, 90), so it does not touch either of these.
    EXPECT_TRUE(NearRgb(SnapPixel(159, 59), 0x00FF00)) << std::hex << SnapPixel(159, 59);
    EXPECT_TRUE(NearRgb(SnapPixel(119, 60), 0x0000FF)) << std::hex << SnapPixel(119, 60);
    EXPECT_EQ(m_folder.Text(), "");
}

TEST_F(SnapCapture, ATargetRoundedUpStillGivesExactlyTheSnapWithTheScreenScaledIntoIt) {
    // The target from the setup already exists at 160 x 120, so the switch takes effect only once
    // the resources are made again.
    qzd3d9::Switches().roundTexturesToPow2 = true;
    Snap().CreateResources();
    const CQZDefoTexture* target = g_TextureManager.Get(Snap().GetRenderTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetDesc().Width, 256u);
    EXPECT_EQ(target->GetDesc().Height, 128u);
    EXPECT_EQ(Snap().GetRealWidthF(), 256.0f);
    EXPECT_EQ(Snap().GetRealHeightF(), 128.0f);
    DrawPattern();
    ASSERT_TRUE(Snap().Capture());
    // The pixels keep the requested size; the whole target would be 256 * 128 * 3 = 98304 bytes.
    EXPECT_EQ(Snap().GetPixelBytes(), 57600u);
    // The white points tell the two possible scalings apart. Were the screen stretched over all
    // 256 x 128 pixels, (150, 110) would show screen point (468, 515) and (159, 119) would show
    // (496, 557), both blue.
    for (auto [x, y, rgb] : {std::tuple{40, 60, 0xFF0000u},
                             {120, 30, 0x00FF00u},
                             {100, 80, 0x0000FFu},
                             {150, 110, 0xFFFFFFu},
                             {159, 119, 0xFFFFFFu},
                             {0, 0, 0xFF0000u}}) {
        EXPECT_TRUE(NearRgb(SnapPixel(x, y), rgb))
            << x << "," << y << " " << std::hex << SnapPixel(x, y);
    }
}

TEST_F(SnapCapture, ImageFilesAreCapturedInsteadOfTheScreenFromTheirTopLeft) {
    PutImage("snap80x60.png", "pic\\small.png");
    PutImage("snap200x150.png", "pic\\large.png");
    // The screen is drawn first, so its colours would appear in the captures below if they read
    // the target instead of the file.
    DrawPattern();

    // Smaller than the snap: black outside it.
    ASSERT_TRUE(Snap().LoadFromFile("pic\\small.png"));
    EXPECT_EQ(Snap().GetFileFlag(), 1);
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0xFF8000)) << std::hex << SnapPixel(2, 2);
    EXPECT_TRUE(NearRgb(SnapPixel(40, 30), 0x204060)) << std::hex << SnapPixel(40, 30);
    EXPECT_TRUE(NearRgb(SnapPixel(79, 59), 0x204060)) << std::hex << SnapPixel(79, 59);
    // Column 80 and row 60 are the first ones outside the 80 x 60 image, which is copied unscaled.
    // The comparison is exact, since these pixels are filled with 0 and not drawn.
    EXPECT_EQ(SnapPixel(80, 10), 0u);
    EXPECT_EQ(SnapPixel(10, 60), 0u);
    EXPECT_EQ(SnapPixel(159, 119), 0u);

    // Larger: its top-left 160 x 120 pixels.
    ASSERT_TRUE(Snap().LoadFromFile("pic\\large.png"));
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0x00C0C0)) << std::hex << SnapPixel(2, 2);
    EXPECT_TRUE(NearRgb(SnapPixel(159, 119), 0x406080)) << std::hex << SnapPixel(159, 119);

    // One that does not load changes nothing.
    const std::vector<unsigned char> pixels(Snap().GetPixels(),
                                            Snap().GetPixels() + Snap().GetPixelBytes());
    // The flag and name of the last good file stay in force after the failure, so the capture that
    // follows gives the same pixels again. They were copied beforehand because Capture writes into
    // the snap's own buffer.
    EXPECT_FALSE(Snap().LoadFromFile("pic\\none.png"));
    EXPECT_EQ(Snap().GetFileFlag(), 1);
    EXPECT_EQ(Snap().GetFileName(), "pic\\large.png");
    ASSERT_TRUE(Snap().Capture());
    EXPECT_EQ(
        std::vector<unsigned char>(Snap().GetPixels(), Snap().GetPixels() + Snap().GetPixelBytes()),
        pixels);

    // Back to the screen.
    Snap().SetFileFlag(0);
    // Nothing has been drawn since DrawPattern, so the red shows that capturing from files left
    // the render target intact.
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0xFF0000)) << std::hex << SnapPixel(2, 2);
}

TEST_F(SnapCapture, ASaveCarriesTheFileAndLoadingItOpensTheFileAgain) {
    PutImage("snap80x60.png", "pic\\small.png");
    // The fixture does not register the snap. The saved file is searched for this same key below.
    Snap().Register("SnapImage", 0);
    ASSERT_TRUE(Snap().LoadFromFile("pic\\small.png"));
    ASSERT_TRUE(Snap().Capture());
    ASSERT_TRUE(SaveGame("save\\snap.sav"));
    SaveDataLoader3::SaveData data;
    ReadSaveDataFile("save\\snap.sav", data);
    SaveDataLoader3::save_istream in;
    data.GetReader(CSaveDataKey("SnapImage", 0), in);
    // sizeof counts the terminator of the literal, as the record does: 13 characters and a 0 make
    // 14, for 57623 bytes in all.
    ASSERT_EQ(in.GetSize(), 8u + 57600 + 1 + sizeof("pic\\small.png"));
    // Passes over both sizes and the pixels to reach the flag.
    in.Skip(8 + 57600);
    EXPECT_EQ(QZLib::ReadLE<std::uint8_t>(in), 1);
    std::string name;
    QZLib::ReadCString(name, in);
    EXPECT_EQ(name, "pic\\small.png");

    // Another game captured from the screen; loading the save opens the file again.
    Snap().SetFileFlag(0);
    // With the flag cleared and another size set, the flag and name checked after LoadGame must
    // come from the save.
    Snap().SetSize(80, 60);
    DrawPattern();
    ASSERT_TRUE(Snap().Capture());
    ASSERT_TRUE(LoadGame("save\\snap.sav"));
    EXPECT_EQ(Snap().GetFileFlag(), 1);
    EXPECT_EQ(Snap().GetFileName(), "pic\\small.png");
    EXPECT_EQ(Snap().GetRealWidthF(), 160.0f) << "the target is made again at the loaded size";
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0xFF8000)) << std::hex << SnapPixel(2, 2);
    // Outside the 80 x 60 image, so black. The drawn screen would give blue here, from screen
    // point (500, 500).
    EXPECT_EQ(SnapPixel(100, 100), 0u);
    EXPECT_EQ(m_folder.Text(), "");
}

// Pixels resized by a load whose after-load hook never ran: the read stops at the target.
TEST_F(SnapCapture, CapturesStayInsideTheSourceWhateverSizeThePixelsHave) {
    // Drawn while the snap and its target still agree on 160 x 120; the load below changes the
    // pixels' size alone.
    DrawPattern();
    const Bytes larger = [] {
        qztools::PayloadBuilder record;
        record.I32(300).I32(200);
        // A filler that is not 0 shows whether the capture clears what it cannot copy: a pixel
        // left alone would read 0x555555 and fail the black checks.
        for (int i = 0; i < 300 * 200 * 3; ++i) {
            record.Byte(0x55);
        }
        return record.Byte(0).Str("").Get();
    }();
    ASSERT_TRUE(LoadInto(Snap(), larger));
    ASSERT_TRUE(Snap().Capture());
    int w = 0;
    int h = 0;
    Snap().GetSize(w, h);
    ASSERT_EQ(w, 300);
    EXPECT_TRUE(NearRgb(SnapPixel(40, 60), 0xFF0000)) << std::hex << SnapPixel(40, 60);
    // Column 200 lies beyond the target's 160 columns and, below, row 150 beyond its 120 rows,
    // though both are inside the 300 x 200 pixels.
    EXPECT_EQ(SnapPixel(200, 10), 0u) << "outside the 160 x 120 target";
    EXPECT_EQ(SnapPixel(10, 150), 0u);
}

TEST_F(SnapCapture, WithoutAPixelOperatorTheCaptureFailsWithOneLogLine) {
    // X1R5G5B5 has no pixel operator.
    CQZSingleton<CQZAppDeviceInfo>::GetInstance()->m_opaqueRenderTarget.m_format = D3DFMT_X1R5G5B5;
    // The render target takes its format when it is created, so it is made again after the change.
    Snap().CreateResources();
    // A null handle means that the device refused the format, and there is then no target to
    // capture from.
    if (!Snap().GetRenderTarget()) {
        GTEST_SKIP() << "the device makes no X1R5G5B5 render target";
    }
    EXPECT_FALSE(Snap().Capture());
    EXPECT_EQ(m_folder.Count("SnapImage: no pixel access"), 1) << m_folder.Text();
}

// Instruction 83 names an image; instruction 82 returns to the screen.
TEST_F(SnapCapture, TheScenarioNamesAnImageAndReturnsToTheScreen) {
    PutImage("snap80x60.png", "pic\\small.png");
    qztest::ScopedCodeFiles files(qztest::AssembleFiles(".file \"bin\\\\snap.bin\", novel\n"
                                                        "    snap_load \"pic\\\\small.png\"\n"
                                                        "    stop\n"
                                                        "    snap_screen\n"
                                                        "    stop\n"));
    INovelMemberFactory none;
    CNovelSystem system(none);
    CDefoSnapImagePort port;
    // The scenario's snap instructions reach the snap image through this port, so it is set before
    // the first Run.
    system.GetVCPU().SetSnapImagePort(&port);
    ASSERT_TRUE(system.LoadScenario("bin\\snap.bin"));
    DrawPattern();
    // Runs to the first stop, so the image has been named but the return to the screen has not
    // happened yet.
    system.GetVCPU().Run();
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0xFF8000)) << std::hex << SnapPixel(2, 2);
    // Continues after that stop with snap_screen. The pattern is still in the target, so it is not
    // drawn again.
    system.GetVCPU().Run();
    EXPECT_EQ(Snap().GetFileFlag(), 0);
    ASSERT_TRUE(Snap().Capture());
    EXPECT_TRUE(NearRgb(SnapPixel(2, 2), 0xFF0000)) << std::hex << SnapPixel(2, 2);
}

} // namespace
