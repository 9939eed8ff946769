// qzasm SOURCE -o OUT [--target core|scene|novel]
// Assembles scenario source. A source with .file directives writes each file under the folder
// OUT; one without writes its one file to OUT (into OUT, named after the source, when OUT is a
// folder).

#include "tools/scenario/ScenarioAssembler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The status 2 marks a bad command line, apart from the 1 that main returns when reading,
// assembling or writing fails. Returning it from here lets main end with one return statement.
int Usage() {
    std::fprintf(stderr, "usage: qzasm SOURCE -o OUT [--target core|scene|novel]\n");
    return 2;
}

// Creates missing parent folders, then replaces whatever the file held. The error from creating
// folders is not examined here, because a folder that could not be made shows up as a failed open,
// and the check after the close reports it.
bool WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing pushes out buffered bytes and can itself fail, so the stream is tested after it and
    // not before.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qzasm: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string source;
    std::string output;
    qztools::AssembleOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--target" && i + 1 < argc) {
            if (!qztools::ParseMachineName(argv[++i], options.machine)) {
                std::fprintf(stderr, "qzasm: unknown target '%s'\n", argv[i]);
                return 2;
            }
        } else if (source.empty() && !arg.empty() && arg[0] != '-') {
            source = arg;
        } else {
            // A second source, an unknown option, or -o or --target as the last word with no value
            // all end here.
            return Usage();
        }
    }
    if (source.empty() || output.empty()) {
        return Usage();
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qzasm: cannot read %s\n", source.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    options.sourceName = source;

    qztools::AssembleResult result = qztools::AssembleScenario(text.str(), options);
    if (!result.Ok()) {
        std::fputs(result.Report().c_str(), stderr);
        return 1;
    }
    // Files are written one by one, and a failed write ends the run with the earlier files left on
    // disk.
    for (const qztools::AssembledFile& file : result.files) {
        fs::path path = output;
        if (!file.hostPath.empty()) {
            path /= file.hostPath;
        } else if (fs::is_directory(path)) {
            // For the source maps/intro.txt and an existing folder build, this gives
            // build/intro.bin. An OUT that does not exist yet is taken as the file's own name.
            path /= fs::path(source).stem().string() + ".bin";
        }
        if (!WriteBytes(path, file.bytes)) {
            return 1;
        }
    }
    return 0;
}
