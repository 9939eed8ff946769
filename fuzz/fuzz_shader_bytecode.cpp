// Compiled shader bytes into the layer's checks, the constant-table splice and MojoShader's
// translation with our GLSL wrappers; no GL is needed. Whatever the bytes, nothing reads past
// them and a translation that succeeds is wrapped.

#include "platform/d3d9/ShaderTranslate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    bool asVertex = qzd3d9::ValidateShaderBytecode(data, size, true, &error);
    bool asPixel = qzd3d9::ValidateShaderBytecode(data, size, false, &error);
    if (asVertex && asPixel) {
        std::abort();
    }
    if (size >= 4 && size % 4 == 0) {
        std::vector<DWORD> tokens(size / 4);
        std::memcpy(tokens.data(), data, size);
        std::vector<DWORD> spliced = qzd3d9::SpliceConstantTable(tokens.data(), tokens.size());
        if (!spliced.empty() && spliced.size() <= tokens.size()) {
            std::abort();
        }
    }
    for (bool vertex : {true, false}) {
        qzd3d9::TranslatedShader shader;
        if (qzd3d9::TranslateShader(data, size, vertex, &shader, &error)) {
            if (shader.glsl.find("qz_shader_main") == std::string::npos) {
                std::abort();
            }
            for (const auto& u : shader.uniforms) {
                if (u.reg < 0 || u.count <= 0 || u.reg + u.count > 256) {
                    std::abort();
                }
                // A constant array has its own name; the set constants are packed.
                bool packed = u.slot >= 0 && u.slot + u.count <= shader.uniformSlots;
                if (u.constant ? (u.slot != -1 || u.name.empty()) : !packed) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
