// The draw calls of the GL device: every range a draw reads is checked against the bytes the
// buffers hold before GL sees it, then the state that moved since the last draw is applied.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/gl/GlDevice.h"

#include <mojoshader.h>

#include <algorithm>

namespace qzd3d9::gl {

namespace {

// The BOTH forms yield only their source factor here; BlendPair supplies the destination. A value
// with no case of its own, D3DBLEND_ONE among them, becomes GL_ONE.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// The BOTH forms set the destination factor too.
void BlendPair(DWORD src, DWORD dst, GLenum* glSrc, GLenum* glDst) {
    *glSrc = BlendFactor(src);
    *glDst = BlendFactor(dst);
    // This runs after both lookups, so the caller's destination is ignored for the BOTH forms:
    // BOTHSRCALPHA with a destination of ZERO still gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        *glDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        *glDst = GL_SRC_ALPHA;
    }
}

GLenum BlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Both APIs list the eight comparisons in the same order, so an offset is enough: D3DCMP_LESSEQUAL
// is 4, which gives GL_NEVER + 3, GL_LEQUAL. A value outside the range, 0 included, lets
// everything pass.
GLenum CompareFunc(DWORD cmp) {
    if (cmp < D3DCMP_NEVER || cmp > D3DCMP_ALWAYS) {
        return GL_ALWAYS;
    }
    return GL_NEVER + (cmp - D3DCMP_NEVER);
}

// Anisotropic filtering is drawn as linear, and anything else as nearest. Neither result is a
// mipmap filter, so minification reads the base level alone.
GLint Filter(DWORD filter) {
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
}

GLint Address(DWORD address) {
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// Puts an FVF usage into MojoShader's numbering, so that BindVertexInput can compare it with the
// usage recorded for a shader attribute.
int MojoUsageOf(FvfElement::Usage usage) {
    switch (usage) {
    case FvfElement::Position:
        return MOJOSHADER_USAGE_POSITION;
    case FvfElement::Normal:
        return MOJOSHADER_USAGE_NORMAL;
    case FvfElement::PointSize:
        return MOJOSHADER_USAGE_POINTSIZE;
    case FvfElement::Color:
        return MOJOSHADER_USAGE_COLOR;
    default:
        return MOJOSHADER_USAGE_TEXCOORD;
    }
}

} // namespace

// Gives a depth buffer of exactly the asked size, made on first use and then kept under width,
// height and format. D16 gets no stencil and the other formats do, which matches the attachment
// point BindFramebuffer picks from the same format.
GLuint GlDevice::ScratchDepth(UINT width, UINT height, D3DFORMAT format) {
    auto key = std::make_tuple(width, height, format);
    auto found = m_scratchDepth.find(key);
    if (found != m_scratchDepth.end()) {
        return found->second;
    }
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER,
                          format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8,
                          static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_scratchDepth[key] = name;
    return name;
}

// Makes the next BindFramebuffer see both attachments as changed, so it attaches them again and
// marks the render states dirty. Zero would not do for the depth entry, because 0 is what is
// recorded when there is no depth buffer.
void GlDevice::InvalidateBindings() {
    m_boundFramebufferColor = ~0u;
    m_boundFramebufferDepth = ~0u;
}

bool GlDevice::TargetAlphaIsOne() const {
    return m_renderTarget && HasUnusedAlphaBits(m_renderTarget.Get()->Desc().Format);
}

// Attaches the current target and depth buffer, touching only what differs from the recorded
// names, and applies a changed viewport. It has to run before SyncRenderStates, which reads the
// depth name recorded here and the dirty flag set here. Returns false when no render target is
// set.
bool GlDevice::BindFramebuffer() {
    if (!m_renderTarget) {
        return false;
    }
    GlSurfaceBase* target = m_renderTarget.Get();
    const UINT w = target->Desc().Width;
    const UINT h = target->Desc().Height;
    GLuint color = target->ColorTexture();
    GLuint depth = 0;
    GLenum attachment = GL_DEPTH_ATTACHMENT;
    if (m_depthStencil) {
        const D3DSURFACE_DESC& d = m_depthStencil.Get()->Desc();
        // GL would clip drawing to the smaller depth buffer; Direct3D 9 leaves this undefined
        // and content relies on it drawing whole.
        depth = d.Width < w || d.Height < h ? ScratchDepth(w, h, d.Format)
                                            : m_depthStencil.Get()->DepthRenderbuffer();
        // A D16 buffer has no stencil, so it goes to the depth point alone; at the combined point
        // it would leave the framebuffer incomplete.
        attachment = d.Format == D3DFMT_D16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    if (color != m_boundFramebufferColor) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        m_boundFramebufferColor = color;
        // The alpha write mask follows the target's format.
        m_renderStatesDirty = true;
    }
    if (depth != m_boundFramebufferDepth || attachment != m_boundDepthAttachment) {
        // Both points are emptied first. Otherwise a change from a depth-stencil buffer to a D16
        // one would leave the old buffer on the stencil point.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (depth != 0) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth);
        }
        m_boundFramebufferDepth = depth;
        m_boundDepthAttachment = attachment;
        // Whether the depth test may be on depends on a depth buffer being attached, so the states
        // have to be applied again.
        m_renderStatesDirty = true;
    }
    if (m_framebufferDirty) {
        const D3DVIEWPORT9& vp = m_state.viewport;
        glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y),
                   static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
        m_framebufferDirty = false;
    }
    return true;
}

