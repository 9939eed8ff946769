/*
 * Checks the flags of read messages, kept as a bit set for each file name: how a set grows, how
 * names are matched, and how the map goes to a save stream and back. Two cases send a manager
 * through the fixture's stream into a second one; others load bytes written by hand, which pins
 * the record's layout apart from the writer. A record is the name with its ending zero, a 32-bit
 * bit count, the bits in whole 32-bit words and one flag byte.
 */
#include "game/state/ReadedFlagManager.h"
#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr char kFile[] = "bin\\a.bin";

class ReadedFlags : public qztest::StateTest {
protected:
    // The record written, then read into a fresh manager.
    void RoundTrip(CReadedFlagManager& from, CReadedFlagManager& to) {
        // The stream is a member so that a case can look at the written bytes afterwards; it is
        // emptied first so that it holds this one save.
        m_out.Free();
        from.Save(m_out);
        SaveDataLoader3::save_istream in;
        in.Attach(m_out.GetData(), m_out.GetSize());
        to.Load(in, 0);
    }

    SaveDataLoader3::save_ostream m_out;
};

TEST_F(ReadedFlags, BitsGrowInStepsOf64) {
    // One node takes the steps in turn, so their order matters: bit 200 on a length of 128 needs
    // two steps of 64 and ends at 256, and bit 100 then fits without growth.
    const struct {
        std::uint32_t bit;
        std::size_t length;
    } steps[] = {{0, 64}, {64, 128}, {200, 256}, {100, 256}, {256, 320}};
    CReadedFlagsNode node;
    for (const auto& step : steps) {
        node.SetBit(step.bit);
        EXPECT_EQ(node.GetLength(), step.length) << step.bit;
        EXPECT_TRUE(node.TestBit(step.bit));
    }
    // Bit 1 is inside the length but was not set; bit 100000 is past the end and reads as unset.
    EXPECT_FALSE(node.TestBit(1));
    EXPECT_FALSE(node.TestBit(100000));
}

TEST_F(ReadedFlags, SetReadMakesANodeAndIsReadTestsIt) {
    CReadedFlagManager flags;
    EXPECT_FALSE(flags.IsRead(kFile, 0));
    flags.SetRead(kFile, 0);
    EXPECT_EQ(flags.FindNode(kFile)->GetLength(), 64u);
    EXPECT_TRUE(flags.IsRead(kFile, 0));
    EXPECT_FALSE(flags.IsRead(kFile, 64));
    // Names are taken as the machine holds them.
    EXPECT_FALSE(flags.IsRead("BIN\\A.BIN", 0));
    EXPECT_FALSE(flags.IsRead("bin/a.bin", 0));
}

TEST_F(ReadedFlags, AStored70BitNodeReloadsAt70AndGrowsFromThere) {
    // The node as another build might keep it: exactly 70 bits, bit 69 set, flag 1.
    SaveDataLoader3::save_ostream out;
    QZLib::WriteCString(out, kFile);
    // 70 bits take three words, so 12 bytes follow the count; bit 69 is bit 5 of the third word,
    // 0x20.
    const unsigned char record[] = {70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 1};
    out.Write(record, sizeof(record));
    SaveDataLoader3::save_istream in;
    in.Attach(out.GetData(), out.GetSize());
    CReadedFlagManager flags;
    flags.Load(in, 0);
    EXPECT_EQ(flags.FindNode(kFile)->GetLength(), 70u);
    EXPECT_TRUE(flags.IsRead(kFile, 69));
    EXPECT_FALSE(flags.IsRead(kFile, 68));
    EXPECT_EQ(flags.GetFileFlag(kFile), 1);
    // Bit 70 is the first past the end. Growth adds 64 to the length as it stands, 70 + 64 = 134,
    // and does not round to a multiple of 64.
    flags.SetRead(kFile, 70);
    EXPECT_EQ(flags.FindNode(kFile)->GetLength(), 134u);
}

