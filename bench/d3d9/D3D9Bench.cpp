// 1,000 small textured quads a frame, two textures alternating and eight constants per draw,
// glFinish at the end of each frame: through the graphics layer, and issued directly in GL
// in the same run. The last line gives the ratio; the layer should take at most 1.5 times
// direct GL's time.

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3DX.h"
#include "platform/d3d9/gl/GlContext.h"
#include "platform/win32/Window.h"

#include <SDL.h>
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Draws per frame in both benchmarks, and the factor that turns frames into items for the
// items-per-second column.
constexpr int kQuads = 1000;
constexpr UINT kSize = 256;

// Five packed floats, 20 bytes in all: the position at offset 0, the texture coordinates at offset
// 12. The vertex format XYZ | TEX1 and the GL attribute pointers both describe this layout, so a
// change here must be made in both places.
struct Vertex {
    float x, y, z, u, v;
};
// Eight pixels square in the top-left corner of the target. The half-pixel shift suits Direct3D 9,
// where pixel centres lie on whole coordinates, so that there the quad covers pixels 0 to 7.
const Vertex kQuad[4] = {
    {-0.5f, -0.5f, 0, 0, 0}, {7.5f, -0.5f, 0, 1, 0}, {-0.5f, 7.5f, 0, 0, 1}, {7.5f, 7.5f, 0, 1, 1}};
// Two triangles that share the edge between corners 1 and 2 and wind the same way.
const WORD kIndices[6] = {0, 1, 2, 2, 1, 3};

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Google Benchmark may enter a benchmark function several times while it settles the iteration
// count, so the class can be registered more than once; the result of the registration is not
// looked at.
HWND MakeWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "QZ Bench";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "QZ Bench", "bench", 0, 0, 0, kSize, kSize, nullptr, nullptr, nullptr,
                           nullptr);
}

