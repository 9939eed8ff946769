/*
 * Runs short programs on the virtual CPU and checks what they leave behind: the value returned by
 * a run, the value stack, game parameters, fault counts and log lines. A program is given as raw
 * 32-bit words or as assembler source; the fixture installs it as code, jumps to offset 0, and the
 * test then calls Run one or more times. The value stack and the fault counts outlive a load, so a
 * later check in the same test builds on earlier ones.
 */
#include "game/vm/BaseAppVCPU.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

using qztest::Assemble;
using qztest::Bytes;
using qztest::Code;
using qztest::Words;

// Game parameters in a plain map.
class Parameters : public IGameParameterPort {
public:
    // Reading an index that was not set adds it to the map with the value 0, so a comparison of
    // the whole map also sees the reads.
    int32_t Get(uint32_t index) override { return values[index]; }
    void Set(uint32_t index, int32_t value) override { values[index] = value; }
    std::map<uint32_t, int32_t> values;
};

class Machine : public testing::Test {
protected:
    // SetCode comes before Jump, which places the CPU at the start of the new code and clears a
    // pending wait. The value stack is left as it was.
    void Load(const Bytes& bytes, const std::string& name = "test.bin") {
        m_cpu.SetCode(Code(bytes, name));
        m_cpu.Jump(0);
    }
    // The copy runs from the bottom of the stack to the top, so the last element is the top.
    std::vector<int> Stack() const {
        const CBaseAppVCPU::Stack& stack = m_cpu.GetStack();
        return std::vector<int>(stack.GetValues(), stack.GetValues() + stack.GetDepth());
    }

    CBaseAppVCPU m_cpu;
    Parameters m_parameters;
};

// The words 14, 0, n push n. With 5 pushed before 3, word 17 gives 3 - 5 = -2. The second program
// leaves its 1 above that -2, because loading does not empty the stack.
TEST_F(Machine, TheTopOfTheStackIsTheLeftOperand) {
    Load(Words({14, 0, 5, 14, 0, 3, 17}));
    m_cpu.Run();
    EXPECT_EQ(Stack(), std::vector<int>{-2});
    Load(Words({14, 0, 5, 14, 0, 3, 27}));
    m_cpu.Run();
    EXPECT_EQ(Stack(), (std::vector<int>{-2, 1}));
}

// Word 1 sets the result to 7 and the first 0 stops the run. The second run starts at the other 0
// and returns 0, not the old 7.
TEST_F(Machine, RunReturnsTheResultResetAtEveryRun) {
    Load(Words({1, 7, 0, 0}));
    EXPECT_EQ(m_cpu.Run(), 7);
    EXPECT_EQ(m_cpu.Run(), 0);
    Load(Words({0}));
    EXPECT_EQ(m_cpu.Run(), 0);
    // Code that has run out stops at once on every run.
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), 4u);
}

// The wait of 3 is followed by a stop, so the first run ends at offset 12. The next two runs
// return 0 without moving, and the third one executes again and returns 9.
TEST_F(Machine, WaitSkipsTheNextRunsAndOwnersJumpClearsIt) {
    Load(Words({2, 3, 0, 1, 9, 0}));
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.GetWait(), 3u);
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.GetPointer().GetOffset(), 12u);
    EXPECT_EQ(m_cpu.Run(), 9);
    Load(Words({2, 5, 0}));
    m_cpu.Run();
    m_cpu.Jump(0);
    EXPECT_EQ(m_cpu.GetWait(), 0u);
}