// Applies the whole group of render states whenever one of them may have moved; a draw that finds
// the flag clear costs nothing here.
void GlDevice::SyncRenderStates() {
    if (!m_renderStatesDirty) {
        return;
    }
    m_renderStatesDirty = false;
    const auto& rs = m_state.renderStates;
    if (rs[D3DRS_LIGHTING] && !m_loggedLighting) {
        m_loggedLighting = true;
        Log("lighting is not drawn; vertices keep their colours");
    }
    // A recorded depth name of 0 means nothing is attached, and then the test is off whatever
    // ZENABLE says.
    if (rs[D3DRS_ZENABLE] && m_boundFramebufferDepth != 0) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes depth only while the depth test is enabled, so this mask has no effect when the
    // test was disabled above.
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcAlpha, &dstAlpha);
            glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(rs[D3DRS_BLENDOPALPHA]));
        } else {
            // With the separate flag off, alpha follows the colour factors and the colour op, and
            // the three alpha blend states are not read.
            srcAlpha = src;
            dstAlpha = dst;
            glBlendEquation(BlendOp(rs[D3DRS_BLENDOP]));
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    } else {
        glDisable(GL_BLEND);
    }
    DWORD cull = rs[D3DRS_CULLMODE];
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        // The culled side stays GL_BACK; the winding set below decides which faces count as back.
        glCullFace(GL_BACK);
        // Under the upper-left origin GL's winding is the screen's: culling counter-clockwise
        // faces makes the clockwise ones the front.
        glFrontFace(cull == D3DCULL_CCW ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // A target without alpha keeps the 1 it was made with, so blending reads its alpha as 1.
    bool alpha = (mask & 8) != 0 && !TargetAlphaIsOne();
    // The mask's bits are 1 for red, 2 for green, 4 for blue and 8 for alpha, so 7 writes colour
    // and leaves alpha alone.
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                mask & 4 ? GL_TRUE : GL_FALSE, alpha ? GL_TRUE : GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
}

// Picks the program for the current shaders, with the texture stages standing for a missing pixel
// shader, and makes it current. The cache builds it on first use and gives null if it does not
// compile or link, which makes the draw fail.
Program* GlDevice::PrepareProgram() {
    const GlShader* vs =
        m_vertexShader ? static_cast<const GlVertexShader*>(m_vertexShader.Get()) : nullptr;
    const GlShader* ps =
        m_pixelShader ? static_cast<const GlPixelShader*>(m_pixelShader.Get()) : nullptr;
    // Under a pixel shader the stages do not matter, so the flag is left set and the key is
    // rebuilt on the first draw without one.
    if (ps == nullptr && m_stagesDirty) {
        std::uint32_t bound = 0;
        for (size_t i = 0; i < kD3DTextureStageCount; ++i) {
            // One bit per stage: textures on stages 0 and 2 give 5. The mask goes into the key
            // because the generated source differs for a stage without a texture.
            bound |= m_textures[i] ? 1u << i : 0u;
        }
        m_stageKey = MakeStageKey(m_state, bound);
        m_stagesDirty = false;
    }
    Program* program = m_programs.Get(vs, ps, m_stageKey);
    if (program == nullptr) {
        return nullptr;
    }
    if (program->name != m_currentProgram) {
        glUseProgram(program->name);
        m_currentProgram = program->name;
    }
    return program;
}

