/*
 * Turns a pair of shaders, or generated GLSL in place of a missing one, into a linked GL program
 * and keeps it for later draws. The lookup key is the two shader ids and, without a pixel shader,
 * a text form of the texture stages, from which the fragment source can be generated. Linking also
 * records the uniform locations, attributes and sampler units that the draw code works from. Pairs
 * that fail are remembered, so they are not built again on each draw. GL calls here need a current
 * context; Abandon is the way to drop everything without one.
 */
#include "platform/d3d9/gl/GlPrograms.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/gl/GlResources.h"

#include <mojoshader.h>

#include <algorithm>
#include <cstdio>

namespace qzd3d9::gl {

namespace {

// Stands in a program key for a missing shader, so no real shader may have this id.
constexpr std::uint64_t kFixedId = 0;

void ClampConstants(float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        values[i] = std::clamp(values[i], -1.0f, 1.0f);
    }
}

// The attribute names must match those Get binds to locations. The position's w is forced to 1,
// and the result goes out through the built-in varyings that the fragment side reads.
std::string FixedVertexSource() {
    std::string s = "#version 110\n"
                    "uniform mat4 qz_worldViewProj;\n"
                    "attribute vec4 qz_position;\n"
                    "attribute vec4 qz_color;\n";
    for (UINT i = 0; i < kFixedTexCoords; ++i) {
        s += "attribute vec4 qz_tex" + std::to_string(i) + ";\n";
    }
    s += "void main()\n{\n"
         "    gl_Position = qz_worldViewProj * vec4(qz_position.xyz, 1.0);\n"
         "    gl_FrontColor = qz_color;\n";
    for (UINT i = 0; i < kFixedTexCoords; ++i) {
        s += "    gl_TexCoord[" + std::to_string(i) + "] = qz_tex" + std::to_string(i) + ";\n";
    }
    s += "}\n";
    WrapVertexGlsl(&s);
    return s;
}

// Writes one stage argument as a GLSL vec4. Replication is applied before the complement: TEXTURE
// with both flags gives (vec4(1.0) - vec4((tex).a)).
std::string ArgExpression(DWORD arg, int stage) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        // Stage 0 has no earlier result, so CURRENT means the vertex colour there.
        base = stage == 0 ? "diffuse" : "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex";
        break;
    case D3DTA_TFACTOR:
        base = "qz_textureFactor";
        break;
    default:
        base = "vec4(0.0)";
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        base = "vec4((" + base + ").a)";
    }
    if (arg & D3DTA_COMPLEMENT) {
        base = "(vec4(1.0) - " + base + ")";
    }
    return base;
}

// The result is a vec4 expression from which the caller takes the rgb or the alpha part. Products
// and sums are put in brackets so that they can be placed inside a larger expression.
std::string OpExpression(DWORD op, const std::string& a1, const std::string& a2) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE2X:
        return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X:
        return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD:
        return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_MODULATE:
        return "(" + a1 + " * " + a2 + ")";
    default: {
        // The flag is static, so only the first such op of the whole process is logged.
        static bool logged = false;
        if (!logged) {
            logged = true;
            Log("texture-stage op %u is drawn as MODULATE", op);
        }
        return "(" + a1 + " * " + a2 + ")";
    }
    }
}

// An op that reads the texture of a stage that has none passes the current value through, as
// Direct3D 9 does: SELECTARG1(TEXTURE) without a texture gives the vertex colour.
bool ReadsMissingTexture(DWORD op, DWORD arg1, DWORD arg2, bool bound) {
    if (bound || op == D3DTOP_DISABLE) {
        return false;
    }
    // A SELECTARG op reads just one argument, so a texture in the other does not count. MODULATE
    // reads both: TEXTURE with DIFFUSE and no texture passes the current value through.
    bool first = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG2;
    bool second = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && op != D3DTOP_SELECTARG1;
    return first || second;
}

