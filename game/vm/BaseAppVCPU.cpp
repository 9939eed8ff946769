/*
 * Interprets the core instructions of the script machines. Run fetches a word, Dispatch finds the
 * handler registered for that number, and the handler takes its operands from the code through
 * m_pointer and its values from m_stack, until one sets m_stop or the budget runs out. Handlers
 * read their operands even when the port they serve is null, because an operand left unread would
 * be fetched next as an instruction. State is saved with Write and restored by ReadCore followed
 * by AdoptCore.
 */
#include "game/vm/BaseAppVCPU.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Arithmetic is done unsigned because signed overflow is undefined. 0x7FFFFFFF + 1 becomes
// 0x80000000 and comes back here as INT_MIN.
int32_t Wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

void WriteU32(QZLib::binary_ostream<256>& out, uint32_t value) {
    out.Write(&value, sizeof(value));
}

} // namespace

CBaseAppVCPU::CBaseAppVCPU(VmMachine machine)
    : m_machine(machine), m_faults(MachineName(machine).data()) {
    m_pointer.SetFaultLog(&m_faults);
    // The position in this array is the instruction number: OpStop is 0, OpPush 14, OpJumpIfExists
    // 43. Moving or inserting an entry renumbers those behind it and breaks existing scripts.
    static constexpr Handler kCore[kCoreOpCount] = {
        &CBaseAppVCPU::OpStop,          &CBaseAppVCPU::OpResult,       &CBaseAppVCPU::OpWait,
        &CBaseAppVCPU::OpJump,          &CBaseAppVCPU::OpCall,         &CBaseAppVCPU::OpReturn,
        &CBaseAppVCPU::OpCaptionFormat, &CBaseAppVCPU::OpCaption,      &CBaseAppVCPU::OpPopFrame,
        &CBaseAppVCPU::OpJumpTable,     &CBaseAppVCPU::OpCallTable,    &CBaseAppVCPU::OpCallFile,
        &CBaseAppVCPU::OpEndFile,       &CBaseAppVCPU::OpClearStack,   &CBaseAppVCPU::OpPush,
        &CBaseAppVCPU::OpPop,           &CBaseAppVCPU::OpAdd,          &CBaseAppVCPU::OpSub,
        &CBaseAppVCPU::OpMul,           &CBaseAppVCPU::OpDiv,          &CBaseAppVCPU::OpMod,
        &CBaseAppVCPU::OpAnd,           &CBaseAppVCPU::OpOr,           &CBaseAppVCPU::OpXor,
        &CBaseAppVCPU::OpNeg,           &CBaseAppVCPU::OpNot,          &CBaseAppVCPU::OpLogicalNot,
        &CBaseAppVCPU::OpLess,          &CBaseAppVCPU::OpLessEqual,    &CBaseAppVCPU::OpGreater,
        &CBaseAppVCPU::OpGreaterEqual,  &CBaseAppVCPU::OpJumpNonZero,  &CBaseAppVCPU::OpJumpZero,
        &CBaseAppVCPU::OpJumpStack,     &CBaseAppVCPU::OpCallStack,    &CBaseAppVCPU::OpLoadTable,
        &CBaseAppVCPU::OpSEPlay,        &CBaseAppVCPU::OpSEStop,       &CBaseAppVCPU::OpSEStopAll,
        &CBaseAppVCPU::OpSELoad,        &CBaseAppVCPU::OpSEPlayBuffer, &CBaseAppVCPU::OpShellOpen,
        &CBaseAppVCPU::OpWindowed,      &CBaseAppVCPU::OpJumpIfExists,
    };
    for (uint32_t number = 0; number < kCoreOpCount; ++number) {
        RegisterOp(number, kCore[number]);
    }
    // Only the core rows can be checked here, since a derived constructor has not run yet.
    // CheckOpTable does the check for the whole machine once its own handlers are registered.
    CheckRows(VmMachine::Core);
}

