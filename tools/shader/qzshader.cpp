// qzshader SOURCE -o OUT [--ctab]: D3D shader assembly to a compiled shader object.

#include "tools/common/ToolFiles.h"
#include "tools/shader/ShaderAssembler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Returns 2 for a bad command line, while main uses 1 for files and shaders that fail.
int Usage() {
    std::fprintf(stderr, "usage: qzshader SOURCE -o OUT [--ctab]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string source;
    std::string out;
    bool ctab = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--ctab") == 0) {
            ctab = true;
        } else if (argv[i][0] == '-' || !source.empty()) {
            // Reached by an unknown option, a second source, or -o as the last word, since the
            // first branch requires a value after it.
            return Usage();
        } else {
            source = argv[i];
        }
    }
    if (source.empty() || out.empty()) {
        return Usage();
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", source.c_str());
        return 1;
    }
    // Reads the whole source unchanged, as the stream is binary. The extra parentheses keep the
    // line from declaring a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qztools::ShaderAssembly result = qztools::AssembleShader(source, text, ctab);
    if (!result.errors.empty()) {
        // Each message already carries its file and line, so it is printed without a prefix.
        for (const std::string& e : result.errors) {
            std::fprintf(stderr, "%s\n", e.c_str());
        }
        return 1;
    }
    // The output is touched only after the shader assembled, so a source with errors leaves an
    // earlier OUT as it was.
    if (!qztools::WriteWholeFile(out, result.bytes.data(), result.bytes.size())) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}
