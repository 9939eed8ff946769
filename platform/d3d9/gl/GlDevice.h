/*
 * Turns Direct3D 9 calls into GL work. The setters collect state, and a draw goes through
 * PrepareDraw, which brings GL up to that state before anything is drawn. The private fields
 * remember what GL was last given, with dirty flags and serials marking what may have moved, so
 * they hold only as long as other code leaves the same GL state alone. Resources enter themselves
 * in the device's set and get the context, shader ids and cache upkeep from it. Code that deletes
 * GL names has to call InvalidateBindings, or the remembered attachments may match the wrong
 * object.
 */
#pragma once
// A Direct3D 9 device over a GL compatibility context. Everything draws into framebuffer
// objects under glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE), so row 0 is the top in every
// texture, target and readback; Present blits the back buffer to the window.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/StateDevice.h"
#include "platform/d3d9/gl/GlPrograms.h"
#include "platform/d3d9/gl/GlResources.h"

#include <epoxy/gl.h>

#include <array>
#include <map>
#include <set>
#include <tuple>

// Only a pointer to it is kept, so the forward declaration is enough and SDL need not be included
// here.
struct SDL_Window;

namespace qzd3d9::gl {

// The constructor and destructor are private: outside code gets a device from Create and cannot
// delete it through a GlDevice pointer.
class GlDevice final : public StateDevice, public ITextureToFill {
public:
    // Null with the Direct3D result in *result when the context or the back buffer cannot be
    // made.
    static GlDevice* Create(HWND window, D3DPRESENT_PARAMETERS* params, bool leastDemanding,
                            HRESULT* result);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
    // Reached through ITextureToFill, not through the Direct3D device interface. Unlike
    // CreateTexture it takes no level count and no shared handle.
    HRESULT CreateTextureToFill(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                IDirect3DSurface9* destSurface) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    // baseVertexIndex is signed and is added to every index read: with a base of 100, index 3
    // fetches vertex 103. minVertexIndex counts from that base as well.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    // Indices and vertices come from the caller's memory, which may be reused once the call
    // returns, so neither pointer may be kept. The vertices used start at minVertexIndex: with a
    // minimum of 4, 10 vertices and a stride of 24, they are bytes 96 up to 336 of vertexData.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indexData,
                                   D3DFORMAT indexFormat, const void* vertexData,
                                   UINT vertexStride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

