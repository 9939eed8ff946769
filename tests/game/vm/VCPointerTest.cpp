/*
 * Checks how a code pointer moves through a code file and what it gives back at the file's edges.
 * The first part is a table: each row jumps to a start, does one read and compares both the result
 * and the offset left behind. The tests after it go through sequences of calls, returns, nested
 * files and pending calls, where each level has its own code, offset and call stack and operations
 * act on the innermost one. The last tests cover the code object itself, which keeps its bytes,
 * size and name, and how it is loaded.
 */
#include "game/vm/VCPointer.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qztest::Bytes;
using qztest::Code;
using qztest::Words;

constexpr int64_t kNull = -1;

// Where a pointer result lies in the code, kNull for null.
int64_t At(const CVCPointer& pointer, const unsigned char* bytes) {
    return bytes == nullptr ? kNull : bytes - pointer.GetCode()->GetBytes();
}

// Comparing bits lets floats share the integer column. An expected 0 then means exactly 0.0, since
// -0.0 has its sign bit set.
int64_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// One row of the read table. Each read is turned into an int64_t, so integers, float bits, offsets
// and null all fit one expected field.
struct ReadCase {
    const char* name;
    Bytes file;
    uint32_t start; // jumped to first
    std::function<int64_t(CVCPointer&)> read;
    int64_t expected;
    uint32_t offsetAfter;
};

const Bytes kSeven = Words({7, 9});
const Bytes kSixteen = Words({0x11, 0x22, 0x33, 0x44});
const Bytes kThirtyTwo = Words({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});

class ReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsOnlyInsideTheFile) {
    const ReadCase& c = GetParam();
    CVCPointer pointer;
    pointer.SetCode(Code(c.file));
    // Jump rounds an address inside the file down to a whole word, so 6 becomes 4, but keeps one
    // beyond the end as given, so 20 and 0xFFFFFFFF stay.
    pointer.Jump(c.start);
    EXPECT_EQ(c.read(pointer), c.expected);
    // A read that fails must leave the offset where it was, which the result alone would not show.
    EXPECT_EQ(pointer.GetOffset(), c.offsetAfter);
}

auto ReadInt = [](CVCPointer& p) -> int64_t { return p.ReadInt(); };
auto ReadFloat = [](CVCPointer& p) -> int64_t { return FloatBits(p.ReadFloat()); };
auto ReadAddress = [](CVCPointer& p) -> int64_t { return At(p, p.ReadAddress()); };
auto ReadString = [](CVCPointer& p) -> int64_t { return At(p, p.ReadString()); };
auto Offset = [](CVCPointer& p) -> int64_t { return p.GetOffset(); };
// ReadBlock gives the start of n bytes and moves on by n rounded up to whole words: 5 bytes at 0
// move the offset to 8. In 16 bytes, a block of 12 from offset 4 may end exactly at the end, but
// 13 give null and no move.
auto Block = [](uint32_t n) {
    return [n](CVCPointer& p) -> int64_t { return At(p, p.ReadBlock(n)); };
};
// Skip returns the offset it ends on. Unlike a block it may not reach the end: from 0 in 16 bytes,
// 5 gives 4, while 16 is refused and gives 0.
auto SkipBy = [](uint32_t n) { return [n](CVCPointer& p) -> int64_t { return p.Skip(n); }; };
// The arguments are the table's base, the index and the entry count. An index at or past the count
// falls back to entry 0, so IntAt(4, 5, 3) reads the word at 4. The base is rounded down, so
// IntAt(7, 1, 3) reads the word at 8.
auto IntAt = [](uint32_t base, uint32_t i, uint32_t n) {
    return [=](CVCPointer& p) -> int64_t { return p.IntAt(base, i, n); };
};
auto FloatAt = [](uint32_t base, uint32_t i, uint32_t n) {
    return [=](CVCPointer& p) -> int64_t { return FloatBits(p.FloatAt(base, i, n)); };
};
// The table starts at the current offset, which the read does not move: index 1 from offset 4
// reads the word at 8 and the offset stays 4.
auto Indexed = [](uint32_t i, uint32_t n) {
    return [=](CVCPointer& p) -> int64_t { return p.ReadIndexedInt(i, n); };
};
auto IndexedFloat = [](uint32_t i, uint32_t n) {
    return [=](CVCPointer& p) -> int64_t { return FloatBits(p.ReadIndexedFloat(i, n)); };
};
auto AddressAt = [](uint32_t address) {
    return [=](CVCPointer& p) -> int64_t { return At(p, p.AddressAt(address)); };
};
// Packs length and start into one number: length 2 at offset 0 gives 2000, and length 4 at offset
// 4 gives 4004. An empty view counts as null, so these rows do not tell an empty string from a
// missing one.
auto StringAt = [](uint32_t address) {
    return [=](CVCPointer& p) -> int64_t {
        std::string_view text = p.StringAt(address);
        return text.empty()
                   ? kNull
                   : int64_t(text.size()) * 1000 + At(p, (const unsigned char*)text.data());
    };
};

