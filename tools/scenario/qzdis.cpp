// qzdis CODEFILE [--target core|scene|novel]
// Prints scenario source that assembles back to the code file's exact bytes.

#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string file;
    // Stands unless --target replaces it.
    VmMachine machine = VmMachine::Core;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--target" && i + 1 < argc) {
            if (!qztools::ParseMachineName(argv[++i], machine)) {
                std::fprintf(stderr, "qzdis: unknown target '%s'\n", argv[i]);
                return 2;
            }
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            std::fprintf(stderr, "usage: qzdis CODEFILE [--target core|scene|novel]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: qzdis CODEFILE [--target core|scene|novel]\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qzdis: cannot read %s\n", file.c_str());
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The largest size let through is 4294967280 bytes, so any size or offset within the file fits
    // in 32 bits.
    if (bytes.size() > 0xFFFFFFF0u) {
        std::fprintf(stderr, "qzdis: %s is too large for a code file\n", file.c_str());
        return 1;
    }
    std::string text = qztools::DisassembleScenario(bytes, machine);
    // Writes by length and not as a format string, so percent signs and zero bytes in the text
    // come out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output may sit in the stdout buffer until now, so a write that fails only at the flush, such
    // as on a full disk, still gives exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
