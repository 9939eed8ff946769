#pragma once
// Runs a program to its end with its output captured, as a shell would.

#include <string>
#include <vector>

namespace qztest {

struct ProgramResult {
    int status = -1; // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// argv[0] is the program's path; no shell is involved.
ProgramResult RunProgram(const std::vector<std::string>& argv);

} // namespace qztest