// The rows with huge values need sums wider than 32 bits. IntAt(4, 0x3FFFFFFF, 0xFFFFFFFF) asks
// for 4 + 0xFFFFFFFC, which would wrap to 0 and read 0x11 instead of giving 0; skipping 0xFFFFFFFC
// from 8 would wrap to 4. In the last row the file has 6 bytes, so the word at 4 is not complete
// and a string there is refused although two bytes remain.
INSTANTIATE_TEST_SUITE_P(
    CodePointer, ReadTable,
    testing::Values(
        // The documented cases.
        ReadCase{"FirstWord", kSeven, 0, ReadInt, 7, 4},
        ReadCase{"SecondWord", kSeven, 4, ReadInt, 9, 8},
        ReadCase{"PastTheEndStays", kSeven, 8, ReadInt, 0, 8},
        ReadCase{"JumpRoundsDown", kSixteen, 6, Offset, 4, 4},
        ReadCase{"JumpBeyondKeepsAddress", kSixteen, 20, ReadInt, 0, 20},
        ReadCase{"IndexPastCountReadsEntry0", kSixteen, 0, IntAt(4, 5, 3), 0x22, 0},
        ReadCase{"IndexInsideCount", kSixteen, 0, IntAt(4, 2, 3), 0x44, 0},
        ReadCase{"CountZeroReadsEntry0", kSixteen, 0, IntAt(4, 0, 0), 0x22, 0},
        ReadCase{"TableBaseRoundsDown", kSixteen, 0, IntAt(7, 1, 3), 0x33, 0},
        ReadCase{"TableEntryPastEnd", kSixteen, 0, IntAt(8, 2, 3), 0, 0},
        ReadCase{"IndexedReadUsesOffset", kSixteen, 4, Indexed(1, 2), 0x33, 4},
        ReadCase{"FloatPastEnd", kSixteen, 16, ReadFloat, 0, 16},
        ReadCase{"FloatTablePastEnd", kSixteen, 0, FloatAt(12, 1, 2), 0, 0},
        ReadCase{"BlockAdvancesRoundedUp", kSixteen, 0, Block(5), 0, 8},
        ReadCase{"BlockToTheEnd", kSixteen, 4, Block(12), 4, 16},
        ReadCase{"BlockPastEnd", kSixteen, 4, Block(13), kNull, 4},
        ReadCase{"AddressOfOperandWord", kSixteen, 12, ReadAddress, 12, 16},
        ReadCase{"AddressPastEnd", kSixteen, 16, ReadAddress, kNull, 16},
        ReadCase{"SkipInside", kSixteen, 0, SkipBy(5), 4, 4},
        ReadCase{"SkipToTheEndRefused", kSixteen, 0, SkipBy(16), 0, 0},
        ReadCase{"AddressAtRoundsDown", kSixteen, 0, AddressAt(13), 12, 0},
        ReadCase{"AddressAtEnd", kSixteen, 0, AddressAt(16), kNull, 0},
        // Wrap-around: a 32-bit sum would come back inside the file.
        ReadCase{"Jump0xFFFFFFFCInt", kSixteen, 0xFFFFFFFC, ReadInt, 0, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCFloat", kSixteen, 0xFFFFFFFC, ReadFloat, 0, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCAddress", kSixteen, 0xFFFFFFFC, ReadAddress, kNull, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCBlock", kSixteen, 0xFFFFFFFC, Block(4), kNull, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCIndexed", kSixteen, 0xFFFFFFFC, Indexed(1, 2), 0, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCString", kSixteen, 0xFFFFFFFC, ReadString, kNull, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFCIndexedFloat", kSixteen, 0xFFFFFFFC, IndexedFloat(1, 2), 0,
                 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFFString", kSixteen, 0xFFFFFFFF, ReadString, kNull, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFIndexedFloat", kSixteen, 0xFFFFFFFF, IndexedFloat(0, 1), 0,
                 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFCSkip", kSixteen, 0xFFFFFFFC, SkipBy(8), 0xFFFFFFFC, 0xFFFFFFFC},
        ReadCase{"Jump0xFFFFFFFFInt", kSixteen, 0xFFFFFFFF, ReadInt, 0, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFFloat", kSixteen, 0xFFFFFFFF, ReadFloat, 0, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFAddress", kSixteen, 0xFFFFFFFF, ReadAddress, kNull, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFBlock", kSixteen, 0xFFFFFFFF, Block(0), kNull, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFIndexed", kSixteen, 0xFFFFFFFF, Indexed(0, 1), 0, 0xFFFFFFFF},
        ReadCase{"Jump0xFFFFFFFFSkip", kSixteen, 0xFFFFFFFF, SkipBy(1), 0xFFFFFFFF, 0xFFFFFFFF},
        ReadCase{"SkipThatWraps", kThirtyTwo, 8, SkipBy(0xFFFFFFFC), 8, 8},
        ReadCase{"BlockThatWraps", kThirtyTwo, 16, Block(0xFFFFFFF0), kNull, 16},
        ReadCase{"BlockHuge", kThirtyTwo, 0, Block(0xFFFFFFF0), kNull, 0},
        ReadCase{"IntAtHugeIndex", kThirtyTwo, 0, IntAt(0, 0x40000000, 0xFFFFFFFF), 0, 0},
        ReadCase{"IntAtIndexThatWraps", kThirtyTwo, 0, IntAt(4, 0x3FFFFFFF, 0xFFFFFFFF), 0, 0},
        ReadCase{"IntAtBaseThatWraps", kThirtyTwo, 0, IntAt(0xFFFFFFFC, 1, 2), 0, 0},
        ReadCase{"IntAtHugeBothWays", kThirtyTwo, 0, IntAt(0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF), 0,
                 0},
        ReadCase{"AddressAtThatWraps", kThirtyTwo, 0, AddressAt(0xFFFFFFFE), kNull, 0},
        // Strings end at their NUL or at the end of the file, whichever comes first.
        ReadCase{"StringToItsNul", Bytes{'a', 'b', 0, 'x', 'c', 'd', 'e', 'f'}, 0, StringAt(1),
                 2000, 0},
        ReadCase{"StringWithoutNulEndsWithTheFile", Bytes{0, 0, 0, 0, 'c', 'd', 'e', 'f'}, 0,
                 StringAt(4), 4004, 0},
        ReadCase{"StringPastTheEnd", Bytes{'a', 'b', 'c', 'd'}, 0, StringAt(4), kNull, 0},
        ReadCase{"StringInAShortTail", Bytes{'a', 'b', 'c', 'd', 'e', 'f'}, 0, StringAt(4), kNull,
                 0}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(CodePointer, LevelWithoutCodeReadsAsAnEmptyFile) {
    CVCPointer pointer;
    EXPECT_EQ(pointer.ReadInt(), 0);
    EXPECT_EQ(pointer.ReadAddress(), nullptr);
    EXPECT_EQ(pointer.ReadBlock(4), nullptr);
    EXPECT_EQ(pointer.IntAt(0, 0, 1), 0);
    EXPECT_TRUE(pointer.StringAt(0).empty());
    // Without code there are no bytes to be inside of, so 8 is kept like any address beyond the
    // end.
    pointer.Jump(8);
    EXPECT_EQ(pointer.GetOffset(), 8u);
    EXPECT_FALSE(pointer.GetCode());
}

TEST(CodePointer, CallPushesTheOffsetAndReturnComesBack) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({1, 2, 3, 4, 5, 6})));
    pointer.Jump(4);
    pointer.ReadInt();
    // Reading the word at 4 has moved the offset to 8, so 8 is what the call pushes. The target 17
    // is rounded down to 16.
    pointer.Call(17);
    EXPECT_EQ(pointer.GetOffset(), 16u);
    EXPECT_EQ(pointer.GetCallStack(), std::vector<uint32_t>{8});
    // This call pushes 16 and PopFrame drops it without going there, so the later Return goes to
    // 8.
    pointer.Call(0);
    pointer.PopFrame();
    EXPECT_EQ(pointer.GetCallStack(), std::vector<uint32_t>{8});
    pointer.Return();
    EXPECT_EQ(pointer.GetOffset(), 8u);
    EXPECT_TRUE(pointer.GetCallStack().empty());
    pointer.PopFrame();
    EXPECT_TRUE(pointer.GetCallStack().empty());
}

