/*
 * Turns Direct3D 9 shader bytecode into GLSL through MojoShader, together with the register tables
 * needed to feed it. TranslateShader drives the rest: it checks the token framing, parses, and for
 * a vertex shader refused for lacking a constant table parses once more with a made-up one spliced
 * in. It then copies uniforms, constants, samplers and attributes out of the parse result and
 * wraps the translated main in one that adds the pixel shift or the alpha test. The made-up tables
 * are kept per shader version in a static map. Outputs are written only on success.
 */
#include "platform/d3d9/ShaderTranslate.h"

#include "platform/d3d9/DeviceState.h"

#include <mojoshader.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace qzd3d9 {

namespace {

constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kCommentOpcode = 0xFFFE;
constexpr DWORD kDefOpcode = 0x51;
// Must match the text MojoShader emits to the letter, since ReplaceMain searches for it literally.
constexpr char kMainSignature[] = "void main()";
constexpr char kWrappedMain[] = "void qz_shader_main()";
constexpr UINT kMaxSamplers = 16;

// Copies the token because the byte pointer need not be aligned for a DWORD. The caller keeps
// index within the stream.
DWORD TokenAt(const unsigned char* bytes, size_t index) {
    DWORD token;
    std::memcpy(&token, bytes + index * 4, 4);
    return token;
}

struct ParseDeleter {
    void operator()(const MOJOSHADER_parseData* data) const { MOJOSHADER_freeParseData(data); }
};
using ParseResult = std::unique_ptr<const MOJOSHADER_parseData, ParseDeleter>;

// The null arguments leave MojoShader its defaults, its own allocator included. The strings and
// arrays in the result belong to it, so what must outlive it has to be copied.
ParseResult Parse(const void* tokens, size_t bytes) {
    return ParseResult(MOJOSHADER_parse(
        MOJOSHADER_PROFILE_GLSL, nullptr, static_cast<const unsigned char*>(tokens),
        static_cast<unsigned int>(bytes), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr));
}

std::string FirstError(const MOJOSHADER_parseData* data) {
    if (data == nullptr) {
        return "MojoShader could not parse the shader";
    }
    if (data->error_count > 0 && data->errors[0].error != nullptr) {
        return data->errors[0].error;
    }
    return "MojoShader could not parse the shader";
}

// Renames the one main function so that a wrapper can take its name. With no match or more than
// one it returns false and leaves the text unchanged.
bool ReplaceMain(std::string* glsl) {
    size_t at = glsl->find(kMainSignature);
    if (at == std::string::npos || glsl->find(kMainSignature, at + 1) != std::string::npos) {
        return false;
    }
    // The length leaves out the terminating zero that sizeof counts.
    glsl->replace(at, sizeof kMainSignature - 1, kWrappedMain);
    return true;
}

} // namespace

// The GLSL pieces below spell these three names out again, so a rename has to be made in both
// places.
const char kPixelOffsetUniform[] = "qz_pixelOffset";
const char kAlphaFuncUniform[] = "qz_alphaFunc";
const char kAlphaRefUniform[] = "qz_alphaRef";