TEST_F(ReadedFlags, NodesRoundTripWithTheirFlags) {
    CReadedFlagManager from;
    // Set in descending order, so the ascending order checked below cannot come from the order of
    // the calls.
    from.SetRead("b.bin", 3);
    from.SetRead("a.bin", 100);
    from.SetFileFlag("a.bin");
    CReadedFlagManager to;
    // Load replaces the map and does not merge into it, so this node has to be gone afterwards.
    to.SetRead("gone.bin", 1);
    RoundTrip(from, to);
    EXPECT_EQ(to.GetNodes().size(), 2u);
    EXPECT_FALSE(to.IsRead("gone.bin", 1));
    EXPECT_TRUE(to.IsRead("a.bin", 100));
    EXPECT_EQ(to.GetFileFlag("a.bin"), 1);
    EXPECT_TRUE(to.IsRead("b.bin", 3));
    EXPECT_EQ(to.GetFileFlag("b.bin"), 0);
    // Files in ascending byte order: "a.bin" first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_out.GetData())), "a.bin");
}

TEST_F(ReadedFlags, AnEmptyMapIsAnEmptyPayload) {
    CReadedFlagManager from;
    CReadedFlagManager to;
    to.SetRead(kFile, 5);
    RoundTrip(from, to);
    // No count stands before the records, so no nodes means no bytes, and loading none still
    // clears the target.
    EXPECT_EQ(m_out.GetSize(), 0u);
    EXPECT_EQ(to.GetNodes().size(), 0u);
}

TEST_F(ReadedFlags, TheFileFlagNeedsANode) {
    CReadedFlagManager flags;
    flags.SetFileFlag(kFile);
    EXPECT_EQ(flags.GetFileFlag(kFile), 0);
    EXPECT_EQ(flags.GetNodes().size(), 0u);
    flags.SetRead(kFile, 1);
    flags.SetFileFlag(kFile);
    EXPECT_EQ(flags.GetFileFlag(kFile), 1);
    flags.Clear();
    EXPECT_EQ(flags.GetFileFlag(kFile), 0);
}

TEST_F(ReadedFlags, AHugeMessageNumberIsRefusedWithALogLine) {
    CReadedFlagManager flags;
    flags.SetRead(kFile, CReadedFlagManager::kMaxMessage - 1);
    EXPECT_EQ(flags.FindNode(kFile)->GetLength(), CReadedFlagManager::kMaxMessage);
    flags.SetRead("b.bin", CReadedFlagManager::kMaxMessage);
    // The largest value is tried as well because adding 1 to it wraps to 0 in 32 bits.
    flags.SetRead("b.bin", 0xFFFFFFFFu);
    EXPECT_EQ(flags.FindNode("b.bin"), nullptr);
    EXPECT_FALSE(flags.IsRead("b.bin", 0xFFFFFFFFu));
    EXPECT_EQ(m_folder.Count("CReadedFlagManager::SetRead: message"), 2);
}

TEST_F(ReadedFlags, AHugeStoredCountFailsWithoutAllocatingAndChangesNothing) {
    SaveDataLoader3::save_ostream out;
    // The count claims 0xFFFFFFFF bits, about 512 MB, while one word and the flag byte follow. It
    // has to be held against the bytes left before a buffer is sized from it.
    const unsigned char record[] = {'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0};
    out.Write(record, sizeof(record));
    SaveDataLoader3::save_istream in;
    in.Attach(out.GetData(), out.GetSize());
    CReadedFlagManager flags;
    flags.SetRead(kFile, 1);
    {
        qztest::ScopedAllocationProbe probe;
        EXPECT_THROW(flags.Load(in, 0), SaveDataLoader3::read_error);
        EXPECT_LT(probe.Largest(), 1024u);
    }
    EXPECT_TRUE(flags.IsRead(kFile, 1));
}

TEST_F(ReadedFlags, ANodeWithoutItsFlagByteIsMalformed) {
    SaveDataLoader3::save_ostream out;
    // One bit still takes a whole word; the data ends where the flag byte should be.
    const unsigned char record[] = {'a', 0, 1, 0, 0, 0, 1, 0, 0, 0};
    out.Write(record, sizeof(record));
    SaveDataLoader3::save_istream in;
    in.Attach(out.GetData(), out.GetSize());
    CReadedFlagManager flags;
    EXPECT_THROW(flags.Load(in, 0), SaveDataLoader3::read_error);
    EXPECT_EQ(flags.GetNodes().size(), 0u);
}

} // namespace