// Brings the program's uniforms up to date. GL keeps uniform values per program, so each Program
// records what it was last given, and a change made while another program was in use is still
// noticed. The program must be current, as PrepareProgram leaves it, because glUniform calls write
// to the current one.
void GlDevice::UploadConstants(Program* program) {
    // Direct3D 9 samples pixel centres at whole coordinates, GL half a pixel further on. The
    // shift is a little under half a pixel (63/128), so an edge that falls exactly on a pixel
    // centre resolves as Direct3D 9's top-left rule does: a quad over rows [10, 20) fills rows
    // 10 to 19. In clip space one pixel is 2/size.
    auto [w, h] = TargetSize();
    // For a target 640 wide this is 0.984375 / 640, about 0.00154, where a pixel is 2/640 =
    // 0.003125: 63/128 of a pixel.
    float ox = (63.0f / 64.0f) / static_cast<float>(w);
    float oy = (63.0f / 64.0f) / static_cast<float>(h);
    if (program->offsetX != ox || program->offsetY != oy) {
        glUniform2f(program->pixelOffset, ox, oy);
        program->offsetX = ox;
        program->offsetY = oy;
    }
    const auto& rs = m_state.renderStates;
    // With the alpha test off the program is given the comparison that passes every pixel, so it
    // needs no separate switch.
    int func = rs[D3DRS_ALPHATESTENABLE] ? static_cast<int>(rs[D3DRS_ALPHAFUNC])
                                         : static_cast<int>(D3DCMP_ALWAYS);
    // Only the low eight bits count, and the value is sent on a scale of 0 to 255: 0x180 becomes
    // 128.
    float ref = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    if (program->lastAlphaFunc != func || program->lastAlphaRef != ref) {
        glUniform1i(program->alphaFunc, func);
        glUniform1f(program->alphaRef, ref);
        program->lastAlphaFunc = func;
        program->lastAlphaRef = ref;
    }
    // The location is -1 when the program has no such uniform or the GLSL compiler dropped it.
    if (program->textureFactor >= 0) {
        DWORD factor = rs[D3DRS_TEXTUREFACTOR];
        // Any DWORD is a valid factor, so a separate flag has to tell that none was sent yet.
        if (!program->textureFactorSet || program->lastTextureFactor != factor) {
            // The factor is packed as ARGB and the uniform takes RGBA: 0x80FF0000 becomes 1, 0, 0
            // and about 0.502.
            glUniform4f(program->textureFactor, ((factor >> 16) & 0xFF) / 255.0f,
                        ((factor >> 8) & 0xFF) / 255.0f, (factor & 0xFF) / 255.0f,
                        ((factor >> 24) & 0xFF) / 255.0f);
            program->lastTextureFactor = factor;
            program->textureFactorSet = true;
        }
    }
    // Programs with a vertex shader get no matrix here; they read theirs from the constant
    // registers.
    if (program->fixedVertex && program->transformSerial != m_transformSerial) {
        D3DMATRIX wv{}, wvp{};
        // The output is written while the inputs are still being read, so it must be neither of
        // them; hence separate matrices for the two products.
        auto mul = [](const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] +
                                   a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
                }
            }
        };
        mul(m_state.world, m_state.view, &wv);
        mul(wv, m_state.projection, &wvp);
        // Row vectors times a row-major matrix: GL reads the same memory as column-major and
        // computes matrix * vector.
        glUniformMatrix4fv(program->worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
        program->transformSerial = m_transformSerial;
    }
    // Sends the bindings that hold a register written since this program was last served. One
    // newer stamp is enough to send the whole binding: with since at 5, a binding over registers 4
    // to 7 goes out if register 6 is stamped 8. Constant bindings are skipped, as they were loaded
    // when the program was linked.
    auto upload = [](std::vector<UniformBinding>& bindings, const float* file,
                     const std::uint64_t* stamps, std::uint64_t since) {
        // Both register files pass through this buffer, so no binding may span more than
        // kVertexConstantRegisters registers.
        float values[kVertexConstantRegisters * 4];
        for (UniformBinding& b : bindings) {
            if (b.constant) {
                continue;
            }
            bool dirty = false;
            for (int r = b.reg; r < b.reg + b.count && !dirty; ++r) {
                dirty = stamps[r] > since;
            }
            if (!dirty) {
                continue;
            }
            // The copy keeps the overrides and the clamp below out of the device state. Registers
            // are four floats each: register 3 with a count of 2 copies floats 12 to 19.
            std::copy(file + b.reg * 4, file + (b.reg + b.count) * 4, values);
            // Values the shader defines itself win over the application's. They are keyed by
            // absolute register, hence the subtraction, and they go in before the clamp so that it
            // covers them too.
            for (const auto& def : b.overrides) {
                std::copy(def.second.begin(), def.second.end(), values + (def.first - b.reg) * 4);
            }
            if (b.clamped) {
                for (int i = 0; i < b.count * 4; ++i) {
                    values[i] = std::clamp(values[i], -1.0f, 1.0f);
                }
            }
            glUniform4fv(b.location, b.count, values);
        }
    };
    if (program->vsSerial != m_vsSerial) {
        upload(program->vsUniforms, m_state.vsConstants.data(), m_vsStamps.data(),
               program->vsSerial);
        // The old serial has to reach upload before it is overwritten here, since it tells which
        // stamps are new to this program.
        program->vsSerial = m_vsSerial;
    }
    if (program->psSerial != m_psSerial) {
        upload(program->psUniforms, m_state.psConstants.data(), m_psStamps.data(),
               program->psSerial);
        program->psSerial = m_psSerial;
    }
}

