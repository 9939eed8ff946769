/*
 * Formats one line in a stack buffer and hands it to the engine's log.
 */
#include "game/state/StateLog.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <cstdarg>
#include <cstdio>

void WriteStateLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        // Passed as an argument, so a % in the finished text is not formatted twice.
        log->Write("%s", text);
    }
}
