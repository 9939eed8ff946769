#pragma once
// The reference "cfg.cfg" for tests and fuzz seeds, before scrambling, and malformed variants
// of it, each an edit of its bytes. It holds Config {0:100, 1:80} windowed; one read node
// "bin\a.bin" of 64 bits with bits 0 and 2 set and flag 0; and the CG name "ev01".

#include "tools/save/SaveContainerWriter.h"

#include <vector>

namespace qztools {

// 139 bytes.
Bytes GoldenConfigFile();

// Where loading a variant stops. The records load in the order Readed, Config, CGShown.
enum class ConfigLoadStop {
    Nowhere,   // everything loads
    Container, // the container is refused: no record loads
    Readed,    // nothing loads
    Config,    // the read flags load
    CGShown,   // the read flags and the values load
};

struct MalformedConfigFile {
    const char* name;
    Bytes plain;
    ConfigLoadStop stop;
};

std::vector<MalformedConfigFile> MalformedConfigFiles();

} // namespace qztools