// Serves only the units the program samples. A sampler changed on another unit stays dirty until a
// program that uses the unit is drawn with.
void GlDevice::BindTextures(const Program* program) {
    for (int unit : program->samplerUnits) {
        auto u = static_cast<size_t>(unit);
        // A unit without a texture still gets one bound. Under the fixed fragment program its
        // colour does not show, because the generated source passes the earlier value on for such
        // a stage; a pixel shader sees what it samples.
        GLuint name = program->fixedFragment ? m_whiteTexture : m_blackTexture;
        if (m_textures[u]) {
            name = static_cast<GlTexture*>(m_textures[u].Get())->Name();
        }
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, name);
        if (m_samplerDirty[u]) {
            const auto& s = m_state.samplers[u];
            GLuint sampler = m_samplers[u];
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, Filter(s[D3DSAMP_MINFILTER]));
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, Filter(s[D3DSAMP_MAGFILTER]));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Address(s[D3DSAMP_ADDRESSU]));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Address(s[D3DSAMP_ADDRESSV]));
            // ARGB again, reordered to RGBA: 0xFF000080 gives 0, 0, about 0.502 and 1.
            DWORD border = s[D3DSAMP_BORDERCOLOR];
            float color[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                              (border & 0xFF) / 255.0f, ((border >> 24) & 0xFF) / 255.0f};
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, color);
            m_samplerDirty[u] = false;
        }
    }
    // Leaves unit 0 active, so that a later glBindTexture does not land on whichever unit the loop
    // ended with.
    glActiveTexture(GL_TEXTURE0);
}

