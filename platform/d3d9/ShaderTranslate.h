#pragma once
// Compiled shader token streams to GLSL, without any GL: the checks a stream passes before
// MojoShader sees it, the constant table spliced into a shader that addresses constants
// relatively but carries none, and the GLSL wrappers (the pixel-centre offset of every vertex
// program, the alpha test of every fragment program).

#include "platform/d3d9/D3D9Types.h"

#include <array>
#include <string>
#include <vector>

namespace qzd3d9 {

// Length a multiple of 4 and at least 8, the version token of the kind asked for, every
// comment and instruction inside the buffer up to the END token.
bool ValidateShaderBytecode(const void* tokens, size_t bytes, bool vertex, std::string* error);

// The comment block of a constant table declaring c0-c255 as one float4 array, for a vertex
// shader of the given version token; empty when it cannot be made.
const std::vector<DWORD>& SyntheticConstantTable(DWORD version);
// The stream with that table inserted after the version token.
std::vector<DWORD> SpliceConstantTable(const DWORD* tokens, size_t count);

struct TranslatedShader {
    struct Uniform {
        int reg;   // first constant register
        int count; // registers
        // First element in the packed uniform array; -1 for a constant array.
        int slot;
        // A range of DEF'd registers read relatively: a GLSL array of its own (name), loaded
        // once from the shader's values and never counted into the packed array.
        bool constant;
        std::string name;
    };
    struct Attribute {
        int usage; // MOJOSHADER_usage
        int index;
        std::string name;
    };
    struct Sampler {
        int index;
        std::string name;
    };

    bool vertex = false;
    DWORD version = 0;
    std::string glsl;
    // "vs_uniforms_vec4" or "ps_uniforms_vec4"; the set constants are packed into it in the
    // order of the parse result's list.
    std::string uniformArray;
    int uniformSlots = 0;
    std::vector<Uniform> uniforms;
    // DEF'd registers with their values; relative reads of a spliced array go through the
    // uniform array, so these overwrite what is uploaded there.
    std::vector<std::pair<int, std::array<float, 4>>> defs;
    std::vector<Attribute> attributes;
    std::vector<Sampler> samplers;
    bool splicedConstantTable = false;
};

// Validates, parses with the "glsl" profile (splicing a constant table when MojoShader asks
// for one) and wraps the program. False with one line in *error for anything that does not
// translate.
bool TranslateShader(const void* tokens, size_t bytes, bool vertex, TranslatedShader* out,
                     std::string* error);

// The wrappers, also used for the layer's own fixed-function programs.
extern const char kPixelOffsetUniform[]; // vec2: 1/width, 1/height of render target 0
extern const char kAlphaFuncUniform[];   // int: D3DCMPFUNC, ALWAYS when the test is off
extern const char kAlphaRefUniform[];    // float: the reference, 0-255
bool WrapVertexGlsl(std::string* glsl);
bool WrapFragmentGlsl(std::string* glsl);
// The alpha-test function "bool qz_alphaPasses(float a)" and its uniforms.
const char* AlphaTestGlsl();

} // namespace qzd3d9