TEST(CodePointer, ReturnOnAnEmptyStackStaysAndLogsOnce) {
    qztest::ScopedGameFolder log;
    CVMFaultLog faults("test");
    CVCPointer pointer;
    pointer.SetFaultLog(&faults);
    pointer.SetCode(Code(Words({1, 2, 3}), "bin\\a.bin"));
    pointer.Jump(8);
    pointer.Return();
    // The second return still counts as a fault but adds no second line to the log.
    pointer.Return();
    EXPECT_EQ(pointer.GetOffset(), 8u);
    EXPECT_EQ(faults.GetCount(VmFault::Return), 2u);
    EXPECT_EQ(log.Count("return without a call in [bin\\a.bin] at 0x00000008"), 1);
    EXPECT_EQ(log.Count("VM(test)"), 1);
}

TEST(CodePointer, CallPastTheDeepestStackStopsTheCode) {
    qztest::ScopedGameFolder log;
    CVCPointer pointer;
    pointer.SetCode(Code(Words({0, 0, 0}), "deep.bin"));
    for (uint32_t i = 0; i < CVCPointer::kMaxCallDepth; ++i) {
        pointer.Call(4);
    }
    EXPECT_EQ(pointer.GetCallStack().size(), CVCPointer::kMaxCallDepth);
    EXPECT_EQ(pointer.GetOffset(), 4u);
    // The stack is full, so this call is not carried out: nothing is pushed and the offset goes to
    // 12, the end of the three words, where reads give 0.
    pointer.Call(0);
    EXPECT_EQ(pointer.GetCallStack().size(), CVCPointer::kMaxCallDepth);
    EXPECT_EQ(pointer.GetOffset(), 12u);
    EXPECT_EQ(pointer.ReadInt(), 0);
    EXPECT_EQ(log.Count("call past 65536 return offsets in [deep.bin]"), 1);
}

