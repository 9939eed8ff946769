#pragma once
// Content loads from an archive against a loose file, in a temporary game folder.

#include <map>
#include <string>

namespace qzbench {

// The archive lines of the summary, from nanoseconds per iteration by benchmark name.
void PrintArchiveSummary(const std::map<std::string, double>& nanoseconds);

} // namespace qzbench
