/*
 * Runs small assembled programs on the scene manager's virtual machine and checks its two
 * addresses, the scene record call, restart, string lookup and saving. The fixture loads one
 * program and leaves the machine at offset 0; Run then stops at the first yield with both
 * addresses, two values and a wait in place. The save tests compare whole byte records, first
 * directly through streams and then through the save container, where the machine is found by its
 * key.
 */
#include "game/scene/VCPUSceneManager.h"
#include "tests/game/vm/VmTestSupport.h"

#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::Bytes;
using qztest::Words;

// Equal bytes mean equal saved state, but the scene record address is not among them and has to be
// checked on its own.
Bytes Record(CVCPUSceneManager& cpu) {
    QZLib::binary_ostream<256> out;
    cpu.Write(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Sets both addresses, leaves 5 and -3 on the value stack and a wait of 4, and stops at
// title, 60.
constexpr char kSource[] = R"(
    scene rec
    restart title
    push imm:5
    push imm:-3
    wait 4
    yield 0
title:
    yield 9
rec:
    .word SCENE_MOVIE, name
name:
    .string "x"
)";
constexpr uint32_t kTitle = 60;
// The yield at title takes three words, so 60 + 12 = 72.
constexpr uint32_t kRec = 72;

class SceneMachine : public testing::Test {
protected:
    void SetUp() override {
        m_files.Add("bin\\Scene.bin", qztest::Assemble(kSource, VmMachine::Scene));
        m_cpu.SetCode(LoadVirtualCode("bin\\Scene.bin"));
        m_cpu.Jump(0);
    }

    // Declared before the machine, so it is destroyed after it.
    qztest::ScopedCodeFiles m_files;
    CVCPUSceneManager m_cpu;
};

TEST_F(SceneMachine, Instructions44And45SetTheTwoAddresses) {
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.GetSceneRecordAddress(), kRec);
    EXPECT_EQ(m_cpu.GetRestartAddress(), kTitle);
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), kTitle);
}

TEST(SceneMachineOps, NumbersFrom46UpDoNothing) {
    qztest::ScopedCodeFiles noFiles;
    CVCPUSceneManager cpu;
    // The first four words are whole instructions. If one took an operand, the yield of 3 in the
    // last three words would be read from the wrong place.
    cpu.SetCode(qztest::Code(Words({46, 61, 131, 511, 1, 3, 0})));
    cpu.Jump(0);
    EXPECT_EQ(cpu.Run(), 3);
}

TEST_F(SceneMachine, RecordCallsTheRecordAndReturns) {
    m_cpu.Run();
    m_cpu.CallSceneRecord();
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), kRec);
    // Each read moves the pointer four bytes: the kind at 72, then at 76 the address of the name,
    // which is 80.
    EXPECT_EQ(m_cpu.GetPointer().ReadInt(), 1);
    EXPECT_EQ(m_cpu.TerminatedStringAt(uint32_t(m_cpu.GetPointer().ReadInt())), "x");
    m_cpu.ReturnFromSceneRecord();
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), kTitle);
    EXPECT_TRUE(m_cpu.GetPointer().GetCallStack().empty());
}

TEST_F(SceneMachine, RestartJumpsAndClearsTheWaitOnly) {
    m_cpu.Run();
    // Call pushes the return offset 60 on the outer level and moves to 8; CallCode then opens a
    // second level in other code.
    m_cpu.GetPointer().Call(8);
    m_cpu.GetPointer().CallCode(qztest::Code(Words({1, 2, 0}), "bin\\inner.bin"));
    ASSERT_EQ(m_cpu.GetWait(), 4u);
    m_cpu.Restart();
    EXPECT_EQ(m_cpu.GetWait(), 0u);
    // The innermost level jumps; the levels, the outer call stack and the values stay.
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 2u);
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), kTitle);
    EXPECT_EQ(m_cpu.GetPointer().GetCallStack().size(), 0u);
    m_cpu.GetPointer().EndNested();
    // This 60 is the return offset pushed by Call(8), not a result of the restart, which has the
    // same target.
    EXPECT_EQ(m_cpu.GetPointer().GetCallStack(), (std::vector<uint32_t>{kTitle}));
    EXPECT_EQ(m_cpu.GetStack().GetDepth(), 2u);
}

TEST_F(SceneMachine, TheOneLevelRecordIs1067Bytes) {
    m_cpu.Run();
    // The sizes add up as 4 for the first word, 14 for the name with its NUL, 17 for the pointer
    // state, 4 for the wait, 256 * 4 = 1024 for the values and 4 for the restart address: 1067.
    Bytes expected = Words({1});
    const std::string name = "bin\\Scene.bin";
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(0);
    // Offset, no return offsets, pending target, reserved, then the pending flag.
    Append(expected, Words({kTitle, 0, 0, 0}));
    expected.push_back(0);
    // Wait counter, the whole value stack, the restart address.
    Append(expected, Words({4, 5, uint32_t(-3)}));
    Append(expected, Bytes(254 * 4, 0));
    Append(expected, Words({kTitle}));
    ASSERT_EQ(expected.size(), 1067u);
    EXPECT_EQ(Record(m_cpu), expected);
}