TEST(CodePointer, NestedLevelsReadTheirOwnCodeAndKeepTheirOwnCallStacks) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({10, 11, 12, 13}), "outer"));
    pointer.Jump(4);
    pointer.Call(8);
    pointer.CallCode(Code(Words({20, 21}), "inner"));
    EXPECT_TRUE(pointer.HasNested());
    EXPECT_EQ(pointer.GetLevelCount(), 2u);
    uint32_t counted = 0;
    pointer.CountLevels(counted);
    EXPECT_EQ(counted, 2u);
    EXPECT_EQ(pointer.GetCode()->GetName(), "inner");
    EXPECT_TRUE(pointer.GetCallStack().empty());
    // A return inside the nested file never returns into the calling one.
    pointer.Return();
    EXPECT_EQ(pointer.GetOffset(), 0u);
    EXPECT_EQ(pointer.ReadInt(), 20);
    pointer.EndNested();
    EXPECT_FALSE(pointer.HasNested());
    EXPECT_EQ(pointer.GetCode()->GetName(), "outer");
    EXPECT_EQ(pointer.GetOffset(), 8u);
    // The outer stack still holds the 4 pushed before the nested file began, and the word there is
    // 11.
    pointer.Return();
    EXPECT_EQ(pointer.ReadInt(), 11);
    // On a single level EndNested changes nothing.
    pointer.EndNested();
    EXPECT_EQ(pointer.GetOffset(), 8u);
    EXPECT_EQ(pointer.GetLevelCount(), 1u);
}

TEST(CodePointer, SetCodeAndJumpActOnTheInnermostLevel) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({1, 2, 3}), "outer"));
    pointer.Jump(8);
    pointer.CallCode(Code(Words({4, 5}), "inner"));
    // SetCode swaps the nested level's code in place without adding a level, so one EndNested is
    // enough to get back to outer, still at offset 8.
    pointer.SetCode(Code(Words({6, 7, 8, 9}), "replaced"));
    pointer.Jump(12);
    EXPECT_EQ(pointer.ReadInt(), 9);
    pointer.EndNested();
    EXPECT_EQ(pointer.GetCode()->GetName(), "outer");
    EXPECT_EQ(pointer.ReadInt(), 3);
}

