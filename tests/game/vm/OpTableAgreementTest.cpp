// The opcode table and the machines agree: every row of a machine, assembled with operands of
// the row's kinds that all lead to the next statement, runs through to that statement. A
// handler that reads more or fewer operands than its row says lands elsewhere.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/VCPUSceneManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/vm/BaseAppVCPU.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct MachineUnderTest {
    const char* name;
    VmMachine machine;
    // The machine, keeping its owner alive.
    std::function<std::shared_ptr<CBaseAppVCPU>()> make;
};

// The novel machine lives in a novel system without members or ports.
std::shared_ptr<CBaseAppVCPU> MakeNovelMachine() {
    INovelMemberFactory none;
    auto system = std::make_shared<CNovelSystem>(none);
    // The shared_ptr shares ownership of the system but points at the machine inside it, so the
    // system lives for as long as a test holds the machine.
    return std::shared_ptr<CBaseAppVCPU>(system, &system->GetVCPU());
}

const std::vector<MachineUnderTest>& Machines() {
    // Rows keeps pointers to these elements and gtest holds them until the tests run, so the list
    // has to be static and must not change once it is built.
    static const std::vector<MachineUnderTest> machines = {
        {"Core", VmMachine::Core, [] { return std::make_shared<CBaseAppVCPU>(); }},
        {"Scene", VmMachine::Scene, [] { return std::make_shared<CVCPUSceneManager>(); }},
        {"Novel", VmMachine::Novel, MakeNovelMachine},
    };
    return machines;
}

struct Row {
    const MachineUnderTest* machine;
    const OpRow* row;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const MachineUnderTest& machine : Machines()) {
        for (const OpRow& row : kOpTable) {
            // Instruction 0 stops before the next statement.
            if (MachineHas(machine.machine, row) && row.number != 0) {
                rows.push_back({&machine, &row});
            }
        }
    }
    return rows;
}

// Builds one line of assembly from the row's operand letters: "JI" becomes "table, 1" and "IC"
// becomes "0, next". Instructions 33 and 34 get the address of next pushed first, so a destination
// taken from the stack also leads there.
std::string Statement(const OpRow& row) {
    std::string line;
    if (row.number == 33 || row.number == 34) {
        line += "    push imm:next\n";
    }
    line += "    " + std::string(row.mnemonic);
    const std::string_view kinds = row.operands;
    for (size_t i = 0; i < kinds.size(); ++i) {
        line += i == 0 ? " " : ", ";
        // A number right after a table operand is the table's length. The table in the test source
        // has one entry, so the length is 1, while other numbers are 0.
        bool tableLength = i > 0 && (kinds[i - 1] == 'J' || kinds[i - 1] == 'W');
        switch (kinds[i]) {
        case 'I':
            line += tableLength ? "1" : "0";
            break;
        case 'F':
            line += "0.0";
            break;
        case 'S':
            line += "\"x\"";
            break;
        case 'T':
            line += "imm:0";
            break;
        case 'C':
            line += "next";
            break;
        case 'J':
        case 'W':
            line += "table";
            break;
        case 'R':
            line += "record";
            break;
        }
    }
    return line + "\n";
}

class OpTableAgreement : public testing::TestWithParam<Row> {
protected:
    // The novel instructions reach the config data and the log.
    void TearDown() override {
        // Both are singletons, so what one instruction leaves in them would otherwise still be
        // there for the next test.
        CQZSingleton<CConfigDataManager>::Release();
        CQZSingleton<CMessageLogManager>::Release();
    }
};

TEST_P(OpTableAgreement, TheHandlerReadsExactlyItsRowsOperands) {
    const Row& row = GetParam();
    qztest::ScopedCodeFiles noFiles;
    // The statement is followed directly by next, and the one table entry also holds the address
    // of next. Falling through, jumping and jumping through the table therefore end at the same
    // place.
    std::string source = Statement(*row.row) + R"(
next:
    result 0x5EED
    stop
table:
    .word next
record:
    .word SCENE_NOVEL, "x"
)";
    std::shared_ptr<CBaseAppVCPU> cpu = row.machine->make();
    cpu->SetCode(qztest::Code(qztest::Assemble(source, row.machine->machine)));
    cpu->Jump(0);
    // The marker is set by the statement at next, so getting it back shows that the run arrived
    // there.
    EXPECT_EQ(cpu->Run(), 0x5EED) << source;
}

INSTANTIATE_TEST_SUITE_P(Machines, OpTableAgreement, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.machine->name) + "_" +
                                    std::string(info.param.row->mnemonic);
                         });

// Numbers below kCoreOpCount must give the very same row on all three machines, which is why
// pointers are compared. From 44 on, a number has a meaning only together with its machine:
// nothing on Core, scene on Scene and bgm_load on Novel.
TEST(OpTable, EveryCoreNumberHasOneRowAndTheMachinesTheirOwn) {
    for (uint32_t number = 0; number < kCoreOpCount; ++number) {
        const OpRow* row = FindOp(VmMachine::Core, number);
        ASSERT_NE(row, nullptr) << number;
        EXPECT_EQ(FindOp(VmMachine::Novel, number), row);
        EXPECT_EQ(FindOp(VmMachine::Scene, number), row);
    }
    EXPECT_EQ(FindOp(VmMachine::Core, 44), nullptr);
    EXPECT_EQ(FindOp(VmMachine::Scene, 44)->mnemonic, "scene");
    EXPECT_EQ(FindOp(VmMachine::Scene, 46), nullptr);
    EXPECT_EQ(FindOp(VmMachine::Novel, 44)->mnemonic, "bgm_load");
    EXPECT_EQ(FindOp(VmMachine::Novel, 131)->mnemonic, "movie");
    EXPECT_EQ(FindOp(VmMachine::Novel, 132), nullptr);
    EXPECT_EQ(FindOpByMnemonic("ch_add")->operands, "FFFICFFFFIIII");
}

} // namespace