int32_t CBaseAppVCPU::Run() {
    // The run in which the counter reaches 0 goes on to execute; the earlier ones return 0 without
    // fetching anything.
    if (m_wait != 0) {
        --m_wait;
        if (m_wait != 0) {
            return 0;
        }
    }
    m_result = 0;
    m_stop = 0;
    uint32_t left = m_budget;
    do {
        // Tested before the fetch, so the pointer still stands on an instruction not yet run and
        // the next Run resumes there.
        if (left == 0) [[unlikely]] {
            m_executed += m_budget;
            m_faults.Report(VmFault::Budget,
                            "a run used up its %u instructions in [%s] at 0x%08X; it goes on "
                            "next frame",
                            m_budget,
                            m_pointer.GetCode() ? m_pointer.GetCode()->GetName().c_str() : "",
                            m_pointer.GetOffset());
            // A result set before the cut is dropped; the caller sees 0, as for a waiting frame.
            m_result = 0;
            return 0;
        }
        --left;
        if (m_trace) [[unlikely]] {
            // Taken before Word moves the pointer on. The line is also traced before Dispatch,
            // because the handler may jump elsewhere.
            uint32_t offset = m_pointer.GetOffset();
            uint32_t word = Word();
            TraceInstruction(offset, word);
            Dispatch(word);
        } else {
            Dispatch(Word());
        }
    } while (m_stop == 0);
    m_executed += m_budget - left;
    return m_result;
}

// A number counts as an instruction only with both a table row and a handler. The mnemonic is
// printed by length, as a string_view need not end in a 0 byte.
void CBaseAppVCPU::TraceInstruction(uint32_t offset, uint32_t word) {
    const OpRow* row = FindOp(m_machine, word);
    const VirtualCodePtr& code = m_pointer.GetCode();
    char line[512];
    if (row != nullptr && m_ops.IsSet(word)) {
        std::snprintf(line, sizeof(line), "%s [%s] 0x%08X %.*s", MachineName(m_machine).data(),
                      code ? code->GetName().c_str() : "", offset, int(row->mnemonic.size()),
                      row->mnemonic.data());
    } else {
        std::snprintf(line, sizeof(line), "%s [%s] 0x%08X (no instruction %u)",
                      MachineName(m_machine).data(), code ? code->GetName().c_str() : "", offset,
                      word);
    }
    m_trace(line);
}

// Also clears the wait, which OpJump does not, so that the next Run starts at the address without
// idling first.
void CBaseAppVCPU::Jump(uint32_t address) {
    m_pointer.Jump(address);
    ClearWait();
}

// Refuses a handler without a table row; CheckRows refuses the reverse, a row without a handler.
// Both throw during setup, before a script can meet the gap.
void CBaseAppVCPU::RegisterOp(uint32_t number, Handler handler) {
    if (FindOp(m_machine, number) == nullptr) {
        throw std::logic_error("no row for instruction " + std::to_string(number) + " on the " +
                               std::string(MachineName(m_machine)) + " machine");
    }
    m_ops.Set(number, this, handler);
}

void CBaseAppVCPU::CheckRows(VmMachine machine) const {
    for (const OpRow& row : kOpTable) {
        if (MachineHas(machine, row) && !m_ops.IsSet(row.number)) {
            throw std::logic_error("no handler for instruction " + std::to_string(row.number) +
                                   " (" + std::string(row.mnemonic) + ") on the " +
                                   std::string(MachineName(m_machine)) + " machine");
        }
    }
}

void CBaseAppVCPU::CheckOpTable() const {
    CheckRows(m_machine);
}

// The offset is the pointer's present one, so within a handler it lies past the words already
// read.
void CBaseAppVCPU::StackFault(const char* what) {
    const VirtualCodePtr& code = m_pointer.GetCode();
    m_faults.Report(VmFault::Stack, "%s in [%s] at 0x%08X", what,
                    code ? code->GetName().c_str() : "", m_pointer.GetOffset());
}

