/*
 * Counts faults per kind and logs the first of each under the machine's name; resetting the counts
 * lets each kind be logged once more.
 */
#include "game/vm/VMFaultLog.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <cstdarg>
#include <cstdio>

void CVMFaultLog::Report(VmFault kind, const char* format, ...) {
    uint32_t& count = m_counts[static_cast<int>(kind)];
    // The count stops at its maximum: a wrap to 0 would bring it back to 1 and log again.
    if (count != UINT32_MAX) {
        ++count;
    }
    if (count != 1) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("VM(%s): %s (further faults of this kind are not logged)\n", m_machine, text);
    }
}

void CVMFaultLog::ResetCounts() {
    for (uint32_t& count : m_counts) {
        count = 0;
    }
}