// Only the owner's Jump call clears the wait; a jmp inside the program leaves the 4 in place.
TEST_F(Machine, JumpInstructionsKeepTheWait) {
    Load(Assemble(R"(
        wait 4
        jmp next
    next:
        stop
    )"));
    m_cpu.Run();
    EXPECT_EQ(m_cpu.GetWait(), 4u);
}

// Index 2 reaches c and returns 12, while 3, 7 and -1 lie outside the three entries and return 10
// through a.
TEST_F(Machine, JumpTableFallsBackToEntry0) {
    for (int index : {0, 1, 2, 3, 7, -1}) {
        Load(Assemble(R"(
            push imm:0
            pop param:0
            jtab table, 3, param:1
        table:
            .word a, b, c
        a:  yield 10
        b:  yield 11
        c:  yield 12
        )"));
        m_parameters.values[1] = index;
        m_cpu.SetGameParameterPort(&m_parameters);
        int expected = index >= 0 && index < 3 ? 10 + index : 10;
        EXPECT_EQ(m_cpu.Run(), expected) << index;
    }
}

// Index 1 selects b, which pushes 8; its ret lands on the yield just behind the ctab operands, so
// the table words are not executed.
TEST_F(Machine, CallTableReturnsAfterTheCall) {
    Load(Assemble(R"(
        ctab table, 2, imm:1
        yield 5
    table:
        .word a, b
    a:  ret
    b:  push imm:8
        ret
    )"));
    EXPECT_EQ(m_cpu.Run(), 5);
    EXPECT_EQ(Stack(), std::vector<int>{8});
}

// Word 25 works on one operand: ~6 is -7, and the 4 below it stays.
TEST_F(Machine, NotComplementsTheTop) {
    Load(Words({14, 0, 4, 14, 0, 6, 25}));
    m_cpu.Run();
    EXPECT_EQ(Stack(), (std::vector<int>{4, -7}));
}

// Just the one unknown word is passed over, so the following 1, 3 is still read as a result of 3.
TEST_F(Machine, AWordWithoutAHandlerIsSkipped) {
    Load(Words({200, 1, 3, 0}));
    EXPECT_EQ(m_cpu.Run(), 3);
}

// Only the param operand stores its value. The pops to imm and code still take theirs off the
// stack and drop them, which is why the stack ends empty and the map holds a single entry.
TEST_F(Machine, PopToTypedOperands) {
    m_cpu.SetGameParameterPort(&m_parameters);
    Load(Assemble(R"(
        push imm:42
        pop param:5
        push imm:43
        pop imm:5
        push imm:44
        pop code:0
        stop
    )"));
    m_cpu.Run();
    EXPECT_EQ(m_parameters.values, (std::map<uint32_t, int32_t>{{5, 42}}));
    EXPECT_TRUE(Stack().empty());
}

// The code offset 0x7FFFFFF0 lies far outside this small program and reads as 0 instead of
// failing.
TEST_F(Machine, TypedReads) {
    m_cpu.SetGameParameterPort(&m_parameters);
    m_parameters.values[3] = -9;
    Load(Assemble(R"(
        push imm:-5
        push code:word+2
        push code:0x7FFFFFF0
        push param:3
        push cfg:1
        stop
    word:
        .word 1234
    )"));
    m_cpu.Run();
    // No config port: kind 3 reads 0.
    EXPECT_EQ(Stack(), (std::vector<int>{-5, 1234, 0, -9, 0}));
}

// Kind 7 pushes 0 and its value word is not consumed. That word, 1, then runs as an instruction
// with 6 as its operand, which gives the result 6.
TEST_F(Machine, AnUnknownTypedKindLeavesItsValueWordAsTheNextInstruction) {
    Load(Words({14, 7, 1, 6, 0}));
    EXPECT_EQ(m_cpu.Run(), 6);
    EXPECT_EQ(Stack(), std::vector<int>{0});
}

// jmps and calls take their target from the value stack. Each wrong turn has its own yield of 1, 3
// or 4, so a failure tells which branch went astray; the right path returns from sub to the yield
// 2.
TEST_F(Machine, ComputedFlow) {
    Load(Assemble(R"(
        push imm:there
        jmps
        yield 1
    there:
        push imm:sub
        calls
        yield 2
    sub:
        push imm:1
        jnz taken
        yield 3
    taken:
        push imm:0
        jz back
        yield 4
    back:
        ret
    )"));
    EXPECT_EQ(m_cpu.Run(), 2);
}

// Index 2 is one past the last entry and falls back to 11. Even a count of 0 reads entry 0, so the
// table needs at least one word.
TEST_F(Machine, LoadTableReadsTheWordOrEntry0) {
    Load(Assemble(R"(
        ldtab table, 2, imm:1
        ldtab table, 2, imm:2
        ldtab table, 0, imm:0
        stop
    table:
        .word 11, 22
    )"));
    m_cpu.Run();
    EXPECT_EQ(Stack(), (std::vector<int>{22, 11, 11}));
}

// The right operand is pushed first, since the top is the left one. For lt this means 1 < -1,
// which is 0 when signed but would be 1 when unsigned; ge likewise compares -7 >= 1. INT_MAX + 1
// wraps to INT_MIN, and INT_MIN negated stays INT_MIN.
TEST_F(Machine, ArithmeticWrapsAndComparesSigned) {
    Load(Assemble(R"(
        push imm:1
        push imm:0x7FFFFFFF
        add
        push imm:2
        push imm:0x80000000
        mul
        push imm:0x80000000
        neg
        push imm:-1
        push imm:1
        lt
        push imm:7
        push imm:7
        le
        push imm:7
        push imm:7
        gt
        push imm:1
        push imm:-7
        ge
        push imm:0
        lnot
        push imm:0x0F
        push imm:0x3C
        and
        push imm:0x0F
        push imm:0x30
        or
        push imm:0x0F
        push imm:0x3C
        xor
        stop
    )"));
    m_cpu.Run();
    EXPECT_EQ(Stack(), (std::vector<int>{INT_MIN, 0, INT_MIN, 0, 1, 0, 0, 1, 0x0C, 0x3F, 0x33}));
}

// The quotient is cut toward zero and the remainder takes the sign of a: -7 by 2 is -3 with -1
// left. A zero divisor gives 0 for both.
struct DivisionCase {
    int32_t a; // the top of the stack
    int32_t b;
    int32_t quotient;
    int32_t remainder;
};

class Division : public testing::TestWithParam<DivisionCase> {};

// Pushes b before a so that a is the top, divides with word 19, then pushes both again for the
// remainder with word 20. The quotient therefore lies below the remainder.
TEST_P(Division, NeverTraps) {
    const DivisionCase& c = GetParam();
    CBaseAppVCPU cpu;
    cpu.SetCode(Code(Words({14, 0, uint32_t(c.b), 14, 0, uint32_t(c.a), 19, 14, 0, uint32_t(c.b),
                            14, 0, uint32_t(c.a), 20, 0})));
    cpu.Jump(0);
    cpu.Run();
    ASSERT_EQ(cpu.GetStack().GetDepth(), 2u);
    EXPECT_EQ(cpu.GetStack().GetValues()[0], c.quotient);
    EXPECT_EQ(cpu.GetStack().GetValues()[1], c.remainder);
}

INSTANTIATE_TEST_SUITE_P(
    Machine, Division,
    testing::Values(DivisionCase{7, 2, 3, 1}, DivisionCase{-7, 2, -3, -1},
                    DivisionCase{7, -2, -3, 1}, DivisionCase{5, 0, 0, 0}, DivisionCase{0, 0, 0, 0},
                    DivisionCase{INT_MIN, 0, 0, 0}, DivisionCase{INT_MIN, -1, INT_MIN, 0},
                    DivisionCase{INT_MAX, -1, -INT_MAX, 0}, DivisionCase{INT_MIN, 1, INT_MIN, 0}),
    [](const testing::TestParamInfo<DivisionCase>& info) {
        // Test names cannot hold a minus sign, so m stands for it. The value is widened before it
        // is negated because -INT_MIN does not fit in 32 bits: INT_MIN by -1 becomes
        // m2147483648_by_m1.
        auto name = [](int32_t v) {
            return v < 0 ? "m" + std::to_string(-int64_t(v)) : std::to_string(v);
        };
        return name(info.param.a) + "_by_" + name(info.param.b);
    });

TEST_F(Machine, FullAndEmptyStacksNeverLeaveTheirValues) {
    qztest::ScopedGameFolder log;
    m_cpu.SetGameParameterPort(&m_parameters);
    std::string source;
    for (int i = 0; i < 300; ++i) {
        source += "push imm:" + std::to_string(i) + "\n";
    }
    Load(Assemble(source + "stop\n"));
    m_cpu.Run();
    // 256 values kept; the pushes after them were dropped.
    ASSERT_EQ(m_cpu.GetStack().GetDepth(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(m_cpu.GetStack().GetValues()[i], i);
    }
    // 300 pushes less the 256 that fit.
    EXPECT_EQ(m_cpu.GetFaultLog().GetCount(VmFault::Stack), 44u);

    Load(Assemble(R"(
        clrstk
        pop param:1
        add
        div
        stop
    )"));
    m_parameters.values[1] = 5;
    m_cpu.Run();
    EXPECT_EQ(m_parameters.values[1], 0);
    EXPECT_EQ(Stack(), std::vector<int>{0});
    // The pop finds nothing and stores 0, one fault. The add misses both operands, two more, and
    // pushes 0. The div takes that 0 and misses its second operand, the fourth, and leaves 0.
    EXPECT_EQ(m_cpu.GetFaultLog().GetCount(VmFault::Stack), 44u + 4);
    EXPECT_EQ(log.Count("VM(core): push on a full value stack in [test.bin]"), 1);
    EXPECT_EQ(log.Count("pop from an empty value stack"), 0);
    // Of the 48 stack faults counted, the first alone was written to the log.
    EXPECT_EQ(log.Count("VM(core)"), 1);
}

// The words sit on both sides of 512 and include values that would be negative as signed numbers.
// Each one takes up a single word, so the result 3 behind it is reached.
TEST_F(Machine, InstructionWordsOutsideTheTableDoNothing) {
    for (uint32_t word : {512u, 0xFFFFFFFFu, 200u, 0x80000000u, 511u}) {
        Load(Words({word, 1, 3, 0}));
        EXPECT_EQ(m_cpu.Run(), 3) << word;
    }
}

// The two rets are counted as faults, the popframe is not. The logged offset 4 is the position
// after the first ret, which sits at 0.
TEST_F(Machine, ReturnWithoutACallGoesOn) {
    qztest::ScopedGameFolder log;
    Load(Assemble(R"(
        ret
        popframe
        ret
        yield 4
    )"));
    EXPECT_EQ(m_cpu.Run(), 4);
    EXPECT_EQ(m_cpu.GetFaultLog().GetCount(VmFault::Return), 2u);
    EXPECT_EQ(log.Count("VM(core): return without a call in [test.bin] at 0x00000004"), 1);
}

// The loop is one instruction long, so each run executes exactly 1000 of them and returns 0. The
// fault is counted on both runs but logged once.
TEST_F(Machine, ALoopWithoutAStopEndsAtTheBudgetAndContinues) {
    qztest::ScopedGameFolder log;
    Load(Assemble("loop: jmp loop\n"));
    m_cpu.SetInstructionBudget(1000);
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.Run(), 0);
    EXPECT_EQ(m_cpu.GetInstructionsExecuted(), 2000u);
    EXPECT_EQ(m_cpu.GetFaultLog().GetCount(VmFault::Budget), 2u);
    EXPECT_EQ(log.Count("a run used up its 1000 instructions in [test.bin] at 0x00000000"), 1);
}

// A run cut by the budget returns 0 even though result 77 was executed, otherwise the loop below
// would end at once with 77.
TEST_F(Machine, ARunCutByTheBudgetResumesWhereItStopped) {
    m_cpu.SetGameParameterPort(&m_parameters);
    Load(Assemble(R"(
        result 77
    more:
        push imm:1
        push param:0
        add
        pop param:0
        push imm:1000
        push param:0
        lt
        jnz more
        yield 5
    )"));
    m_cpu.SetInstructionBudget(97);
    int runs = 0;
    int32_t result = 0;
    while (result == 0 && runs < 1000) {
        result = m_cpu.Run();
        ++runs;
    }
    EXPECT_EQ(result, 5);
    EXPECT_EQ(m_parameters.values[0], 1000);
    EXPECT_GT(runs, 80);
    // One result, eight instructions for each of the 1000 rounds, and two for the yield, which
    // sets a result and stops. At 97 a run, these 8003 take 83 runs.
    EXPECT_EQ(m_cpu.GetInstructionsExecuted(), 1u + 1000 * 8 + 2);
}

TEST_F(Machine, EndFileInTheOutermostFileChangesNothing) {
    Load(Assemble("endfile\nyield 3\n"));
    EXPECT_EQ(m_cpu.Run(), 3);
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 1u);
}

// The first run ends inside the child, two files deep. The value stack is shared by the files, so
// the child's 1 lies below the caller's 2; the missing 99 shows that nothing after endfile was
// executed.
TEST_F(Machine, CallFileRunsTheNewFileAndItsEndResumesTheCaller) {
    qztest::ScopedCodeFiles files(qztest::AssembleFiles(R"(
        .file "bin\\main.bin"
            call sub
            yield 9
        sub:
            callfile "bin\\child.bin"
            push imm:2
            ret
        .file "bin\\child.bin"
            push imm:1
            call inner
            yield 4
            ret
            endfile
            push imm:99
        inner:
            ret
    )"));
    m_cpu.SetCode(LoadVirtualCode("bin\\main.bin"));
    m_cpu.Jump(0);
    EXPECT_EQ(m_cpu.Run(), 4);
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 2u);
    EXPECT_EQ(m_cpu.GetPointer().GetCode()->GetName(), "bin\\child.bin");
    // The child's return finds its own empty call stack, then endfile ends it; the caller's
    // call stack still holds the return from sub.
    EXPECT_EQ(m_cpu.Run(), 9);
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 1u);
    EXPECT_EQ(Stack(), (std::vector<int>{1, 2}));
}

TEST_F(Machine, CallFileOnAMissingFileGoesOn) {
    qztest::ScopedCodeFiles files;
    Load(Assemble(R"(
        callfile "bin\\missing.bin"
        callfile 0x7FFFFFF0
        yield 6
    )"));
    EXPECT_EQ(m_cpu.Run(), 6);
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 1u);
    // A string operand outside the file reads as the empty string.
    EXPECT_EQ(files.Requests(), (std::vector<std::string>{"bin\\missing.bin", ""}));
}

// The test's own load and 63 nested calls make 64 requests. The next call is refused before the
// loader is asked, and the innermost file goes on to its yield.
TEST_F(Machine, ASelfCallingFileStopsAt64Levels) {
    qztest::ScopedGameFolder log;
    qztest::ScopedCodeFiles files(qztest::AssembleFiles(R"(
        .file "bin\\self.bin"
            callfile "bin\\self.bin"
            yield 7
    )"));
    m_cpu.SetCode(LoadVirtualCode("bin\\self.bin"));
    m_cpu.Jump(0);
    EXPECT_EQ(m_cpu.Run(), 7);
    EXPECT_EQ(m_cpu.GetPointer().GetLevelCount(), 64u);
    EXPECT_EQ(files.Requests().size(), 64u);
    EXPECT_EQ(log.Count("[bin\\self.bin] called from [bin\\self.bin] past 64 nested files"), 1);
}

// A line carries the offset of the instruction word itself: result sits at 4 and takes an operand,
// so stop is at 0x0C. A skipped word is traced as well, and a null trace ends the output.
TEST_F(Machine, TraceNamesEachInstructionFromTheTable) {
    std::vector<std::string> lines;
    m_cpu.SetTrace([&lines](const std::string& line) { lines.push_back(line); });
    Load(Words({200, 1, 3, 0}), "bin\\t.bin");
    m_cpu.Run();
    EXPECT_EQ(lines, (std::vector<std::string>{"core [bin\\t.bin] 0x00000000 (no instruction 200)",
                                               "core [bin\\t.bin] 0x00000004 result",
                                               "core [bin\\t.bin] 0x0000000C stop"}));
    m_cpu.SetTrace(nullptr);
    Load(Words({0}));
    m_cpu.Run();
    EXPECT_EQ(lines.size(), 3u);
}

// A machine that forgets a row of the table.
class IncompleteMachine : public CBaseAppVCPU {
public:
    // The check comes last because it looks at what has been registered up to then; here a single
    // op is added to the base's own.
    IncompleteMachine() : CBaseAppVCPU(VmMachine::Scene) {
        RegisterOp(44, &IncompleteMachine::Nothing);
        CheckOpTable();
    }
    void Nothing() {}
};

class OverreachingMachine : public CBaseAppVCPU {
public:
    // No check is called here: the core machine has no row 44, so RegisterOp itself must throw.
    OverreachingMachine() { RegisterOp(44, &OverreachingMachine::Nothing); }
    void Nothing() {}
};

TEST(OpTableCheck, AMachineMustHandleEveryRowAndNoMore) {
    EXPECT_NO_THROW(CBaseAppVCPU());
    EXPECT_THROW(IncompleteMachine(), std::logic_error);
    EXPECT_THROW(OverreachingMachine(), std::logic_error);
}

} // namespace
