#pragma once
// Counts every plain operator new of the benchmark program that links NewCounter.cpp, which
// replaces them all: a pass that allocates shows in the count.

#include <cstdint>

namespace qzbench {

std::uint64_t NewCount();

} // namespace qzbench