// Writes one block of GLSL per stage, each turning the previous result into the next. Everything
// taken from the state must also be in the key MakeStageKey writes, or two different states would
// share a shader. The texture factor is a uniform, so its value need not be.
std::string FixedFragmentSource(const DeviceState& state, std::uint32_t bound, int stages) {
    std::string s = "#version 110\nuniform vec4 qz_textureFactor;\n";
    for (int i = 0; i < stages; ++i) {
        s += "uniform sampler2D qz_s" + std::to_string(i) + ";\n";
    }
    s += "void main()\n{\n"
         "    vec4 diffuse = gl_Color;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 tex;\n";
    for (int i = 0; i < stages; ++i) {
        const auto& st = state.stages[static_cast<size_t>(i)];
        std::string n = std::to_string(i);
        // The low three bits pick a coordinate set from 0 to 7. MakeStageKey drops the higher bits
        // in the same way.
        std::string coord = std::to_string(st[D3DTSS_TEXCOORDINDEX] & 7);
        s += "    tex = texture2D(qz_s" + n + ", gl_TexCoord[" + coord + "].xy);\n";
        const bool hasTexture = (bound & (1u << i)) != 0;
        const std::string passed = i == 0 ? "diffuse" : "current";
        std::string color =
            ReadsMissingTexture(st[D3DTSS_COLOROP], st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2],
                                hasTexture)
                ? passed
                : OpExpression(st[D3DTSS_COLOROP], ArgExpression(st[D3DTSS_COLORARG1], i),
                               ArgExpression(st[D3DTSS_COLORARG2], i));
        std::string alpha =
            st[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ||
                    ReadsMissingTexture(st[D3DTSS_ALPHAOP], st[D3DTSS_ALPHAARG1],
                                        st[D3DTSS_ALPHAARG2], hasTexture)
                ? passed
                : OpExpression(st[D3DTSS_ALPHAOP], ArgExpression(st[D3DTSS_ALPHAARG1], i),
                               ArgExpression(st[D3DTSS_ALPHAARG2], i));
        // Colour and alpha sit in one assignment, so both read the previous stage's result. Each
        // stage is clamped before the next: MODULATE2X of 0.8 and 0.9 is 1.44 and is stored as 1.
        s += "    current = clamp(vec4((" + color + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
    }
    s += "    gl_FragColor = current;\n}\n";
    WrapFragmentGlsl(&s);
    return s;
}

// Reports the outcome only; on failure the caller still has to delete the program.
bool Link(GLuint program) {
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
        return true;
    }
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    Log("a program does not link: %s", log);
    return false;
}

// Shader model 1 pixel shaders read their constants clamped to [-1, 1], as Direct3D 9 does.
bool ClampsConstants(const TranslatedShader& shader) {
    return !shader.vertex && D3DSHADER_VERSION_MAJOR(shader.version) < 2;
}

// Finds where each uniform of the shader lives and records it for UploadConstants. The program
// must be in use, because constant values are written at once.
void BindUniforms(GLuint program, const TranslatedShader& shader,
                  std::vector<UniformBinding>* out) {
    const bool clamp = ClampsConstants(shader);
    for (const auto& u : shader.uniforms) {
        // A constant array is a GLSL array of its own; the set constants are packed.
        std::string name =
            u.constant ? u.name : shader.uniformArray + "[" + std::to_string(u.slot) + "]";
        // The slot is the place in the packed array, not the register: register 8 held in slot 2
        // is looked up as element 2.
        UniformBinding binding{glGetUniformLocation(program, name.c_str()),
                               u.reg,
                               u.count,
                               u.constant,
                               clamp,
                               {}};
        for (const auto& def : shader.defs) {
            // Keeps the shader's own definitions that fall inside this binding: register 4 with a
            // count of 3 takes those for 4, 5 and 6.
            if (def.first >= u.reg && def.first < u.reg + u.count) {
                binding.overrides.push_back(def);
            }
        }
        // The GLSL compiler drops uniforms that do not affect the output; there is nothing to
        // upload for them.
        if (binding.location < 0) {
            continue;
        }
        if (u.constant) {
            // Loaded once from the shader's own values.
            std::vector<float> values(static_cast<size_t>(u.count) * 4, 0.0f);
            // Registers of the array without a definition keep the zeros they were filled with.
            for (const auto& def : binding.overrides) {
                for (int c = 0; c < 4; ++c) {
                    values[static_cast<size_t>(def.first - u.reg) * 4 + c] = def.second[c];
                }
            }
            if (clamp) {
                ClampConstants(values.data(), values.size());
            }
            glUniform4fv(binding.location, u.count, values.data());
        }
        out->push_back(std::move(binding));
    }
}

} // namespace