// A typed operand is two words, a kind and a value. The words 0, 7 give 7 itself; 1, 7 the word
// stored in the code at address 7; 2, 7 game parameter 7; 3, 7 config value 7.
int32_t CBaseAppVCPU::ReadTyped() {
    switch (m_pointer.ReadInt()) {
    case 0:
        return m_pointer.ReadInt();
    case 1:
        return m_pointer.IntAt(Word(), 0, 1);
    case 2: {
        uint32_t index = Word();
        return m_pGameParameter ? m_pGameParameter->Get(index) : 0;
    }
    case 3: {
        int32_t index = m_pointer.ReadInt();
        return m_pConfigValue ? m_pConfigValue->GetConfigValue(index) : 0;
    }
    default:
        // The value word is not consumed: it is fetched next as an instruction.
        return 0;
    }
}

void CBaseAppVCPU::WriteTyped(int32_t value) {
    switch (m_pointer.ReadInt()) {
    case 0:
    case 1:
        // A literal or a word of the code is no place to write to. The value word is still read to
        // keep the pointer in step.
        m_pointer.ReadInt();
        break;
    case 2: {
        uint32_t index = Word();
        if (m_pGameParameter) {
            m_pGameParameter->Set(index, value);
        }
        break;
    }
    case 3: {
        int32_t index = m_pointer.ReadInt();
        if (m_pConfigValue) {
            m_pConfigValue->SetConfigValue(index, value);
        }
        break;
    }
    default:
        // As in ReadTyped, an unknown kind leaves its value word to be fetched as an instruction.
        break;
    }
}

void CBaseAppVCPU::Write(QZLib::binary_ostream<256>& out) {
    m_pointer.Write(out);
    WriteU32(out, m_wait);
    // The whole array is written whatever the depth, so this part has a fixed length and ReadCore
    // needs no count.
    out.Write(m_stack.GetValues(), Stack::Capacity() * sizeof(int32_t));
}

// Fills a record only. The wait and the stack change in AdoptCore, so a read that throws here
// leaves both as they were.
CBaseAppVCPU::CoreRecord CBaseAppVCPU::ReadCore(QZLib::binary_istream& in, int version) {
    CoreRecord record;
    record.chain = m_pointer.ReadChain(in, version);
    in.Read(&record.wait, sizeof(record.wait));
    in.Read(record.stack.data(), uint32_t(record.stack.size() * sizeof(int32_t)));
    return record;
}

void CBaseAppVCPU::AdoptCore(CoreRecord record) {
    m_pointer.AdoptChain(std::move(record.chain));
    m_wait = record.wait;
    // The depth is not part of the record: the stack keeps the depth it has.
    std::memcpy(m_stack.GetValues(), record.stack.data(), record.stack.size() * sizeof(int32_t));
}

void CBaseAppVCPU::Read(QZLib::binary_istream& in, int version) {
    AdoptCore(ReadCore(in, version));
}

// 0-5: flow.

void CBaseAppVCPU::OpStop() {
    m_stop = 1;
}

void CBaseAppVCPU::OpResult() {
    // Does not end the run: the value is returned once a stop follows, and a later OpResult in the
    // same run replaces it.
    m_result = m_pointer.ReadInt();
}

void CBaseAppVCPU::OpWait() {
    // Takes effect at the next Run, so the instructions up to the stop still execute. After a wait
    // of 3 and a stop, two Runs idle and the third goes on.
    m_wait = Word();
}

void CBaseAppVCPU::OpJump() {
    m_pointer.Jump(Word());
}

void CBaseAppVCPU::OpCall() {
    Call(Word());
}

void CBaseAppVCPU::OpReturn() {
    Return();
}

// 6-8: caption and frames.

void CBaseAppVCPU::OpCaptionFormat() {
    // Read in separate statements to keep the order they have in the code. "Scene", 3 and "Start"
    // give "Scene(3): Start".
    std::string_view first = StringOperand();
    int32_t number = m_pointer.ReadInt();
    std::string_view second = StringOperand();
    if (m_pApp) {
        std::string text;
        // 16 covers the four added characters and the longest number, the 11 of -2147483648.
        text.reserve(first.size() + second.size() + 16);
        text.append(first).append("(").append(std::to_string(number)).append("): ").append(second);
        m_pApp->SetCaption(text);
    }
}

