#pragma once
// Linked GL programs, one per pair of vertex side (a translated shader or the fixed-function
// vertex program) and fragment side (a translated shader or a fixed-function fragment
// program made for the texture-stage settings), with the bookkeeping that lets a draw upload
// only the constants that changed since the program's last draw.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/ShaderTranslate.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qzd3d9::gl {

class GlShader;

// Attribute locations of the fixed-function vertex program.
constexpr GLuint kFixedPositionLocation = 0;
constexpr GLuint kFixedColorLocation = 1;
constexpr GLuint kFixedTexCoordLocation = 2; // eight of them
constexpr UINT kFixedTexCoords = 8;

struct UniformBinding {
    GLint location;
    int reg;
    int count;
    bool constant;
    // Values reach the shader clamped to [-1, 1] (shader model 1 pixel shaders).
    bool clamped;
    // DEF'd registers inside the range, overriding the register file on upload.
    std::vector<std::pair<int, std::array<float, 4>>> overrides;
};

struct AttributeBinding {
    GLint location;
    int usage; // MOJOSHADER_usage
    int index;
};

struct Program {
    GLuint name = 0;
    bool fixedVertex = false;
    GLint worldViewProj = -1;
    GLint pixelOffset = -1;
    GLint alphaFunc = -1;
    GLint alphaRef = -1;
    GLint textureFactor = -1;
    std::vector<UniformBinding> vsUniforms;
    std::vector<UniformBinding> psUniforms;
    std::vector<AttributeBinding> attributes;
    // Sampler units the fragment side reads, and whether the program is fixed function (a
    // stage without a texture passes its current value on) or a shader (a sampler without a
    // texture reads opaque black).
    std::vector<int> samplerUnits;
    bool fixedFragment = false;
    // What was last uploaded.
    std::uint64_t vsSerial = 0;
    std::uint64_t psSerial = 0;
    std::uint64_t transformSerial = 0;
    float offsetX = -1.0f;
    float offsetY = -1.0f;
    int lastAlphaFunc = -1;
    float lastAlphaRef = -1.0f;
    DWORD lastTextureFactor = 0;
    bool textureFactorSet = false;
};

// The fixed-function fragment program's key: the ops and arguments of each stage up to the
// first disabled one, and whether the stage has a texture (bit i of boundTextures).
struct StageKey {
    std::string key;
    int stages = 0;
};
StageKey MakeStageKey(const DeviceState& state, std::uint32_t boundTextures);

class ProgramCache {
public:
    ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    ~ProgramCache();

    // Null (with one log line) when the pair does not link.
    Program* Get(const GlShader* vertex, const GlShader* pixel, const StageKey& stages);
    // Drops every program made with this shader.
    void Forget(const GlShader* shader);
    // Deletes every GL name; the context is current.
    void DeleteAll();
    // Forgets everything without GL calls (the context is gone).
    void Abandon();

private:
    GLuint FixedVertexShader();
    GLuint FixedFragmentShader(const StageKey& stages);

    struct Key {
        std::uint64_t vertex;
        std::uint64_t pixel;
        std::string stages;
        bool operator<(const Key& o) const {
            if (vertex != o.vertex) {
                return vertex < o.vertex;
            }
            if (pixel != o.pixel) {
                return pixel < o.pixel;
            }
            return stages < o.stages;
        }
    };
    std::map<Key, std::unique_ptr<Program>> m_programs;
    std::map<std::string, GLuint> m_fixedFragments;
    GLuint m_fixedVertex = 0;
    // A program that failed to link is remembered, so it is not retried every draw.
    std::map<Key, bool> m_failed;
};

// Compiles one shader stage; 0 with a log line on failure.
GLuint CompileShader(GLenum type, const std::string& source);

} // namespace qzd3d9::gl
