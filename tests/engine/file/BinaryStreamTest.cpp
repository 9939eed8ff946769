/*
 * Checks the binary streams that hold saved data in memory, and the bit vector records written
 * through them. The output stream grows in fixed steps; the input stream compares each request
 * with the bytes left and throws read_error without moving or copying when there are too few.
 * ReadBitVector relies on that check and leaves its target unchanged on a short record.
 */
#include "engine/file/BinaryStream.h"
#include "engine/file/AppFolder.h"
#include "engine/file/BitVector.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Written(const QZLib::binary_ostream<256>& out) {
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

TEST(BinaryOstream, GrowsInStepsOf256) {
    QZLib::binary_ostream<256> out;
    EXPECT_EQ(out.GetCapacity(), 0u);
    const std::string chunk(100, 'x');
    std::vector<std::uint32_t> capacities;
    for (int i = 0; i < 7; ++i) {
        out.Write(chunk.data(), 100);
        capacities.push_back(out.GetCapacity());
    }
    // The sizes run 100, 200, 300 and so on. The third write passes 256 and the sixth passes 512,
    // and each takes one more step.
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{256, 256, 512, 512, 512, 768, 768}));
    EXPECT_EQ(out.GetSize(), 700u);

    // Filling the capacity exactly keeps it; one byte more takes the next step.
    QZLib::binary_ostream<256> exact;
    const std::string full(256, 'y');
    exact.Write(full.data(), 256);
    EXPECT_EQ(exact.GetCapacity(), 256u);
    exact.Write("z", 1);
    EXPECT_EQ(exact.GetCapacity(), 512u);
    EXPECT_EQ(Written(exact).back(), 'z');

    // Reserve also discards the contents: the size drops to 0, while the larger capacity of 512 is
    // kept.
    exact.Reserve(300);
    EXPECT_EQ(exact.GetCapacity(), 512u);
    EXPECT_EQ(exact.GetSize(), 0u);
    exact.Free();
    EXPECT_EQ(exact.GetCapacity(), 0u);
    EXPECT_EQ(exact.GetData(), nullptr);
}

TEST(BinaryIstream, ReadsAreCheckedAgainstTheBytesLeft) {
    const unsigned char data[] = {1, 2, 3, 4, 5};
    QZLib::binary_istream in(data, sizeof(data));
    unsigned char out[4] = {9, 9, 9, 9};
    in.Read(out, 2);
    EXPECT_EQ(out[1], 2);
    // Three bytes are left and four are asked for.
    EXPECT_THROW(in.Read(out, 4), QZLib::read_error);
    EXPECT_EQ(out[0], 1) << "nothing copied";
    EXPECT_EQ(in.GetPosition(), 2u);
    // Skip returns a pointer to the bytes it passes over, so it points at the third byte, 3.
    EXPECT_EQ(*in.Skip(3), 3);
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_THROW(in.Skip(1), QZLib::read_error);
    // Position 5 plus UINT32_MAX wraps to 4 in 32 bits, which would look valid. Comparing with the
    // bytes left avoids the sum.
    EXPECT_THROW(in.Skip(UINT32_MAX), QZLib::read_error);
}

TEST(BinaryIstream, CStrings) {
    const char data[] = "first\0\0last";
    QZLib::binary_istream in(data, sizeof(data) - 1); // "last" has no 0 of its own
    std::string text;
    QZLib::ReadCString(text, in);
    EXPECT_EQ(text, "first");
    QZLib::ReadCString(text, in);
    EXPECT_EQ(text, "");
    EXPECT_THROW(QZLib::ReadCString(text, in), QZLib::read_error);
    // The failed read consumed nothing: the four bytes of "last" are still there.
    EXPECT_EQ(in.GetRemaining(), 4u);
}

TEST(BinaryIstream, OpenFileResolvesContentNames) {
    qztest::TempDir dir;
    SetApplicationFolder(dir.Path());
    qzplatform::ForgetFolderListings();
    mkdir((dir / "save").c_str(), 0755);
    qztest::WriteFile(dir / "save/q.sav", "quick");
    QZLib::binary_istream in;
    ASSERT_TRUE(in.OpenFile("SAVE\\q.sav")) << "found as every disk read finds it";
    EXPECT_EQ(in.GetSize(), 5u);
    EXPECT_EQ(*in.Skip(1), 'q');
    EXPECT_FALSE(in.OpenFile("save\\none.sav"));
    // A failed open also drops the five bytes of the file opened before.
    EXPECT_EQ(in.GetSize(), 0u);
    EXPECT_FALSE(in.OpenFile("..\\outside"));
    SetApplicationFolder("");
    qzplatform::ForgetFolderListings();
}

boost::dynamic_bitset<> Bits(std::size_t count, std::initializer_list<std::size_t> set) {
    boost::dynamic_bitset<> bits(count);
    for (std::size_t i : set) {
        bits.set(i);
    }
    return bits;
}

TEST(BitVector, RecordLayout) {
    struct Case {
        boost::dynamic_bitset<> bits;
        Bytes record;
    };
    // A record is a 32-bit bit count, low byte first, then as many 32-bit words as the count
    // needs, with bit 0 lowest. For 70 bits that is three words, and bit 69 is bit 69 - 64 = 5 of
    // the last one, 0x20.
    const Case cases[] = {
        {Bits(0, {}), {0, 0, 0, 0}},
        {Bits(32, {0, 31}), {32, 0, 0, 0, 0x01, 0, 0, 0x80}},
        {Bits(33, {0, 32}), {33, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {Bits(70, {1, 69}), {70, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QZLib::binary_ostream<256> out;
        WriteBitVector(out, c.bits);
        EXPECT_EQ(Written(out), c.record) << c.bits.size() << " bits";
        QZLib::binary_istream in(c.record.data(), static_cast<std::uint32_t>(c.record.size()));
        // Starts with five set bits, so anything left over from the old contents would fail the
        // comparison.
        boost::dynamic_bitset<> back(5, 0x1F);
        ReadBitVector(back, in);
        EXPECT_EQ(back, c.bits) << c.bits.size() << " bits";
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
}

TEST(BitVector, ReaderIgnoresBitsPastTheCount) {
    // Three bits still take a whole word. Bits 3 to 31 are set in it and must not reach the
    // vector.
    const Bytes record = {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    QZLib::binary_istream in(record.data(), static_cast<std::uint32_t>(record.size()));
    boost::dynamic_bitset<> bits;
    ReadBitVector(bits, in);
    EXPECT_EQ(bits, Bits(3, {0, 1, 2}));
}

TEST(BitVector, LongerThanItsPayloadIsAReadError) {
    // For the largest count, rounding up with count + 31 in 32 bits would wrap to 30 and ask for
    // no words at all.
    const Bytes cases[] = {
        {33, 0, 0, 0, 1, 0, 0, 0},         // two words wanted, one there
        {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, // 4 Gi bits: refused before the vector grows
        {1, 0, 0},                         // not even the count
    };
    for (const Bytes& record : cases) {
        QZLib::binary_istream in(record.data(), static_cast<std::uint32_t>(record.size()));
        boost::dynamic_bitset<> bits = Bits(2, {1});
        EXPECT_THROW(ReadBitVector(bits, in), QZLib::read_error);
        EXPECT_EQ(bits, Bits(2, {1})) << "left as it was";
    }
}

} // namespace
