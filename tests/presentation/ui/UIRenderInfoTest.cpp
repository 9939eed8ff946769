/*
 * Checks the record that says how a UI element looks: its starting values, the order in which its
 * rotation is composed, and its stored form. The round trip compares a written record with bytes
 * put together field by field, reads those bytes into a second record and writes that one again,
 * so reading and writing are held to one layout. A record cut short has to throw and leave both
 * the stream and the target as they were.
 */
#include "presentation/ui/UIRenderInfo.h"
#include "tests/presentation/ui/RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qztest::RecordBytes;

TEST(UIRenderInfo, StartsPlainAndHidesNothingButItsPattern) {
    CUIRenderInfo info;
    EXPECT_EQ(info.offset, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(info.scale, D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(info.rotation == identity);
    EXPECT_EQ(info.colour.x, 1.0f);
    EXPECT_EQ(info.colour.w, 1.0f);
    EXPECT_EQ(info.resourceIndex, 0);
    EXPECT_EQ(info.pattern, -1);
    EXPECT_EQ(info.wait, 0);
    EXPECT_EQ(info.visible, 1);
}

// Roll about z, then pitch about x, then yaw about y, as row vectors multiply.
TEST(UIRenderInfo, TheRotationIsRollThenPitchThenYaw) {
    CUIRenderInfo info;
    // The arguments are yaw, pitch and roll. Three different angles make a swapped axis or a
    // changed order of the products show.
    info.SetRotation(0.5f, 0.25f, 0.125f);
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, 0.125f);
    D3DXMatrixRotationX(&x, 0.25f);
    D3DXMatrixRotationY(&y, 0.5f);
    const D3DXMATRIX want = z * x * y;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(info.rotation.m[r][c], want.m[r][c], 1e-6f) << r << "," << c;
        }
    }
}

TEST(UIRenderInfo, TheRecordIsItsFieldsIn117BytesAndReadsBack) {
    CUIRenderInfo info;
    info.SetOffset(1.5f, -2.0f, 3.0f);
    info.SetScale(4.0f, 0.5f, 6.0f);
    for (int i = 0; i < 16; ++i) {
        // Gives sixteen different values from -1 to 2.75 that form no rotation, so a transposed or
        // recomputed matrix would not match.
        info.rotation.m[i / 4][i % 4] = 0.25f * float(i) - 1.0f;
    }
    info.SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    info.resourceIndex = 7;
    info.SetPatNo(-1);
    info.wait = 12;
    info.visible = 0;

    RecordBytes golden;
    golden.F32(1.5f).F32(-2.0f).F32(3.0f).F32(4.0f).F32(0.5f).F32(6.0f);
    for (int i = 0; i < 16; ++i) {
        golden.F32(0.25f * float(i) - 1.0f);
    }
    golden.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).I32(7).I32(-1).I32(12).U8(0);
    // 26 floats make 104 bytes, three 32-bit integers bring it to 116, and the visible byte to
    // 117, with no padding.
    ASSERT_EQ(golden.Bytes().size(), CUIRenderInfo::kRecordSize);

    QZLib::binary_ostream<256> out;
    info.Write(out);
    EXPECT_EQ(qztest::Bytes(out), golden.Bytes());

    const std::string bytes = golden.Bytes();
    QZLib::binary_istream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CUIRenderInfo back;
    back.Read(in, 0);
    EXPECT_EQ(in.GetRemaining(), 0u);
    QZLib::binary_ostream<256> again;
    back.Write(again);
    EXPECT_EQ(qztest::Bytes(again), bytes);
    EXPECT_EQ(back.wait, 12);
    EXPECT_EQ(back.visible, 0);
}

TEST(UIRenderInfo, ACutRecordChangesNothing) {
    // 116 bytes are enough for every field but the last. A reader that filled the record as it
    // went would have changed the scale and the pattern before it threw.
    const std::string bytes(CUIRenderInfo::kRecordSize - 1, '\x11');
    QZLib::binary_istream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CUIRenderInfo info;
    EXPECT_THROW(info.Read(in, 0), QZLib::read_error);
    EXPECT_EQ(in.GetPosition(), 0u);
    EXPECT_EQ(info.pattern, -1);
    EXPECT_EQ(info.scale, D3DXVECTOR3(1, 1, 1));
}

} // namespace
