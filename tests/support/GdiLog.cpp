/*
 * Swaps in a log sink that appends to m_lines through this, so scopes must nest: the destructor
 * reinstates whatever sink the constructor displaced.
 */
#include "tests/support/GdiLog.h"

#include <utility>

namespace qztest {

GdiLog::GdiLog() {
    m_previous = qzgdi::SetLogSink([this](const std::string& line) { m_lines.push_back(line); });
}

GdiLog::~GdiLog() {
    qzgdi::SetLogSink(std::move(m_previous));
}

int GdiLog::Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines) {
        n += line.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

} // namespace qztest