// Points the program's attributes at the elements of the vertex format. An attribute the format
// lacks has its array disabled and reads a constant instead. The offset is that of vertex 0 in the
// buffer.
bool GlDevice::BindVertexInput(const Program* program, const FvfLayout& layout, GLuint buffer,
                               size_t offset, UINT stride) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::uint32_t enabled = 0;
    auto point = [&](GLuint location, const FvfElement& e) {
        // With a buffer bound, GL takes the pointer as a byte offset: a stream offset of 64 and an
        // element offset of 12 give 76.
        const void* at = reinterpret_cast<const void*>(offset + e.offset);
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA puts the channels in
        // order, and GL accepts it only with normalized data.
        if (e.bgraBytes) {
            glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                  static_cast<GLsizei>(stride), at);
        } else {
            glVertexAttribPointer(location, static_cast<GLint>(e.components), GL_FLOAT, GL_FALSE,
                                  static_cast<GLsizei>(stride), at);
        }
        enabled |= 1u << location;
    };
    // Absent colours read as opaque white, so they leave a modulated texture unchanged; other
    // inputs read as 0, 0, 0, 1.
    auto missing = [](GLuint location, bool color) {
        if (color) {
            glVertexAttrib4f(location, 1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    };
    // The fixed vertex program has its attribute locations set before linking, so elements go to
    // known places. Elements it has no input for, such as normals, are passed over.
    if (program->fixedVertex) {
        bool color = false;
        std::uint32_t tex = 0;
        for (UINT i = 0; i < layout.count; ++i) {
            const FvfElement& e = layout.elements[i];
            if (e.usage == FvfElement::Position) {
                point(kFixedPositionLocation, e);
            } else if (e.usage == FvfElement::Color && e.usageIndex == 0) {
                point(kFixedColorLocation, e);
                color = true;
            } else if (e.usage == FvfElement::TexCoord && e.usageIndex < kFixedTexCoords) {
                point(kFixedTexCoordLocation + e.usageIndex, e);
                tex |= 1u << e.usageIndex;
            }
        }
        if (!color) {
            missing(kFixedColorLocation, true);
        }
        for (UINT i = 0; i < kFixedTexCoords; ++i) {
            if ((tex & (1u << i)) == 0) {
                missing(kFixedTexCoordLocation + i, false);
            }
        }
    } else {
        for (const AttributeBinding& a : program->attributes) {
            const FvfElement* match = nullptr;
            for (UINT i = 0; i < layout.count && match == nullptr; ++i) {
                const FvfElement& e = layout.elements[i];
                if (MojoUsageOf(e.usage) == a.usage && static_cast<int>(e.usageIndex) == a.index) {
                    match = &e;
                }
            }
            // The enabled set is a 32-bit mask, and shifting by 32 or more would be undefined.
            if (a.location >= 32) {
                continue;
            }
            if (match != nullptr) {
                point(static_cast<GLuint>(a.location), *match);
            } else {
                missing(static_cast<GLuint>(a.location), a.usage == MOJOSHADER_USAGE_COLOR);
            }
        }
    }
    // Only the differences are sent to GL: going from locations 0 and 2 to 0, 1 and 2 leaves just
    // bit 1 set here, so one call is made. The loop ends once no changed bit remains.
    std::uint32_t changed = enabled ^ m_enabledAttributes;
    for (GLuint location = 0; changed != 0; ++location, changed >>= 1) {
        if (changed & 1) {
            if (enabled & (1u << location)) {
                glEnableVertexAttribArray(location);
            } else {
                glDisableVertexAttribArray(location);
            }
        }
    }
    m_enabledAttributes = enabled;
    return true;
}

// The steps shared by the draw calls, in the order they depend on each other: the framebuffer can
// dirty the render states, and the program must be current before its uniforms are set. Null means
// there is no render target or no working program.
Program* GlDevice::PrepareDraw() {
    if (!BindFramebuffer()) {
        return nullptr;
    }
    SyncRenderStates();
    Program* program = PrepareProgram();
    if (program != nullptr) {
        UploadConstants(program);
        BindTextures(program);
    }
    return program;
}

// Refuses a draw that comes to no indices, and makes the context current for the GL calls that
// follow. The caller gets the count through the pointer.
HRESULT GlDevice::DrawChecked(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* indexCount) {
    *indexCount = IndexCountOf(type, primitiveCount);
    if (*indexCount == 0 || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    UINT count = 0;
    if (FAILED(DrawChecked(type, primitiveCount, &count)) || !m_stream) {
        return D3DERR_INVALIDCALL;
    }
    FvfLayout layout = ParseFvf(m_state.fvf);
    auto* vb = static_cast<GlVertexBuffer*>(m_stream.Get());
    UINT stride = m_streamStride;
    // A stride below the format's own size would make neighbouring vertices overlap. The test also
    // comes ahead of the division by the stride.
    if (!layout.drawable || stride < layout.stride) {
        return D3DERR_INVALIDCALL;
    }
    size_t size = vb->Bytes().size();
    // Counts whole vertices after the stream offset: 1000 bytes, offset 100 and stride 24 give 900
    // / 24, so 37. An offset beyond the end gives 0, where the subtraction would wrap.
    UINT vertices = m_streamOffset > size ? 0 : static_cast<UINT>((size - m_streamOffset) / stride);
    // Written as a subtraction because startVertex + count could wrap. With 37 vertices and a
    // start of 30, a count of 7 passes and 8 is refused.
    if (startVertex > vertices || count > vertices - startVertex) {
        return D3DERR_INVALIDCALL;
    }
    Program* program = PrepareDraw();
    if (program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    BindVertexInput(program, layout, vb->Name(), m_streamOffset, stride);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return D3D_OK;
}

// The two unnamed parameters are the vertex range the caller declares. They are not used: the
// indices themselves are checked.
HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT,
                                       UINT startIndex, UINT primitiveCount) {
    UINT count = 0;
    if (FAILED(DrawChecked(type, primitiveCount, &count)) || !m_stream || !m_indices) {
        return D3DERR_INVALIDCALL;
    }
    FvfLayout layout = ParseFvf(m_state.fvf);
    auto* vb = static_cast<GlVertexBuffer*>(m_stream.Get());
    auto* ib = static_cast<GlIndexBuffer*>(m_indices.Get());
    UINT stride = m_streamStride;
    if (!layout.drawable || stride < layout.stride) {
        return D3DERR_INVALIDCALL;
    }
    size_t indexSize = ib->Format() == D3DFMT_INDEX16 ? 2 : 4;
    size_t indexBytes = ib->Bytes().size();
    // Counted in indices, not bytes: 100 bytes of 16-bit indices hold 50, so a start of 48 allows
    // a count of 2 at most.
    if (startIndex > indexBytes / indexSize || count > indexBytes / indexSize - startIndex) {
        return D3DERR_INVALIDCALL;
    }
    size_t size = vb->Bytes().size();
    UINT vertices = m_streamOffset > size ? 0 : static_cast<UINT>((size - m_streamOffset) / stride);
    // The check takes the base vertex into account and comes before PrepareDraw, so a refused draw
    // leaves the framebuffer, program and uniforms as they were.
    if (!IndicesInRange(ib->Bytes().data(), ib->Format(), startIndex, count, baseVertexIndex,
                        vertices)) {
        return D3DERR_INVALIDCALL;
    }
    Program* program = PrepareDraw();
    if (program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    BindVertexInput(program, layout, vb->Name(), m_streamOffset, stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Name());
    // The start is passed as a byte offset, so index 10 of a 16-bit buffer is 20. GL adds the base
    // vertex to each index after fetching it.
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                             indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(startIndex * indexSize),
                             baseVertexIndex);
    return D3D_OK;
}

// Draws from the caller's memory by copying vertices and indices into two buffers the device keeps
// for this.
HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                         UINT numVertices, UINT primitiveCount,
                                         const void* indexData, D3DFORMAT indexFormat,
                                         const void* vertexData, UINT vertexStride) {
    UINT count = 0;
    if (FAILED(DrawChecked(type, primitiveCount, &count)) || indexData == nullptr ||
        vertexData == nullptr || vertexStride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    FvfLayout layout = ParseFvf(m_state.fvf);
    if (!layout.drawable || vertexStride < layout.stride ||
        numVertices > 0xFFFFFFFFu - minVertexIndex) {
        return D3DERR_INVALIDCALL;
    }
    // The vertex data starts at vertex 0, not at minVertexIndex. A minimum of 4 with 8 vertices
    // therefore uploads 12, and the indices can be used as they are. The test above rules out a
    // wrap of this sum.
    UINT vertices = minVertexIndex + numVertices;
    if (!IndicesInRange(indexData, indexFormat, 0, count, 0, vertices)) {
        return D3DERR_INVALIDCALL;
    }
    // As in Direct3D 9, a draw from memory leaves no stream or index buffer set.
    m_stream.Reset();
    m_indices.Reset();
    // A failure from here on returns with the stream and index buffer already cleared, while the
    // checks above leave them set.
    Program* program = PrepareDraw();
    if (program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    size_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
    glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    // Specifying the storage afresh for each draw lets the driver keep the old contents for draws
    // still in flight instead of waiting.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices) * vertexStride, vertexData,
                 GL_STREAM_DRAW);
    BindVertexInput(program, layout, m_streamBuffer, 0, vertexStride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * indexSize), indexData,
                 GL_STREAM_DRAW);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count),
                   indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    return D3D_OK;
}

} // namespace qzd3d9::gl
