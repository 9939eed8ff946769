/*
 * Takes scenario bytecode through the disassembler and the assembler for round-trip tests, and
 * lists the built code files found on disk. Assembly errors are recorded as test failures, not
 * thrown, so the caller goes on with whatever bytes it gets back.
 */
#include "tests/tools/scenario/ScenarioTestSupport.h"

#include "tests/support/TempDir.h"
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qztest {

Bytes Reassemble(const Bytes& bytes, VmMachine machine, std::string* source) {
    std::string text = qztools::DisassembleScenario(bytes, machine);
    // Copied out before assembling, so the caller has the text even when it does not assemble.
    if (source != nullptr) {
        *source = text;
    }
    qztools::AssembleOptions options;
    options.machine = machine;
    qztools::AssembleResult result = qztools::AssembleScenario(text, options);
    if (!result.Ok()) {
        ADD_FAILURE() << result.Report() << text;
    }
    // Any result but exactly one file gives this fixed pair of bytes.
    return result.Ok() && result.files.size() == 1 ? result.files[0].bytes : Bytes{0xBA, 0xD0};
}

std::vector<std::string> ProjectCodeFiles() {
    std::vector<std::string> files;
    std::istringstream dirs(ReadFile(QZ_SCENARIO_DIRS));
    std::string dir;
    while (std::getline(dirs, dir)) {
        // Blank lines and folders that do not exist are passed over, so the list can come back
        // empty.
        if (dir.empty() || !std::filesystem::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            // The folders hold other things too: the sample game's lies beside the program.
            if (entry.is_regular_file() && entry.path().extension() == ".bin") {
                files.push_back(entry.path().string());
            }
        }
    }
    return files;
}

} // namespace qztest
