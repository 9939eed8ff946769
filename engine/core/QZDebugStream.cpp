/*
 * Passes each block written to g_DebugStream to the debugger output first and then to the log.
 */
#include "engine/core/QZDebugStream.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "platform/win32/Process.h"

#include <string>

boost::iostreams::stream<CQZDebugStream> g_DebugStream{CQZDebugStream{}};

std::streamsize CQZDebugStream::write(const char* data, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    // The data comes with a length and no terminator, while both outputs need a null-terminated
    // string.
    std::string block(data, static_cast<std::size_t>(count));
    OutputDebugStringA(block.c_str());
    // As an argument, so a '%' in the text reaches the log unchanged.
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("%s", block.c_str());
    }
    return count;
}
