#pragma once
// Faults of malformed scenario code. The first fault of each kind is written to the log; the
// rest are only counted, so a scenario that faults in a loop cannot flood log.txt.

#include <cstdint>

enum class VmFault : uint8_t {
    Stack,     // push on a full value stack, pop from an empty one
    Return,    // return with an empty call stack
    Budget,    // a run that used up its instruction budget
    CallDepth, // a call past the deepest call stack
    Nesting,   // a code file called past the deepest nesting
    Operand,   // an operand value the instruction has no meaning for
    Count
};

class CVMFaultLog {
public:
    // The machine's name heads each line; it must outlive the log.
    explicit CVMFaultLog(const char* machine) : m_machine(machine) {}

    void Report(VmFault kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    uint32_t GetCount(VmFault kind) const { return m_counts[static_cast<int>(kind)]; }
    void ResetCounts();

private:
    const char* m_machine;
    uint32_t m_counts[static_cast<int>(VmFault::Count)] = {};
};
