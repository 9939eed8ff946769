#pragma once
// The font layer's log lines, caught for a scope and handed back to the previous sink after.

#include "platform/gdi/Backend.h"

#include <string>
#include <vector>

namespace qztest {

class GdiLog {
public:
    GdiLog();
    ~GdiLog();
    GdiLog(const GdiLog&) = delete;
    GdiLog& operator=(const GdiLog&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // Lines holding the text.
    int Count(const std::string& text) const;

private:
    std::vector<std::string> m_lines;
    qzgdi::LogSink m_previous;
};

} // namespace qztest