TEST_F(SceneMachine, ARecordReadsBackAllButTheSceneRecordAddress) {
    m_cpu.Run();
    // Leaves 60 as a return offset, so the record also covers a call stack that is not empty.
    m_cpu.GetPointer().Call(kRec);
    m_cpu.GetPointer().Jump(kTitle);
    const Bytes record = Record(m_cpu);

    CVCPUSceneManager other;
    // Code, addresses and value all differ from the fixture's, so a field that Read skipped would
    // show.
    other.SetCode(qztest::Code(qztest::Assemble(R"(
    scene 16
    restart 20
    push imm:99
    yield 0
)",
                                                VmMachine::Scene),
                               "bin\\other.bin"));
    other.Jump(0);
    other.Run();
    ASSERT_EQ(other.GetSceneRecordAddress(), 16u);

    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    other.Read(in, 0);
    EXPECT_EQ(in.GetRemaining(), 0u);
    // The record holds the code's name, not its bytes, so the code has to be found by name among
    // the fixture's files.
    EXPECT_EQ(other.GetPointer().GetCode()->GetName(), "bin\\Scene.bin");
    EXPECT_EQ(other.GetPointer().GetOffset(), kTitle);
    EXPECT_EQ(other.GetPointer().GetCallStack(), (std::vector<uint32_t>{kTitle}));
    EXPECT_EQ(other.GetWait(), 4u);
    EXPECT_EQ(other.GetStack().GetValues()[0], 5);
    EXPECT_EQ(other.GetStack().GetValues()[1], -3);
    EXPECT_EQ(other.GetRestartAddress(), kTitle);
    EXPECT_EQ(other.GetSceneRecordAddress(), 16u);
    EXPECT_EQ(Record(other), record);
}

TEST_F(SceneMachine, ARecordWithoutItsRestartAddressChangesNothing) {
    m_cpu.Run();
    Bytes record = Record(m_cpu);
    // Cuts into the restart address, the last four bytes, so the failure comes after the other
    // fields.
    record.resize(record.size() - 1);

    CVCPUSceneManager other;
    other.SetCode(qztest::Code(Words({45, 8, 0}), "bin\\other.bin"));
    other.Jump(0);
    other.Run();
    const Bytes before = Record(other);
    QZLib::binary_istream in(record.data(), uint32_t(record.size()));
    EXPECT_THROW(other.Read(in, 0), QZLib::read_error);
    // Read has to take in the whole record before it changes the machine; assigning field by field
    // would leave new code and values behind.
    EXPECT_EQ(Record(other), before);
    EXPECT_EQ(other.GetRestartAddress(), 8u);
}

TEST(SceneMachineStrings, TerminatedStringsInsideTheCodeOnly) {
    CVCPUSceneManager cpu;
    EXPECT_EQ(cpu.TerminatedStringAt(0), "");
    // "ab\0" at 0, "cdef" without NUL at 4 to the end.
    const Bytes bytes = {'a', 'b', 0, 0, 'c', 'd', 'e', 'f'};
    cpu.SetCode(qztest::Code(bytes));
    EXPECT_EQ(cpu.TerminatedStringAt(0), "ab");
    EXPECT_EQ(cpu.TerminatedStringAt(2), "ab");
    // Without a NUL before the end of the code the result is empty, not the four letters.
    EXPECT_EQ(cpu.TerminatedStringAt(4), "");
    // 8 is the size of the code, one past its last offset.
    EXPECT_EQ(cpu.TerminatedStringAt(8), "");
    EXPECT_EQ(cpu.TerminatedStringAt(0xFFFFFFFF), "");
}

} // namespace

namespace {

const CSaveDataKey kSceneKey("SceneManager", 0);

ISavedObject<_tagSaveData>* Registered(const CSaveDataKey& key) {
    return CSavedObjectRegistry<_tagSaveData>::Get().Find(key);
}

TEST(SceneMachineSaved, IsSavedAsSceneManagerWhileItLives) {
    {
        CVCPUSceneManager cpu;
        EXPECT_EQ(Registered(kSceneKey), &cpu);
        EXPECT_EQ(cpu.GetKey(), kSceneKey);
    }
    // The destructor removes the machine from the registry, so no stale pointer stays under its
    // key.
    EXPECT_EQ(Registered(kSceneKey), nullptr);
}

TEST(SceneMachineSaved, ItsRecordGoesThroughTheContainer) {
    // Kept for the whole test, because the code is needed by name again when the record is loaded.
    qztest::ScopedCodeFiles files(
        {{"bin\\Scene.bin", qztest::Assemble(kSource, VmMachine::Scene)}});
    SaveDataLoader3::SaveData data;
    Bytes record;
    {
        CVCPUSceneManager cpu;
        cpu.SetCode(LoadVirtualCode("bin\\Scene.bin"));
        cpu.Jump(0);
        cpu.Run();
        SaveObjectNode(cpu, data);
        record = Record(cpu);
    }
    std::unique_ptr<SaveDataLoader3::SaveData> read = qztest::ReadBack(data);
    SaveDataLoader3::save_istream payload;
    read->GetReader(kSceneKey, payload);
    EXPECT_EQ(payload.GetSize(), 1067u);

    // Gets no SetCode: its code comes from the name in the payload.
    CVCPUSceneManager other;
    LoadObjectNode(other, *read);
    EXPECT_EQ(Record(other), record);
    EXPECT_EQ(other.GetRestartAddress(), kTitle);
}

} // namespace