TEST(CodePointer, DropNestedDeletesTheWholeInnerChain) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({1}), "a"));
    pointer.CallCode(Code(Words({2}), "b"));
    pointer.CallCode(Code(Words({3}), "c"));
    EXPECT_EQ(pointer.GetLevelCount(), 3u);
    // EndNested would take off one level; DropNested takes off b and c together and leaves the
    // outermost.
    pointer.DropNested();
    EXPECT_EQ(pointer.GetLevelCount(), 1u);
    EXPECT_FALSE(pointer.HasNested());
    EXPECT_EQ(pointer.ReadInt(), 1);
}

TEST(CodePointer, PendingCallStaysArmedUntilCleared) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({1, 2, 3, 4})));
    pointer.Jump(4);
    pointer.CallPending();
    EXPECT_EQ(pointer.GetOffset(), 4u);
    pointer.SetPendingCall(12);
    EXPECT_TRUE(pointer.IsPendingCall());
    // The pending call jumps to 12 and remembers 4 for ReturnPending. It stays armed after both,
    // until ClearPendingCall.
    pointer.CallPending();
    EXPECT_EQ(pointer.GetOffset(), 12u);
    EXPECT_TRUE(pointer.IsPendingCall());
    pointer.ReturnPending();
    EXPECT_EQ(pointer.GetOffset(), 4u);
    EXPECT_TRUE(pointer.IsPendingCall());
    pointer.ClearPendingCall();
    EXPECT_FALSE(pointer.IsPendingCall());
    pointer.Call(8);
    // ReturnPending does not take the 4 that Call has just pushed on the call stack, so the offset
    // stays at 8.
    pointer.ReturnPending();
    EXPECT_EQ(pointer.GetOffset(), 8u);
}

TEST(VirtualCode, KeepsTheBytesTheSizeAndTheNameWithZerosAfter) {
    // The size leaves out the NUL of the text, so the zeros checked below are the padding, which
    // GetSize does not count.
    VirtualCodePtr code = MakeVirtualCode("bin\\Scene.bin", "abc", 3);
    EXPECT_EQ(code->GetSize(), 3u);
    EXPECT_EQ(code->GetName(), "bin\\Scene.bin");
    for (uint32_t i = 3; i < 3 + CVirtualCode::kPadding; ++i) {
        EXPECT_EQ(code->GetBytes()[i], 0);
    }
    code->Clear();
    EXPECT_EQ(code->GetSize(), 0u);
    EXPECT_TRUE(code->GetName().empty());
}

TEST(VirtualCode, LoadsThroughTheFileLayerKeepingTheNameByteForByte) {
    qztest::ScopedGameFolder folder;
    folder.Put("bin/Scene.bin", Words({3, 4}));
    VirtualCodePtr code = LoadVirtualCode("bin\\Scene.bin");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->GetName(), "bin\\Scene.bin");
    EXPECT_EQ(Bytes(code->GetBytes(), code->GetBytes() + code->GetSize()), Words({3, 4}));
    EXPECT_EQ(code->GetBytes()[8], 0);
    // The file layer finds a name in another letter case; the code keeps the name asked for.
    VirtualCodePtr other = LoadVirtualCode("BIN\\scene.bin");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetName(), "BIN\\scene.bin");
    EXPECT_EQ(folder.Text(), "");
}

TEST(VirtualCode, AFileThatCannotBeReadGivesNoCodeAndTheFileLayersLine) {
    qztest::ScopedGameFolder folder;
    folder.Put("bin/empty.bin", {});
    EXPECT_FALSE(LoadVirtualCode("bin\\missing.bin"));
    EXPECT_FALSE(LoadVirtualCode("..\\outside.bin"));
    EXPECT_EQ(folder.Count("[bin\\missing.bin]"), 1);
    EXPECT_EQ(folder.Count("[..\\outside.bin]"), 2);
    // A file that exists but is empty still gives a code object, of size 0, so a null result means
    // that the file could not be read.
    VirtualCodePtr empty = LoadVirtualCode("bin\\empty.bin");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
}

} // namespace
