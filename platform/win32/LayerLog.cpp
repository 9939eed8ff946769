/*
 * Formats a line on the stack and passes it to the stored sink, or to stderr when that is empty.
 */
#include "platform/win32/LayerLog.h"

#include <cstdio>
#include <utility>

namespace qzplatform {

LogSink LayerLog::SetSink(LogSink sink) {
    LogSink previous = std::move(m_sink);
    m_sink = std::move(sink);
    return previous;
}

void LayerLog::Write(const char* format, va_list args) {
    char buffer[1024];
    // Even a cut line ends in a NUL, so the sink gets a whole string.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (m_sink) {
        m_sink(buffer);
    } else {
        std::fprintf(stderr, "%s: %s\n", m_layer, buffer);
    }
}

} // namespace qzplatform
