#pragma once
// The scenario disassembler: any bytes in, source text out that assembles back to exactly
// those bytes.

#include "game/vm/OpTable.h"

#include <string>
#include <vector>

namespace qztools {

std::string DisassembleScenario(const std::vector<unsigned char>& bytes, VmMachine machine);

} // namespace qztools
