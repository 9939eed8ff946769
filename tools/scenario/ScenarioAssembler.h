#pragma once
// The scenario assembler: source text in, code files out. One statement per line; the
// instructions are those of game/vm/OpTable.h.

#include "game/vm/OpTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qztools {

struct ScenarioDiagnostic {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;

    // "file:line:col: message"
    std::string ToString() const;
};

struct AssembledFile {
    // The code file's name as the runtime loads it (code page 932, '\' separators); empty for
    // the one file of a source without .file.
    std::string name;
    // The name as a relative host path (UTF-8, '/' separators); empty with the name.
    std::string hostPath;
    VmMachine machine = VmMachine::Core;
    std::vector<unsigned char> bytes;
};

struct AssembleOptions {
    // Names the source in diagnostics.
    std::string sourceName = "<input>";
    // The machine of a file that names none.
    VmMachine machine = VmMachine::Core;
};

struct AssembleResult {
    // Empty whenever there are diagnostics: nothing is written from a source with errors.
    std::vector<AssembledFile> files;
    std::vector<ScenarioDiagnostic> diagnostics;

    bool Ok() const { return diagnostics.empty(); }
    // One diagnostic a line.
    std::string Report() const;
};

AssembleResult AssembleScenario(std::string_view text, const AssembleOptions& options = {});

// A named constant of the language, or false.
bool FindScenarioConstant(std::string_view name, int64_t& value);

// "core", "scene" or "novel".
bool ParseMachineName(std::string_view name, VmMachine& machine);

} // namespace qztools
