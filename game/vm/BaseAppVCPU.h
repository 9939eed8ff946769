#pragma once
// The virtual CPU that runs scenario code: a stack machine driven once per frame by its
// owner. CBaseAppVCPU holds the run loop, the instruction table, the value stack, typed
// operands and the 44 core instructions every machine has; the scene-flow and novel machines
// derive from it and register their own instructions. It runs bare as the core machine.

#include "engine/file/BinaryStream.h"
#include "game/vm/CorePorts.h"
#include "game/vm/FixedStack.h"
#include "game/vm/MethodPointerArray.h"
#include "game/vm/OpTable.h"
#include "game/vm/VCPointer.h"
#include "game/vm/VMFaultLog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBaseQZVCPU {
public:
    CBaseQZVCPU() = default;
    CBaseQZVCPU(const CBaseQZVCPU&) = delete;
    CBaseQZVCPU& operator=(const CBaseQZVCPU&) = delete;
    virtual ~CBaseQZVCPU() = default;

    virtual void Reserved() {}
    // Owners follow it with CBaseAppVCPU::Jump(0).
    virtual void SetCode(VirtualCodePtr code) { m_pointer.SetCode(std::move(code)); }
    virtual void Write(QZLib::binary_ostream<256>& out) { m_pointer.Write(out); }
    virtual void Read(QZLib::binary_istream& in, int version) { m_pointer.Read(in, version); }
    virtual int32_t Run() = 0;

    CVCPointer& GetPointer() { return m_pointer; }
    const CVCPointer& GetPointer() const { return m_pointer; }

protected:
    CVCPointer m_pointer;
};

class CBaseAppVCPU : public CBaseQZVCPU {
public:
    using Handler = void (CBaseAppVCPU::*)();
    using Stack = CQZFixedStack<int, 256>;
    // Instructions one Run may execute before it gives the frame back.
    static constexpr uint32_t kDefaultBudget = 16777216;

    explicit CBaseAppVCPU(VmMachine machine = VmMachine::Core);

    // Runs until an instruction stops it and returns the result word. A pending wait returns
    // 0 without running; so does a run that used up its budget, which leaves the pointer
    // where it stopped for the next run to continue.
    int32_t Run() override;
    void Write(QZLib::binary_ostream<256>& out) override;
    // All or nothing: a malformed or short record throws QZLib::read_error and changes
    // nothing.
    void Read(QZLib::binary_istream& in, int version) override;

    void ClearWait() { m_wait = 0; }
    // A word without a handler, 512 and above included, does nothing.
    void Dispatch(uint32_t word) { m_ops.Call(word); }
    // The owners' jump: also clears the wait counter.
    void Jump(uint32_t address);
    // A push on a full stack drops the value; a pop from an empty one gives 0.
    void Push(int32_t value) {
        if (!m_stack.Push(value)) [[unlikely]] {
            StackFault("push on a full value stack");
        }
    }
    int32_t Pop() {
        int value = 0;
        if (!m_stack.Pop(value)) [[unlikely]] {
            StackFault("pop from an empty value stack");
        }
        return value;
    }
    // Registers a handler against the machine's row of the table; a number without a row is
    // a programming error and throws std::logic_error.
    void RegisterOp(uint32_t number, Handler handler);
    template <class Derived>
    void RegisterOp(uint32_t number, void (Derived::*handler)()) {
        RegisterOp(number, static_cast<Handler>(handler));
    }
    void Call(uint32_t address) { m_pointer.Call(address); }
    void Return() { m_pointer.Return(); }
    int32_t ReadTyped();
    void WriteTyped(int32_t value);

    void SetSEManagerPort(ISEManagerPort* port) { m_pSEManager = port; }
    void SetGameParameterPort(IGameParameterPort* port) { m_pGameParameter = port; }
    void SetConfigValuePort(IConfigValuePort* port) { m_pConfigValue = port; }
    void SetAppPort(IAppPort* port) { m_pApp = port; }
    IAppPort* GetAppPort() const { return m_pApp; }

    void SetInstructionBudget(uint32_t budget) { m_budget = budget; }
    // Every instruction fetched since construction.
    uint64_t GetInstructionsExecuted() const { return m_executed; }
    // One line per instruction fetched (code name, offset, mnemonic); empty turns it off.
    using TraceSink = std::function<void(const std::string& line)>;
    void SetTrace(TraceSink sink) { m_trace = std::move(sink); }

    VmMachine GetMachine() const { return m_machine; }
    uint32_t GetWait() const { return m_wait; }
    int32_t GetResult() const { return m_result; }
    const Stack& GetStack() const { return m_stack; }
    const CVMFaultLog& GetFaultLog() const { return m_faults; }

protected:
    // The core record read aside, for machines whose records continue after it.
    struct CoreRecord {
        std::unique_ptr<CVCPointer> chain;
        uint32_t wait = 0;
        std::array<int32_t, Stack::Capacity()> stack{};
    };
    CoreRecord ReadCore(QZLib::binary_istream& in, int version);
    void AdoptCore(CoreRecord record);

    // Throws std::logic_error unless every row of the machine has a handler. The constructor
    // checks the core rows; derived machines call it when they have registered theirs.
    void CheckOpTable() const;
    std::string_view StringOperand() { return m_pointer.StringAt(uint32_t(m_pointer.ReadInt())); }
    uint32_t Word() { return uint32_t(m_pointer.ReadInt()); }
    float FloatOperand() { return m_pointer.ReadFloat(); }
    CVMFaultLog& Faults() { return m_faults; }

private:
    void CheckRows(VmMachine machine) const;
    void StackFault(const char* what);
    void TraceInstruction(uint32_t offset, uint32_t word);

    void OpStop();
    void OpResult();
    void OpWait();
    void OpJump();
    void OpCall();
    void OpReturn();
    void OpCaptionFormat();
    void OpCaption();
    void OpPopFrame();
    void OpJumpTable();
    void OpCallTable();
    void OpCallFile();
    void OpEndFile();
    void OpClearStack();
    void OpPush();
    void OpPop();
    void OpAdd();
    void OpSub();
    void OpMul();
    void OpDiv();
    void OpMod();
    void OpAnd();
    void OpOr();
    void OpXor();
    void OpNeg();
    void OpNot();
    void OpLogicalNot();
    void OpLess();
    void OpLessEqual();
    void OpGreater();
    void OpGreaterEqual();
    void OpJumpNonZero();
    void OpJumpZero();
    void OpJumpStack();
    void OpCallStack();
    void OpLoadTable();
    void OpSEPlay();
    void OpSEStop();
    void OpSEStopAll();
    void OpSELoad();
    void OpSEPlayBuffer();
    void OpShellOpen();
    void OpWindowed();
    void OpJumpIfExists();

    CQZMethodPointerArray<CBaseAppVCPU, kOpTableSize> m_ops;
    uint32_t m_wait = 0;
    int32_t m_result = 0;
    int32_t m_stop = 0;
    Stack m_stack;

    VmMachine m_machine;
    CVMFaultLog m_faults;
    uint32_t m_budget = kDefaultBudget;
    uint64_t m_executed = 0;
    TraceSink m_trace;
    ISEManagerPort* m_pSEManager = nullptr;
    IGameParameterPort* m_pGameParameter = nullptr;
    IConfigValuePort* m_pConfigValue = nullptr;
    IAppPort* m_pApp = nullptr;
};
