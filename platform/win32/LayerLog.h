#pragma once
// A platform layer's log lines: handed to the sink the program sets (the engine's log), else
// written to stderr after the layer's name.

#include <cstdarg>
#include <functional>
#include <string>

namespace qzplatform {

// One line, without its newline.
using LogSink = std::function<void(const std::string& line)>;

class LayerLog {
public:
    explicit LayerLog(const char* layer) : m_layer(layer) {}

    // An empty sink means stderr. Returns the previous sink.
    LogSink SetSink(LogSink sink);
    // Lines longer than 1,023 bytes are cut.
    void Write(const char* format, va_list args);

private:
    const char* m_layer;
    LogSink m_sink;
};

} // namespace qzplatform
