#pragma once
// Log lines of the game state: bad indices from content are logged once each, since music
// reads its volume every frame and every log write opens the file.

#include <cstdint>
#include <set>

// Through the engine's log; dropped when it is not open.
void WriteStateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CLoggedIndices {
public:
    // Beyond this many distinct indices nothing more is logged.
    static constexpr std::size_t kLimit = 1024;

    // True the first time an index is seen.
    bool First(std::int64_t index) { return m_seen.size() < kLimit && m_seen.insert(index).second; }

private:
    std::set<std::int64_t> m_seen;
};