    HRESULT CreateVertexShader(const DWORD* function, UINT byteLength,
                               IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    // start and count are in registers of four floats: a start of 4 with a count of 3 reads 12
    // floats and covers c4 to c6.
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT CreatePixelShader(const DWORD* function, UINT byteLength,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;

    // For the resources: the context current, registration, the program cache.
    bool MakeCurrent();
    // The set holds plain pointers and owns nothing, so a resource must unregister before its
    // memory goes. Registering twice still leaves one entry.
    void Register(GlResource* resource) { m_resources.insert(resource); }
    // Erasing a pointer that is not in the set does nothing, so a second call does no harm.
    void Unregister(GlResource* resource) { m_resources.erase(resource); }
    void ForgetShader(const GlShader* shader);
    // Counts up before returning, so the first id is 1 and 0 can stand for no shader. An id is not
    // handed out again, whereas the address of a released shader may come back for a new one.
    std::uint64_t NextShaderId() { return ++m_shaderIds; }
    // GL names were deleted: the framebuffer attachments are looked at afresh.
    void InvalidateBindings();

private:
    // Takes a window and context that already exist. A constructor has no HRESULT to return, so
    // failures are reported by Create.
    GlDevice(HWND window, SDL_Window* sdlWindow, void* context);
    ~GlDevice() override;

    bool ApplyPresentParameters(const D3DPRESENT_PARAMETERS& params);
    void RestoreDefaults();
    void SetFullScreen(bool fullScreen);
    void DumpFrame();
    std::pair<UINT, UINT> TargetSize() const;

    // Draw preparation, in GlDraw.cpp.
    bool BindFramebuffer();
    // X8R8G8B8 and X1R5G5B5 targets: their alpha stays 1, whatever is drawn or cleared.
    bool TargetAlphaIsOne() const;
    void SyncRenderStates();
    Program* PrepareProgram();
    // Target, states, program, constants and textures; null when the draw cannot be made.
    Program* PrepareDraw();
    void UploadConstants(Program* program);
    void BindTextures(const Program* program);
    // Takes a GL buffer name with a byte offset, not a Direct3D buffer, so the vertices may lie in
    // any GL buffer, the device's own included.
    bool BindVertexInput(const Program* program, const FvfLayout& layout, GLuint buffer,
                         size_t offset, UINT stride);
    GLuint ScratchDepth(UINT width, UINT height, D3DFORMAT format);
    // Direct3D counts primitives where GL counts indices, hence the converted count in
    // *indexCount: 10 triangles are 30 indices as a list but 12 as a strip.
    HRESULT DrawChecked(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* indexCount);

    HWND m_window;
    SDL_Window* m_sdlWindow;
    // An SDL GL context is itself a void pointer, so this type loses nothing.
    void* m_context;
    D3DPRESENT_PARAMETERS m_params{};

    // A plain pointer, here and for m_autoDepth: unlike the ComRef members below, it takes or
    // drops no reference by itself, so code that assigns or clears it must see to the count.
    GlSurface* m_backBuffer = nullptr;
    GlSurface* m_autoDepth = nullptr;
    // The reference keeps a bound surface alive even when the application has released its own.
    ComRef<GlSurfaceBase> m_renderTarget;
    ComRef<GlSurfaceBase> m_depthStencil;

    std::set<GlResource*> m_resources;
    ProgramCache m_programs;
    std::uint64_t m_shaderIds = 0;

    // GL objects of the device.
    GLuint m_framebuffer = 0;
    GLuint m_readFramebuffer = 0;
    GLuint m_vertexArray = 0;
    GLuint m_streamBuffer = 0;
    GLuint m_streamIndexBuffer = 0;
    GLuint m_whiteTexture = 0;
    GLuint m_blackTexture = 0;
    // In Direct3D 9 filtering and addressing belong to the sampler slot, not to the texture. GL
    // sampler objects allow the same split, so one texture can be read differently in two slots.
    std::array<GLuint, kD3DSamplerCount> m_samplers{};
    // Keyed by width, height and format together, so a change in any one of them leads to a
    // different GL object.
    std::map<std::tuple<UINT, UINT, D3DFORMAT>, GLuint> m_scratchDepth;

    // What GL has, so draws change only what moved.
    bool m_framebufferDirty = true;
    // Starts true, like the framebuffer and stage flags, because nothing has been sent to GL yet
    // and the remembered values describe no real state.
    bool m_renderStatesDirty = true;
    bool m_stagesDirty = true;
    std::array<bool, kD3DSamplerCount> m_samplerDirty{};
    StageKey m_stageKey;
    // GL reserves the name 0 for no object, so 0 means nothing attached. GL may also reuse a
    // deleted name, so an equal number proves the same object only while no name has been deleted.
    GLuint m_boundFramebufferColor = 0;
    GLuint m_boundFramebufferDepth = 0;
    // GL has separate attachment points for depth alone and for depth with stencil, so the
    // object's name does not tell where it is attached.
    GLenum m_boundDepthAttachment = 0;
    GLuint m_currentProgram = 0;
    // The serials start at 1 and the stamps at 0, so a register that was never stamped is older
    // than the first serial. Stamps are per register, which lets changes be told apart one
    // register at a time.
    std::uint64_t m_vsSerial = 1;
    std::uint64_t m_psSerial = 1;
    std::array<std::uint64_t, kVertexConstantRegisters> m_vsStamps{};
    std::array<std::uint64_t, kPixelConstantRegisters> m_psStamps{};
    // There are no stamps to go with this one: it dates the transforms as a whole, not each
    // matrix.
    std::uint64_t m_transformSerial = 1;
    std::uint32_t m_enabledAttributes = 0;
    bool m_inScene = false;
    bool m_loggedLighting = false;
    bool m_fullScreen = false;
};

} // namespace qzd3d9::gl