// All setup comes before the loop because the clock runs only while the range-for over state is
// iterating. The body of that loop repeats the constants, texture choice and draw count of
// BM_DirectGLQuads; a change to one needs the same change in the other, or the ratio stops
// comparing like with like.
void BM_LayerQuads(benchmark::State& state) {
    HWND window = MakeWindow();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) {
        state.SkipWithError("no GL");
        return;
    }
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* dev = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &pp, &dev);
    std::ifstream in(QZ_BENCH_SHADER, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IDirect3DVertexShader9* vs = nullptr;
    dev->CreateVertexShader(reinterpret_cast<const DWORD*>(bytes.data()), UINT(bytes.size()), &vs);
    IDirect3DTexture9* textures[2] = {};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    for (auto& t : textures) {
        dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    }
    dev->CreateVertexBuffer(sizeof kQuad, 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb,
                            nullptr);
    dev->CreateIndexBuffer(sizeof kIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void* data = nullptr;
    // A size of 0 locks the whole buffer.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, kQuad, sizeof kQuad);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, kIndices, sizeof kIndices);
    ib->Unlock();
    D3DXMATRIX ortho, t;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, kSize, kSize, 0, 0, 1);
    // D3DX builds matrices for row vectors. Transposing puts one column in each of registers 0 to
    // 3, so a shader can get each output component with one dot product.
    D3DXMatrixTranspose(&t, &ortho);
    dev->SetVertexShaderConstantF(0, &t.m[0][0], 4);
    dev->SetVertexShader(vs);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->SetStreamSource(0, vb, 0, sizeof(Vertex));
    dev->SetIndices(ib);
    // Culling and depth testing are off here to match the direct GL context, where both are off by
    // default.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    float constants[8 * 4];
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            for (int c = 0; c < 32; ++c) {
                // The values run through 0 to 0.875 in steps of 0.125 and shift by one place per
                // draw: draw 0 starts 0, 0.125, 0.25 and draw 1 starts 0.125, 0.25, 0.375.
                // Consecutive draws therefore never carry the same set, and an upload cannot be
                // skipped as a repeat.
                constants[c] = float((i + c) & 7) * 0.125f;
            }
            // Registers 4 to 11, just past the matrix in 0 to 3, which stays as set before the
            // loop.
            dev->SetVertexShaderConstantF(4, constants, 8);
            dev->SetTexture(0, textures[i & 1]);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        // Waits until the frame is really drawn. Without it the loop would time little more than
        // the queuing of commands, and one frame's work could be charged to a later one.
        glFinish();
    }
    // Unbinding first makes the device let go of the objects before the references held here are
    // released.
    dev->SetTexture(0, nullptr);
    dev->SetVertexShader(nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vs->Release();
    textures[0]->Release();
    textures[1]->Release();
    vb->Release();
    ib->Release();
    dev->Release();
    d3d->Release();
    DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_DirectGLQuads(benchmark::State& state) {
    HWND window = MakeWindow();
    SDL_Window* sdl = qzplatform::SdlWindowOf(window);
    void* context = qzd3d9::gl::CreateContext(sdl, false);
    if (context == nullptr) {
        state.SkipWithError("no GL");
        return;
    }
    GLuint fbo, color;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glViewport(0, 0, kSize, kSize);
    // The colour depends on all eight constants, so the GLSL linker cannot drop any of them as
    // unused.
    const char* vsText = "#version 110\nuniform mat4 m;\nuniform vec4 c[8];\n"
                         "attribute vec4 p;\nattribute vec4 t;\n"
                         "void main() { gl_Position = m * vec4(p.xyz, 1.0);\n"
                         "gl_FrontColor = (c[0]+c[1]+c[2]+c[3]) * (c[4]+c[5]+c[6]+c[7]);\n"
                         "gl_TexCoord[0] = t; }\n";
    const char* fsText = "#version 110\nuniform sampler2D s;\n"
                         "void main() { gl_FragColor = gl_Color * "
                         "texture2D(s, gl_TexCoord[0].xy); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vsText));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fsText));
    // Attribute locations take effect at link time, so they have to be bound before glLinkProgram.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "t");
    glLinkProgram(program);
    glUseProgram(program);
    GLint cLoc = glGetUniformLocation(program, "c");
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, kSize, kSize, 0, 0, 1);
    // No transpose is needed here, unlike in the layer's version: GL reads the row-major D3DX
    // matrix as column-major, which amounts to the transpose that m * vector wants.
    glUniformMatrix4fv(glGetUniformLocation(program, "m"), 1, GL_FALSE, &ortho.m[0][0]);
    GLuint textures[2];
    glGenTextures(2, textures);
    std::vector<std::uint32_t> texels(64, 0xFFFFFFFFu);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        // The default minifying filter expects mipmaps, and a texture with only level 0 would be
        // incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    }
    GLuint vao, vbo, ibo;
    glGenVertexArrays(1, &vao);
    // Bound before the buffers because the vertex array object records the index buffer binding
    // and the attribute pointers.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // The pointer refers to whichever buffer is bound to GL_ARRAY_BUFFER at this moment, so vbo
    // must still be bound.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(12));
    float constants[8 * 4];
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            for (int c = 0; c < 32; ++c) {
                constants[c] = float((i + c) & 7) * 0.125f;
            }
            glUniform4fv(cLoc, 8, constants);
            glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    // The context is detached from the window before it is deleted, and the window goes last.
    SDL_GL_MakeCurrent(sdl, nullptr);
    qzd3d9::gl::DeleteContext(context);
    DestroyWindow(window);
    state.SetItemsProcessed(state.iterations() * kQuads);
}

// Both benchmarks need the same unit, since RatioReporter divides times already converted to each
// one's own unit.
BENCHMARK(BM_LayerQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectGLQuads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 leaves a driver already set in the environment alone, so a run can be pointed at
    // a real display. It has to happen before SDL starts its video system.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    // The first two strings must equal the registered function names; if either is not found among
    // the results, the ratio line is left out.
    qzbench::RatioReporter reporter("BM_LayerQuads", "BM_DirectGLQuads", "layer / direct GL", 1.5);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