void CBaseAppVCPU::OpCaption() {
    std::string_view text = StringOperand();
    if (m_pApp) {
        m_pApp->SetCaption(text);
    }
}

void CBaseAppVCPU::OpPopFrame() {
    m_pointer.PopFrame();
}

// 9-12: tables and nested files.

void CBaseAppVCPU::OpJumpTable() {
    uint32_t table = Word();
    uint32_t count = Word();
    // Made unsigned so that a negative index cannot pass for a small one: -1 becomes 0xFFFFFFFF,
    // and count goes along to IntAt as the limit.
    uint32_t index = uint32_t(ReadTyped());
    m_pointer.Jump(uint32_t(m_pointer.IntAt(table, index, count)));
}

void CBaseAppVCPU::OpCallTable() {
    uint32_t table = Word();
    uint32_t count = Word();
    uint32_t index = uint32_t(ReadTyped());
    // The call comes last, when the pointer has passed the whole instruction.
    Call(uint32_t(m_pointer.IntAt(table, index, count)));
}

void CBaseAppVCPU::OpCallFile() {
    std::string name(StringOperand());
    // Tested before the load. Past the limit, or when the file does not load, the calling script
    // simply goes on with its next instruction.
    if (m_pointer.GetLevelCount() >= CVCPointer::kMaxLevels) {
        const VirtualCodePtr& code = m_pointer.GetCode();
        m_faults.Report(VmFault::Nesting, "[%s] called from [%s] past %u nested files; not loaded",
                        name.c_str(), code ? code->GetName().c_str() : "", CVCPointer::kMaxLevels);
        return;
    }
    if (VirtualCodePtr code = LoadVirtualCode(name)) {
        m_pointer.CallCode(std::move(code));
    }
}

void CBaseAppVCPU::OpEndFile() {
    m_pointer.EndNested();
}

// 13-15: the value stack.

void CBaseAppVCPU::OpClearStack() {
    m_stack.Clear();
}

void CBaseAppVCPU::OpPush() {
    Push(ReadTyped());
}

void CBaseAppVCPU::OpPop() {
    int32_t value = Pop();
    // The value has left the stack even if the operand has nowhere to put it, so popping to kind 0
    // discards it.
    WriteTyped(value);
}

// 16-30: operators. The top of the stack is the left operand.

void CBaseAppVCPU::OpAdd() {
    uint32_t a = uint32_t(Pop());
    uint32_t b = uint32_t(Pop());
    Push(Wrap(a + b));
}

// Pushing 3 and then 10 gives 10 - 3 = 7: the right operand has to be pushed first.
void CBaseAppVCPU::OpSub() {
    uint32_t a = uint32_t(Pop());
    uint32_t b = uint32_t(Pop());
    Push(Wrap(a - b));
}

void CBaseAppVCPU::OpMul() {
    uint32_t a = uint32_t(Pop());
    uint32_t b = uint32_t(Pop());
    Push(Wrap(a * b));
}

// Division by 0 gives 0 and INT_MIN / -1 gives INT_MIN, where the processor would trap.
void CBaseAppVCPU::OpDiv() {
    int32_t a = Pop();
    int32_t b = Pop();
    if (b == 0) {
        Push(0);
    } else if (b == -1) {
        // Negation done unsigned: 0 - 0x80000000 is 0x80000000 again, which is INT_MIN.
        Push(Wrap(0u - uint32_t(a)));
    } else {
        // Rounds towards zero: -7 / 2 is -3.
        Push(a / b);
    }
}

void CBaseAppVCPU::OpMod() {
    int32_t a = Pop();
    int32_t b = Pop();
    // A remainder by -1 is 0 for each dividend, and answering it here avoids INT_MIN % -1, which
    // is undefined. Otherwise the sign follows the left operand: -7 % 2 is -1.
    Push(b == 0 || b == -1 ? 0 : a % b);
}

void CBaseAppVCPU::OpAnd() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a & b);
}

void CBaseAppVCPU::OpOr() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a | b);
}

void CBaseAppVCPU::OpXor() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a ^ b);
}

void CBaseAppVCPU::OpNeg() {
    Push(Wrap(0u - uint32_t(Pop())));
}

