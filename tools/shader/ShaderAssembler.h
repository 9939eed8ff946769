#pragma once
// D3D shader assembly text to a compiled shader object, through MojoShader's assembler.

#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

struct ShaderAssembly {
    std::vector<std::uint8_t> bytes;
    // One "file:line: message" per error; empty on success.
    std::vector<std::string> errors;
};

// With constantTable, the object carries a constant table declaring c0-c255 as one float4
// array, so relative addressing translates.
ShaderAssembly AssembleShader(const std::string& fileName, const std::string& source,
                              bool constantTable);

} // namespace qztools
