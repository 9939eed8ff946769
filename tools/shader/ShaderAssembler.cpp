/*
 * Hands shader assembly text to MojoShader and copies what comes back into a result that owns its
 * memory. A result holds either bytes or at least one error, never both, so callers can decide by
 * the error list alone.
 */
#include "tools/shader/ShaderAssembler.h"

#include <mojoshader.h>

namespace qztools {

ShaderAssembly AssembleShader(const std::string& fileName, const std::string& source,
                              bool constantTable) {
    // Describes one array of 256 registers, each a row of four floats, starting at register 0. The
    // braces zero the members that are not set below. It is passed on only when constantTable is
    // true; otherwise the symbol count is 0.
    MOJOSHADER_symbol symbol{};
    symbol.name = "c";
    symbol.register_set = MOJOSHADER_SYMREGSET_FLOAT4;
    symbol.register_index = 0;
    symbol.register_count = 256;
    symbol.info.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
    symbol.info.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
    symbol.info.rows = 1;
    symbol.info.columns = 4;
    symbol.info.elements = 256;
    const MOJOSHADER_parseData* data = MOJOSHADER_assemble(
        fileName.c_str(), source.c_str(), static_cast<unsigned int>(source.size()), nullptr, 0,
        constantTable ? &symbol : nullptr, constantTable ? 1 : 0, nullptr, 0, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    ShaderAssembly result;
    if (data == nullptr) {
        result.errors.push_back(fileName + ":0: the assembler could not run");
        return result;
    }
    for (int i = 0; i < data->error_count; ++i) {
        const MOJOSHADER_error& e = data->errors[i];
        std::string file = e.filename != nullptr ? e.filename : fileName;
        int line = e.error_position > 0 ? e.error_position : 0;
        result.errors.push_back(file + ":" + std::to_string(line) + ": " +
                                (e.error != nullptr ? e.error : "error"));
    }
    // Output is copied only when no error was reported, and an empty output without errors becomes
    // an error of its own, so an empty byte vector cannot pass for success.
    if (result.errors.empty() && data->output != nullptr && data->output_len > 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->output);
        result.bytes.assign(bytes, bytes + data->output_len);
    } else if (result.errors.empty()) {
        result.errors.push_back(fileName + ":0: the assembler produced nothing");
    }
    // The output and the error strings belong to this data, so it is freed only after both have
    // been copied.
    MOJOSHADER_freeParseData(data);
    return result;
}

} // namespace qztools
