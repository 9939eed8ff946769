#pragma once
// Helpers for the scenario tools' tests.

#include "game/vm/OpTable.h"

#include <string>
#include <vector>

namespace qztest {

using Bytes = std::vector<unsigned char>;

// Disassembles and assembles again; the bytes that come back.
Bytes Reassemble(const Bytes& bytes, VmMachine machine, std::string* source = nullptr);
// Every code file ("*.bin") in the folders the build assembled into with qz_add_scenario.
std::vector<std::string> ProjectCodeFiles();

} // namespace qztest