// Walks the stream from token to token and checks only the framing: version, instruction lengths
// and an end token inside the buffer. Whether the instructions make sense is left to the parser.
bool ValidateShaderBytecode(const void* tokens, size_t bytes, bool vertex, std::string* error) {
    auto fail = [error](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (tokens == nullptr || bytes < 8 || bytes % 4 != 0) {
        return fail("the stream is shorter than a version and an end token, or not whole tokens");
    }
    const auto* b = static_cast<const unsigned char*>(tokens);
    size_t count = bytes / 4;
    DWORD version = TokenAt(b, 0);
    // The upper half tells the shader kind and the lower half the version: 0xFFFE0200 is a vertex
    // shader of major version 2.
    DWORD kind = version & 0xFFFF0000u;
    if (kind != (vertex ? 0xFFFE0000u : 0xFFFF0000u)) {
        return fail(vertex ? "not a vertex shader stream" : "not a pixel shader stream");
    }
    DWORD major = D3DSHADER_VERSION_MAJOR(version);
    size_t i = 1;
    while (i < count) {
        DWORD token = TokenAt(b, i);
        // The walk ends at the first end token; tokens after it are not looked at.
        if (token == kEndToken) {
            return true;
        }
        DWORD opcode = token & 0xFFFF;
        size_t length;
        if (opcode == kCommentOpcode) {
            // A comment keeps its length in 15 bits, in every shader model, so it is tested before
            // the version.
            length = (token >> 16) & 0x7FFF;
        } else if (major >= 2) {
            // From model 2 on, bits 24 to 27 count the tokens that follow: 0x02000001 has two, and
            // the walk moves on by three.
            length = (token >> 24) & 0x0F;
        } else if (opcode == kDefOpcode) {
            // A def is one destination and four raw floats. Bit 31 of a float is its sign, so the
            // scan below would stop at the first positive value.
            length = 5;
        } else {
            // Shader model 1 has no instruction length: its parameter tokens carry bit 31.
            length = 0;
            while (i + 1 + length < count && (TokenAt(b, i + 1 + length) & 0x80000000u) != 0) {
                ++length;
            }
        }
        // count - i tokens remain, this one included, so length must be smaller. With count 5 and
        // i 3, a length of 1 fits and 2 does not. The loop condition keeps the subtraction from
        // wrapping.
        if (length >= count - i) {
            return fail("the stream ends inside an instruction");
        }
        i += 1 + length;
    }
    return fail("the stream has no end token");
}

// Gets a constant table by having MojoShader assemble a one-move vertex shader with a single
// symbol and cutting the table comment out of the result. The reference stays valid across later
// calls, since a std::map does not move its elements.
const std::vector<DWORD>& SyntheticConstantTable(DWORD version) {
    static std::map<DWORD, std::vector<DWORD>> tables;
    auto found = tables.find(version);
    if (found != tables.end()) {
        return found->second;
    }
    // The entry exists before anything is assembled, so a failure is remembered as an empty table
    // and not tried again. Callers must test for empty.
    std::vector<DWORD>& table = tables[version];
    DWORD major = D3DSHADER_VERSION_MAJOR(version);
    DWORD minor = D3DSHADER_VERSION_MINOR(version);
    char source[96];
    // Model 3 has no oPos register; an output has to be declared as the position first.
    if (major >= 3) {
        std::snprintf(source, sizeof source, "vs_%u_%u\ndcl_position o0\nmov o0, c0\n", major,
                      minor);
    } else {
        std::snprintf(source, sizeof source, "vs_%u_%u\nmov oPos, c0\n", major, minor);
    }
    MOJOSHADER_symbol symbol{};
    symbol.name = "c";
    symbol.register_set = MOJOSHADER_SYMREGSET_FLOAT4;
    symbol.register_index = 0;
    // One float4 array over the whole vertex register file, so that a relative address from any
    // base register falls inside a known array.
    symbol.register_count = kVertexConstantRegisters;
    symbol.info.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
    symbol.info.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
    symbol.info.rows = 1;
    symbol.info.columns = 4;
    symbol.info.elements = kVertexConstantRegisters;
    ParseResult assembled(MOJOSHADER_assemble(
        "ctab", source, static_cast<unsigned int>(std::strlen(source)), nullptr, 0, &symbol, 1,
        nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Twelve bytes are the least that hold the version, the comment token and the CTAB mark read
    // below.
    if (!assembled || assembled->error_count > 0 || assembled->output_len < 12) {
        return table;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(assembled->output);
    size_t count = static_cast<size_t>(assembled->output_len) / 4;
    DWORD comment = TokenAt(b, 1);
    size_t length = (comment >> 16) & 0x7FFF;
    if ((comment & 0xFFFF) != kCommentOpcode || length < 1 || 2 + length > count ||
        std::memcmp(b + 8, "CTAB", 4) != 0) {
        return table;
    }
    // Takes the comment token and its length tokens, leaving out the version before and the code
    // after. A length of 30 gives the 31 tokens 1 to 31.
    for (size_t i = 1; i < 2 + length; ++i) {
        table.push_back(TokenAt(b, i));
    }
    return table;
}

// The result is the version, the table, then the remaining tokens in their order, because the
// table comment belongs right after the version. Empty means that there was no input or no table
// for this version.
std::vector<DWORD> SpliceConstantTable(const DWORD* tokens, size_t count) {
    std::vector<DWORD> out;
    if (count == 0) {
        return out;
    }
    DWORD version;
    std::memcpy(&version, tokens, 4);
    const std::vector<DWORD>& table = SyntheticConstantTable(version);
    if (table.empty()) {
        return out;
    }
    out.reserve(count + table.size());
    out.push_back(version);
    out.insert(out.end(), table.begin(), table.end());
    for (size_t i = 1; i < count; ++i) {
        DWORD token;
        std::memcpy(&token, reinterpret_cast<const unsigned char*>(tokens) + i * 4, 4);
        out.push_back(token);
    }
    return out;
}

// Alpha is rounded to a whole number from 0 to 255 before comparing, so qz_alphaRef must be on
// that scale and equality is exact. An alpha of 0.5 becomes 128: against a reference of 128,
// function 7 passes and 5 does not. The numbers follow D3DCMPFUNC; values outside 1 to 7 pass.
const char* AlphaTestGlsl() {
    return "uniform int qz_alphaFunc;\n"
           "uniform float qz_alphaRef;\n"
           "bool qz_alphaPasses(float a)\n"
           "{\n"
           "    float v = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);\n"
           "    if (qz_alphaFunc == 1) return false;\n"
           "    if (qz_alphaFunc == 2) return v < qz_alphaRef;\n"
           "    if (qz_alphaFunc == 3) return v == qz_alphaRef;\n"
           "    if (qz_alphaFunc == 4) return v <= qz_alphaRef;\n"
           "    if (qz_alphaFunc == 5) return v > qz_alphaRef;\n"
           "    if (qz_alphaFunc == 6) return v != qz_alphaRef;\n"
           "    if (qz_alphaFunc == 7) return v >= qz_alphaRef;\n"
           "    return true;\n"
           "}\n";
}

// The offset is multiplied by w so that it survives the perspective divide as the same shift at
// every depth. y is subtracted where x is added, so both uniforms' signs matter to the caller.
bool WrapVertexGlsl(std::string* glsl) {
    if (!ReplaceMain(glsl)) {
        return false;
    }
    // Direct3D 9 samples pixel centres at whole coordinates, GL half a pixel further on; the
    // shift is made in clip space because llvmpipe has no sub-pixel viewport.
    *glsl += "\nuniform vec2 qz_pixelOffset;\n"
             "void main()\n"
             "{\n"
             "    qz_shader_main();\n"
             "    gl_Position.x += gl_Position.w * qz_pixelOffset.x;\n"
             "    gl_Position.y -= gl_Position.w * qz_pixelOffset.y;\n"
             "}\n";
    return true;
}

// The helper and the new main go after the translated text, which keeps any leading directives
// first. The test runs once the shader's own main has written gl_FragColor.
bool WrapFragmentGlsl(std::string* glsl) {
    if (!ReplaceMain(glsl)) {
        return false;
    }
    *glsl += "\n";
    *glsl += AlphaTestGlsl();
    *glsl += "void main()\n"
             "{\n"
             "    qz_shader_main();\n"
             "    if (!qz_alphaPasses(gl_FragColor.a)) discard;\n"
             "}\n";
    return true;
}

bool TranslateShader(const void* tokens, size_t bytes, bool vertex, TranslatedShader* out,
                     std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (!ValidateShaderBytecode(tokens, bytes, vertex, error)) {
        return false;
    }
    ParseResult parsed = Parse(tokens, bytes);
    bool spliced = false;
    std::vector<DWORD> splicedTokens;
    // The case is recognised by MojoShader's message text alone, so a change of wording there
    // would turn these shaders into plain failures.
    if (vertex && parsed && parsed->error_count > 0 && parsed->errors[0].error != nullptr &&
        std::strstr(parsed->errors[0].error, "relative addressing unsupported without a CTAB")) {
        splicedTokens = SpliceConstantTable(static_cast<const DWORD*>(tokens), bytes / 4);
        if (splicedTokens.empty()) {
            return fail("no constant table could be made for this shader version");
        }
        // Assigning frees the first parse result, so nothing may be kept from it.
        parsed = Parse(splicedTokens.data(), splicedTokens.size() * 4);
        spliced = true;
    }
    if (!parsed || parsed->error_count > 0 || parsed->output == nullptr) {
        return fail(FirstError(parsed.get()));
    }

    TranslatedShader result;
    result.vertex = vertex;
    // Read from the caller's stream; splicing does not change the version.
    std::memcpy(&result.version, tokens, 4);
    result.splicedConstantTable = spliced;
    result.uniformArray = vertex ? "vs_uniforms_vec4" : "ps_uniforms_vec4";
    const int registers =
        static_cast<int>(vertex ? kVertexConstantRegisters : kPixelConstantRegisters);
    int slot = 0;
    for (int i = 0; i < parsed->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = parsed->uniforms[i];
        if (u.type != MOJOSHADER_UNIFORM_FLOAT) {
            return fail("integer and boolean constants are not supported");
        }
        // A plain register reports an array count of 0 and still takes up one.
        int count = u.array_count > 0 ? u.array_count : 1;
        if (u.index < 0 || u.index + count > registers) {
            return fail("constant registers beyond the register file");
        }
        // Constant arrays get slot -1 and keep their name, as they have no place in the packed
        // uniform array. The others are packed in order: c0 alone takes slot 0, c4 to c6 take 1 to
        // 3, and uniformSlots ends as 4.
        if (u.constant != 0) {
            if (u.name == nullptr) {
                return fail("a constant array without a name");
            }
            result.uniforms.push_back({u.index, count, -1, true, u.name});
        } else {
            result.uniforms.push_back({u.index, count, slot, false, {}});
            slot += count;
        }
    }
    result.uniformSlots = slot;
    for (int i = 0; i < parsed->constant_count; ++i) {
        const MOJOSHADER_constant& c = parsed->constants[i];
        // Constants of other types are passed over here, whereas a uniform of another type refuses
        // the shader above.
        if (c.type != MOJOSHADER_UNIFORM_FLOAT) {
            continue;
        }
        if (c.index < 0 || c.index >= registers) {
            return fail("constant registers beyond the register file");
        }
        result.defs.push_back({c.index, {c.value.f[0], c.value.f[1], c.value.f[2], c.value.f[3]}});
    }
    for (int i = 0; i < parsed->sampler_count; ++i) {
        const MOJOSHADER_sampler& s = parsed->samplers[i];
        if (s.index < 0 || s.index >= static_cast<int>(kMaxSamplers) || s.name == nullptr) {
            return fail("sampler registers beyond the sampler file");
        }
        result.samplers.push_back({s.index, s.name});
    }
    for (int i = 0; i < parsed->attribute_count; ++i) {
        const MOJOSHADER_attribute& a = parsed->attributes[i];
        if (a.name != nullptr) {
            result.attributes.push_back({a.usage, a.index, a.name});
        }
    }
    // The text is copied because parsed frees its output on return; the wrapping then works on the
    // copy.
    result.glsl.assign(parsed->output, static_cast<size_t>(parsed->output_len));
    if (!(vertex ? WrapVertexGlsl(&result.glsl) : WrapFragmentGlsl(&result.glsl))) {
        return fail("the translated program has no single main function");
    }
    *out = std::move(result);
    return true;
}

} // namespace qzd3d9
