/*
 * Checks the bytes in which a code pointer and the core machine save their state, and that reading
 * them back restores it. The helpers build expected bytes by hand or turn a live object into
 * bytes, so two states can be compared as whole records. A pointer record is a level count
 * followed by the levels from the outermost in, each with its file name, offset, call stack,
 * pending call and armed flag. The code itself is not saved: Read loads it again by name, so the
 * files have to be in place before reading.
 */
#include "game/vm/BaseAppVCPU.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::Bytes;
using qztest::Code;
using qztest::Words;

Bytes Record(const CVCPointer& pointer) {
    QZLib::binary_ostream<256> out;
    pointer.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

Bytes Record(CBaseAppVCPU& cpu) {
    QZLib::binary_ostream<256> out;
    cpu.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

// The two code files the records name.
const std::map<std::string, Bytes> kFiles = {
    {"bin\\Scene.bin", Words({1, 2, 3, 4, 5, 6, 7, 8})},
    {"bin\\story01.bin", Words({9, 10, 11, 12})},
};

// A pointer on "bin\Scene.bin" with a nested "bin\story01.bin", call stacks on both levels
// and an armed pending call inside.
void BuildTwoLevels(CVCPointer& pointer) {
    // On the outer level the calls push 4 and 20, and the offset ends at 28, the file's last word.
    // What follows CallCode acts on the nested level, which ends at offset 4 with 8 on its own
    // call stack and the pending call set to 12.
    pointer.SetCode(LoadVirtualCode("bin\\Scene.bin"));
    pointer.Jump(4);
    pointer.Call(20);
    pointer.Call(28);
    pointer.CallCode(LoadVirtualCode("bin\\story01.bin"));
    pointer.Jump(8);
    pointer.Call(4);
    pointer.SetPendingCall(12);
}

// The size is 4 bytes of level count, 14 of name with its NUL, 16 for the four words after it and
// 1 for the flag: 4 + 14 + 16 + 1 = 35.
TEST(StateRecord, OneLevelIsExactly35Bytes) {
    CVCPointer pointer;
    pointer.SetCode(Code(Words({0, 0, 0, 0, 0}), "bin\\Scene.bin"));
    pointer.Jump(0x10);
    Bytes expected = Words({1});
    AppendText(expected, "bin\\Scene.bin");
    Append(expected, Words({0x10, 0, 0, 0}));
    expected.push_back(0);
    ASSERT_EQ(expected.size(), 35u);
    EXPECT_EQ(Record(pointer), expected);
}

// A missing name is still written as its closing NUL, so the fields after it can be found as
// usual.
TEST(StateRecord, ALevelWithoutCodeWritesAnEmptyName) {
    CVCPointer pointer;
    pointer.SetPendingCall(0x24);
    Bytes expected = Words({1});
    expected.push_back(0);
    Append(expected, Words({0, 0, 0x24, 0}));
    expected.push_back(1);
    EXPECT_EQ(Record(pointer), expected);
}

TEST(StateRecord, TwoLevelsRoundTripAndReloadTheirFilesByName) {
    qztest::ScopedCodeFiles files(kFiles);
    CVCPointer pointer;
    BuildTwoLevels(pointer);
    Bytes record = Record(pointer);

    Bytes expected = Words({2});
    AppendText(expected, "bin\\Scene.bin");
    Append(expected, Words({28, 2, 4, 20, 0, 0}));
    expected.push_back(0);
    AppendText(expected, "bin\\story01.bin");
    Append(expected, Words({4, 1, 8, 12, 0}));
    expected.push_back(1);
    EXPECT_EQ(record, expected);

    CVCPointer restored;
    // The pointer starts with other code, so the checks below also show that Read replaces what
    // was there.
    restored.SetCode(Code(Words({99}), "old.bin"));
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    restored.Read(in, 0);
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(Record(restored), record);
    EXPECT_EQ(restored.GetLevelCount(), 2u);
    EXPECT_EQ(restored.GetCode()->GetName(), "bin\\story01.bin");
    EXPECT_EQ(restored.GetCallStack(), std::vector<uint32_t>{8});
    EXPECT_TRUE(restored.IsPendingCall());
    // Offset 4 is the second word of the nested file, 10. The read moves the offset, so it has to
    // come after the records are compared.
    EXPECT_EQ(restored.ReadInt(), 10);
    restored.EndNested();
    EXPECT_EQ(restored.GetCode()->GetName(), "bin\\Scene.bin");
    EXPECT_EQ(restored.GetCallStack(), (std::vector<uint32_t>{4, 20}));
    EXPECT_FALSE(restored.IsPendingCall());
    EXPECT_EQ(restored.ReadInt(), 8);
}

TEST(StateRecord, TwoLevelsRoundTripThroughAGameFolder) {
    qztest::ScopedGameFolder folder;
    // The files are put in under forward slashes while the record names them with backslashes, so
    // this also covers finding a file by its recorded name.
    folder.Put("bin/Scene.bin", kFiles.at("bin\\Scene.bin"));
    folder.Put("bin/story01.bin", kFiles.at("bin\\story01.bin"));
    CVCPointer pointer;
    BuildTwoLevels(pointer);
    Bytes record = Record(pointer);
    CVCPointer restored;
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    restored.Read(in, 0);
    EXPECT_EQ(Record(restored), record);
    EXPECT_EQ(restored.ReadInt(), 10);
    restored.EndNested();
    EXPECT_EQ(restored.ReadInt(), 8);
    EXPECT_EQ(folder.Text(), "");
}

TEST(StateRecord, ANameThatNoLongerLoadsLeavesThatLevelWithoutCode) {
    Bytes record;
    {
        // The block ends the first set of files before the second is put in place, so story01.bin
        // is gone by the time the record is read.
        qztest::ScopedCodeFiles files(kFiles);
        CVCPointer pointer;
        BuildTwoLevels(pointer);
        record = Record(pointer);
    }
    qztest::ScopedCodeFiles files({{"bin\\Scene.bin", kFiles.at("bin\\Scene.bin")}});
    CVCPointer restored;
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    restored.Read(in, 0);
    EXPECT_EQ(restored.GetLevelCount(), 2u);
    EXPECT_FALSE(restored.GetCode());
    EXPECT_EQ(restored.GetOffset(), 4u);
    EXPECT_EQ(restored.ReadInt(), 0);
    EXPECT_EQ(files.Requests(), (std::vector<std::string>{"bin\\Scene.bin", "bin\\story01.bin"}));
}

TEST(StateRecord, TheCoreRecordAddsTheWaitAndTheWholeStackAtAnyDepth) {
    qztest::ScopedCodeFiles files(kFiles);
    CBaseAppVCPU cpu;
    CBaseAppVCPU::Stack values;
    for (int depth : {0, 3, 256}) {
        cpu.SetCode(Code(qztest::Assemble("wait 7\nstop\n"), "bin\\Scene.bin"));
        cpu.Jump(0);
        cpu.Run();
        for (int i = 0; i < depth; ++i) {
            cpu.Push(i * 3 + 1);
        }
        Bytes record = Record(cpu);
        Bytes pointer = Record(cpu.GetPointer());
        // The core adds 4 bytes of wait and 1024 of stack, which is 256 values of 4 bytes whatever
        // the depth.
        ASSERT_EQ(record.size(), pointer.size() + 1028) << depth;
        EXPECT_TRUE(std::equal(pointer.begin(), pointer.end(), record.begin()));
        EXPECT_EQ(Bytes(record.begin() + pointer.size(), record.begin() + pointer.size() + 4),
                  Words({7}));
        // Reading keeps the depth the stack has; the values come back.
        CBaseAppVCPU restored;
        restored.Push(5);
        QZLib::binary_istream in(record.data(), uint32_t(record.size()));
        restored.Read(in, 0);
        EXPECT_EQ(restored.GetStack().GetDepth(), 1u);
        EXPECT_EQ(restored.GetWait(), 7u);
        EXPECT_EQ(Record(restored), record);
        // The same machine serves the next depth, so its stack has to be emptied first; otherwise
        // the pushes would add to the old depth.
        while (cpu.GetStack().GetDepth() != 0) {
            cpu.Pop();
        }
    }
}

struct MalformedCase {
    const char* name;
    Bytes record;
};

// One level follows whatever the count says, so a count above 1 promises bytes that are not there.
Bytes CountThenLevel(uint32_t count) {
    Bytes bytes = Words({count});
    AppendText(bytes, "bin\\Scene.bin");
    Append(bytes, Words({4, 0, 0, 0}));
    bytes.push_back(0);
    return bytes;
}

// Three return offsets follow the count, so 3 would be well formed. With 6 the offsets need 24
// bytes while 21 are left: five words and the flag.
Bytes CallStackCount(uint32_t count) {
    Bytes bytes = Words({1});
    AppendText(bytes, "bin\\Scene.bin");
    Append(bytes, Words({4, count, 8, 8, 8, 0, 0}));
    bytes.push_back(0);
    return bytes;
}

class MalformedRecord : public testing::TestWithParam<MalformedCase> {};

// The pointer holds two levels beforehand, so a Read that changed it before finding the error
// would show up in the second record.
TEST_P(MalformedRecord, FailsCleanlyAndChangesNothing) {
    qztest::ScopedCodeFiles files(kFiles);
    CVCPointer pointer;
    BuildTwoLevels(pointer);
    Bytes before = Record(pointer);
    const Bytes& record = GetParam().record;
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    EXPECT_THROW(pointer.Read(in, 0), QZLib::read_error);
    EXPECT_EQ(Record(pointer), before);
    EXPECT_EQ(pointer.GetLevelCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    StateRecord, MalformedRecord,
    testing::Values(MalformedCase{"Levels65", CountThenLevel(65)},
                    MalformedCase{"LevelsFFFFFFFF", CountThenLevel(0xFFFFFFFF)},
                    MalformedCase{"CallStackFFFFFFFF", CallStackCount(0xFFFFFFFF)},
                    MalformedCase{"CallStack65537", CallStackCount(65537)},
                    MalformedCase{"CallStackPastTheBytesLeft", CallStackCount(6)},
                    MalformedCase{"NameWithoutNul", Bytes{1, 0, 0, 0, 'b', 'i', 'n'}},
                    MalformedCase{"Empty", Bytes{}},
                    MalformedCase{"TwoLevelsCountedOneGiven", CountThenLevel(2)}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(StateRecord, EveryTruncationFailsAndChangesNothing) {
    qztest::ScopedCodeFiles files(kFiles);
    CVCPointer source;
    BuildTwoLevels(source);
    Bytes record = Record(source);
    CBaseAppVCPU sourceCpu;
    sourceCpu.GetPointer().SetCode(LoadVirtualCode("bin\\story01.bin"));
    sourceCpu.Push(3);
    Bytes coreRecord = Record(sourceCpu);

    CVCPointer pointer;
    pointer.SetCode(LoadVirtualCode("bin\\Scene.bin"));
    pointer.Jump(12);
    Bytes before = Record(pointer);
    CBaseAppVCPU cpu;
    cpu.Push(1);
    Bytes cpuBefore = Record(cpu);
    // The loop stops one byte short of the full record, since that one would read without an
    // error.
    for (size_t length = 0; length < record.size(); ++length) {
        QZLib::binary_istream in(record.data(), uint32_t(length));
        EXPECT_THROW(pointer.Read(in, 0), QZLib::read_error) << length;
        EXPECT_EQ(Record(pointer), before) << length;
    }
    // The core record is 37 bytes of pointer and 1028 of wait and stack. From length 37 on the
    // pointer part is complete and the error comes later, yet the machine's pointer must still be
    // unchanged.
    for (size_t length = 0; length < coreRecord.size(); ++length) {
        QZLib::binary_istream in(coreRecord.data(), uint32_t(length));
        EXPECT_THROW(cpu.Read(in, 0), QZLib::read_error) << length;
        ASSERT_EQ(Record(cpu), cpuBefore) << length;
    }
}

TEST(StateRecord, ALevelCountOf0ReadsOneLevelAndNoMore) {
    qztest::ScopedCodeFiles files(kFiles);
    Bytes record = CountThenLevel(0);
    size_t oneLevel = record.size();
    // A second level's bytes after it stay unread.
    Bytes second = CountThenLevel(1);
    // The second record's own level count, its first 4 bytes, is left out, so what gets appended
    // is a plain level.
    record.insert(record.end(), second.begin() + 4, second.end());
    CVCPointer pointer;
    pointer.CallCode(Code(Words({1})));
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    pointer.Read(in, 0);
    EXPECT_EQ(pointer.GetLevelCount(), 1u);
    EXPECT_EQ(in.GetPosition(), oneLevel);
    EXPECT_EQ(pointer.GetCode()->GetName(), "bin\\Scene.bin");
    EXPECT_EQ(pointer.GetOffset(), 4u);
}

TEST(StateRecord, ALoadedRecordNeverLoadsFilesForAMalformedOne) {
    qztest::ScopedCodeFiles files(kFiles);
    Bytes record = CallStackCount(0xFFFFFFFF);
    CVCPointer pointer;
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    EXPECT_THROW(pointer.Read(in, 0), QZLib::read_error);
    // The name stands before the bad count in the record, so an empty request list shows that no
    // file is loaded while the record is still being parsed.
    EXPECT_TRUE(files.Requests().empty());
}

} // namespace