// Returns a shader name that the caller owns, or 0 after logging the compiler's message.
GLuint CompileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log("a %s program does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(shader);
    return 0;
}

// Writes eight numbers per stage: MODULATE of TEXTURE and CURRENT for both colour and alpha,
// coordinate set 0 and a bound texture give "4,2,1,4,2,1,0,1;". A disabled colour op ends the
// chain, so states that differ only in later stages share a key.
StageKey MakeStageKey(const DeviceState& state, std::uint32_t boundTextures) {
    StageKey key;
    for (size_t i = 0; i < kD3DTextureStageCount; ++i) {
        const auto& st = state.stages[i];
        if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        // Eight numbers of up to ten digits with their separators and the terminator need at most
        // 89 characters.
        char part[112];
        std::snprintf(part, sizeof part, "%u,%u,%u,%u,%u,%u,%u,%u;", st[D3DTSS_COLOROP],
                      st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2], st[D3DTSS_ALPHAOP],
                      st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2], st[D3DTSS_TEXCOORDINDEX] & 7,
                      (boundTextures >> i) & 1u);
        key.key += part;
        ++key.stages;
    }
    return key;
}

ProgramCache::~ProgramCache() {
    // The device deletes or abandons the names first; nothing is left to do here.
}

GLuint ProgramCache::FixedVertexShader() {
    if (m_fixedVertex == 0) {
        m_fixedVertex = CompileShader(GL_VERTEX_SHADER, FixedVertexSource());
    }
    return m_fixedVertex;
}