void CBaseAppVCPU::OpNot() {
    Push(~Pop());
}

void CBaseAppVCPU::OpLogicalNot() {
    // Differs from OpNot, which turns 1 into -2, a value the conditional jumps still take as true.
    Push(Pop() == 0 ? 1 : 0);
}

void CBaseAppVCPU::OpLess() {
    int32_t a = Pop();
    int32_t b = Pop();
    // After pushing 5 and then 3 this compares 3 < 5 and pushes 1.
    Push(a < b ? 1 : 0);
}

void CBaseAppVCPU::OpLessEqual() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a <= b ? 1 : 0);
}

void CBaseAppVCPU::OpGreater() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a > b ? 1 : 0);
}

void CBaseAppVCPU::OpGreaterEqual() {
    int32_t a = Pop();
    int32_t b = Pop();
    Push(a >= b ? 1 : 0);
}

// 31-35: conditional and computed flow, word tables.

void CBaseAppVCPU::OpJumpNonZero() {
    // Read whether or not the jump is taken; otherwise the address would be run as the next
    // instruction. The tested value is popped in both cases.
    uint32_t address = Word();
    if (Pop() != 0) {
        m_pointer.Jump(address);
    }
}

void CBaseAppVCPU::OpJumpZero() {
    uint32_t address = Word();
    if (Pop() == 0) {
        m_pointer.Jump(address);
    }
}

void CBaseAppVCPU::OpJumpStack() {
    m_pointer.Jump(uint32_t(Pop()));
}

void CBaseAppVCPU::OpCallStack() {
    Call(uint32_t(Pop()));
}

void CBaseAppVCPU::OpLoadTable() {
    uint32_t table = Word();
    uint32_t count = Word();
    uint32_t index = uint32_t(ReadTyped());
    // Takes the same three operands as OpJumpTable, but the table word ends on the stack instead
    // of in the pointer.
    Push(m_pointer.IntAt(table, index, count));
}

// 36-40: sound effects.

void CBaseAppVCPU::OpSEPlay() {
    uint32_t channel = Word();
    std::string_view file = StringOperand();
    uint32_t volumeIndex = Word();
    uint32_t maxVolumeIndex = Word();
    // Without a sound manager the instruction does nothing, yet its four operands have been passed
    // over.
    if (m_pSEManager) {
        m_pSEManager->Play(channel, file, volumeIndex, maxVolumeIndex);
    }
}

void CBaseAppVCPU::OpSEStop() {
    uint32_t channel = Word();
    if (m_pSEManager) {
        m_pSEManager->Stop(channel);
    }
}

void CBaseAppVCPU::OpSEStopAll() {
    if (m_pSEManager) {
        m_pSEManager->StopAll();
    }
}

void CBaseAppVCPU::OpSELoad() {
    uint32_t channel = Word();
    std::string_view file = StringOperand();
    if (m_pSEManager) {
        m_pSEManager->LoadBuffer(channel, file);
    }
}

void CBaseAppVCPU::OpSEPlayBuffer() {
    uint32_t channel = Word();
    uint32_t volumeIndex = Word();
    uint32_t maxVolumeIndex = Word();
    if (m_pSEManager) {
        m_pSEManager->PlayBuffer(channel, volumeIndex, maxVolumeIndex);
    }
}

// 41-43: the application.

void CBaseAppVCPU::OpShellOpen() {
    std::string_view file = StringOperand();
    if (m_pApp) {
        m_pApp->ShellOpen(file);
    }
}

void CBaseAppVCPU::OpWindowed() {
    // Works in one direction only: a window stays as it is, and full screen is not entered from
    // here.
    if (m_pApp && m_pApp->IsFullScreen()) {
        m_pApp->SetScreenMode(0);
    }
}

void CBaseAppVCPU::OpJumpIfExists() {
    std::string_view name = StringOperand();
    uint32_t address = Word();
    // Without an application port the file counts as missing and the run goes on behind the
    // address.
    if (m_pApp && m_pApp->CheckFileExists(name)) {
        m_pointer.Jump(address);
    }
}