GLuint ProgramCache::FixedFragmentShader(const StageKey& stages) {
    auto found = m_fixedFragments.find(stages.key);
    // A failed compile is stored as 0 and found here too, so the same source is not compiled
    // twice.
    if (found != m_fixedFragments.end()) {
        return found->second;
    }
    // The key names every setting the source depends on, so the state can be rebuilt from it.
    DeviceState state;
    state.SetDefaults(false, 1, 1);
    std::uint32_t bound = 0;
    const char* p = stages.key.c_str();
    for (int i = 0; i < stages.stages; ++i) {
        auto& st = state.stages[static_cast<size_t>(i)];
        unsigned v[8] = {};
        int used = 0;
        // The order must match the one MakeStageKey writes. %n is not counted in the result, hence
        // 8; it gives the length read, which moves p to the next stage, 16 characters on for eight
        // single digits.
        if (std::sscanf(p, "%u,%u,%u,%u,%u,%u,%u,%u;%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6], &v[7], &used) != 8) {
            break;
        }
        bound |= (v[7] & 1u) << i;
        p += used;
        st[D3DTSS_COLOROP] = v[0];
        st[D3DTSS_COLORARG1] = v[1];
        st[D3DTSS_COLORARG2] = v[2];
        st[D3DTSS_ALPHAOP] = v[3];
        st[D3DTSS_ALPHAARG1] = v[4];
        st[D3DTSS_ALPHAARG2] = v[5];
        st[D3DTSS_TEXCOORDINDEX] = v[6];
    }
    GLuint shader =
        CompileShader(GL_FRAGMENT_SHADER, FixedFragmentSource(state, bound, stages.stages));
    m_fixedFragments[stages.key] = shader;
    return shader;
}

// Returns the program for this pair, building it on the first request, or null if it cannot be
// built. The pointer belongs to the cache and holds until Forget, DeleteAll or Abandon removes the
// entry.
Program* ProgramCache::Get(const GlShader* vertex, const GlShader* pixel, const StageKey& stages) {
    // With a pixel shader the stage text is left empty, so stage changes do not make further
    // programs that would be identical.
    Key key{vertex ? vertex->Id() : kFixedId, pixel ? pixel->Id() : kFixedId,
            pixel ? std::string() : stages.key};
    auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        return found->second.get();
    }
    if (m_failed.count(key) != 0) {
        return nullptr;
    }
    GLuint vs = vertex ? vertex->Shader() : FixedVertexShader();
    GLuint fs = pixel ? pixel->Shader() : FixedFragmentShader(stages);
    if (vs == 0 || fs == 0) {
        m_failed[key] = true;
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->name = glCreateProgram();
    glAttachShader(program->name, vs);
    glAttachShader(program->name, fs);
    if (vertex == nullptr) {
        // Bound locations take effect only at the next link, so this has to come before it.
        glBindAttribLocation(program->name, kFixedPositionLocation, "qz_position");
        glBindAttribLocation(program->name, kFixedColorLocation, "qz_color");
        for (UINT i = 0; i < kFixedTexCoords; ++i) {
            glBindAttribLocation(program->name, kFixedTexCoordLocation + i,
                                 ("qz_tex" + std::to_string(i)).c_str());
        }
    }
    if (!Link(program->name)) {
        glDeleteProgram(program->name);
        m_failed[key] = true;
        return nullptr;
    }
    GLuint name = program->name;
    // The uniform writes below go to the program in use, so it must be this one.
    glUseProgram(name);
    program->fixedVertex = vertex == nullptr;
    program->fixedFragment = pixel == nullptr;
    // A name the program lacks gives -1, and GL ignores writes to that location.
    program->worldViewProj = glGetUniformLocation(name, "qz_worldViewProj");
    program->pixelOffset = glGetUniformLocation(name, kPixelOffsetUniform);
    program->alphaFunc = glGetUniformLocation(name, kAlphaFuncUniform);
    program->alphaRef = glGetUniformLocation(name, kAlphaRefUniform);
    program->textureFactor = glGetUniformLocation(name, "qz_textureFactor");
    if (vertex != nullptr) {
        BindUniforms(name, vertex->Translated(), &program->vsUniforms);
        for (const auto& a : vertex->Translated().attributes) {
            GLint location = glGetAttribLocation(name, a.name.c_str());
            // An attribute the compiler dropped has no location and needs no vertex data.
            if (location >= 0) {
                program->attributes.push_back({location, a.usage, a.index});
            }
        }
    }
    if (pixel != nullptr) {
        BindUniforms(name, pixel->Translated(), &program->psUniforms);
        for (const auto& s : pixel->Translated().samplers) {
            GLint location = glGetUniformLocation(name, s.name.c_str());
            if (location >= 0) {
                // A sampler uniform holds a unit number. That never changes for this program, so
                // it is set once, here.
                glUniform1i(location, s.index);
                program->samplerUnits.push_back(s.index);
            }
        }
    } else {
        for (int i = 0; i < stages.stages; ++i) {
            GLint location = glGetUniformLocation(name, ("qz_s" + std::to_string(i)).c_str());
            if (location >= 0) {
                glUniform1i(location, i);
            }
            program->samplerUnits.push_back(i);
        }
    }
    // The map holds the program through a pointer, so this address stays good while other entries
    // come and go.
    Program* result = program.get();
    m_programs.emplace(key, std::move(program));
    return result;
}

// Drops every program, and every remembered failure, built with this shader. The id is compared
// with both halves of the key, so one call serves vertex and pixel shaders alike.
void ProgramCache::Forget(const GlShader* shader) {
    std::uint64_t id = shader->Id();
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        if (it->first.vertex == id || it->first.pixel == id) {
            glDeleteProgram(it->second->name);
            it = m_programs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        if (it->first.vertex == id || it->first.pixel == id) {
            it = m_failed.erase(it);
        } else {
            ++it;
        }
    }
}

// Needs the context that owns the names to be current. Zero entries are failed compiles with
// nothing to delete.
void ProgramCache::DeleteAll() {
    for (auto& [key, program] : m_programs) {
        glDeleteProgram(program->name);
    }
    for (auto& [key, shader] : m_fixedFragments) {
        if (shader != 0) {
            glDeleteShader(shader);
        }
    }
    if (m_fixedVertex != 0) {
        glDeleteShader(m_fixedVertex);
    }
    Abandon();
}

// Makes no GL calls, so it also serves when the names are already gone with their context. The
// cache can be filled again afterwards.
void ProgramCache::Abandon() {
    m_programs.clear();
    m_fixedFragments.clear();
    m_failed.clear();
    m_fixedVertex = 0;
}

} // namespace qzd3d9::gl
