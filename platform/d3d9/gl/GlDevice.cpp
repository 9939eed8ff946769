/*
 * Implements the Direct3D 9 device on a GL context: creation and teardown, Reset and Present,
 * resource and shader creation, targets, Clear and state. State setters check and store values,
 * raising a dirty flag or serial where one is kept, and leave GL alone; Clear, Present and
 * ApplyPresentParameters call GL at once and raise the same flags for the state they disturb.
 * Rendering goes into the back buffer's texture, and Present blits that texture to the window. A
 * public call that needs GL goes through MakeCurrent first, since another context may be current.
 */
#include "platform/d3d9/gl/GlDevice.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/gl/GlContext.h"
#include "platform/d3d9/gl/GlDirect3D.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qzd3d9::gl {

namespace {

// Gives null both for a null object and for one that is not a T, such as an object of another
// device implementation. Setters that accept null as unbind therefore test the pointer themselves
// before calling this; the others let one null check cover both cases.
template <class T>
T* Ours(IUnknown* object) {
    return dynamic_cast<T*>(object);
}

// The back buffer's colour texture, read once for as many rectangles as the observer wants.
class PresentedTexture final : public IPresentedFrame {
public:
    PresentedTexture(GLuint texture, UINT width, UINT height)
        : m_texture(texture), m_width(width), m_height(height) {}
    UINT Width() const override { return m_width; }
    UINT Height() const override { return m_height; }
    bool ReadRgb(UINT x, UINT y, UINT width, UINT height,
                 std::vector<std::uint8_t>& rgb) const override {
        // The position is checked first so that the subtractions cannot wrap below zero, and
        // comparing against what is left avoids a sum that could overflow. In a 640 wide frame, x
        // 600 with width 40 passes and width 41 fails.
        if (width == 0 || height == 0 || x >= m_width || y >= m_height ||
            width > m_width - x || height > m_height - y) {
            return false;
        }
        // The first read fetches the whole texture and later ones copy from it. Pack alignment 1
        // matches the tight buffer: a row of 5 pixels is 15 bytes, which the default alignment of
        // 4 would pad to 16, running past the end.
        if (m_pixels.empty()) {
            m_pixels.resize(static_cast<size_t>(m_width) * m_height * 3);
            glBindTexture(GL_TEXTURE_2D, m_texture);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, m_pixels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (UINT row = 0; row < height; ++row) {
            const std::uint8_t* from = m_pixels.data() + ((y + row) * m_width + x) * 3;
            std::memcpy(rgb.data() + static_cast<size_t>(row) * width * 3, from, width * 3);
        }
        return true;
    }

private:
    GLuint m_texture;
    UINT m_width;
    UINT m_height;
    mutable std::vector<std::uint8_t> m_pixels;
};

} // namespace

GlDevice::GlDevice(HWND window, SDL_Window* sdlWindow, void* context)
    : m_window(window), m_sdlWindow(sdlWindow), m_context(context) {}

// Returns a device holding one reference for the caller, or null with the reason in *result. The
// result starts as D3DERR_INVALIDCALL, which stands for a bad window, null params or refused
// present parameters; context trouble changes it to D3DERR_NOTAVAILABLE.
GlDevice* GlDevice::Create(HWND window, D3DPRESENT_PARAMETERS* params, bool leastDemanding,
                           HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    SDL_Window* sdl = qzplatform::SdlWindowOf(window);
    if (sdl == nullptr || params == nullptr) {
        return nullptr;
    }
    void* context = CreateContext(sdl, leastDemanding);
    if (context == nullptr) {
        Log("no GL context: %s", SDL_GetError());
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    if (const char* missing = MissingRequirement()) {
        Log("the GL context lacks %s", missing);
        SDL_GL_MakeCurrent(sdl, nullptr);
        DeleteContext(context);
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    auto* device = new GlDevice(window, sdl, context);
    // Takes over Direct3D's clip space: y of 1 lands on row 0 and z runs from 0 to 1. Row 0 of the
    // textures drawn into is thus the top of the picture, so Clear can pass Direct3D rectangles to
    // glScissor unflipped, while Present has to flip.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenFramebuffers(1, &device->m_framebuffer);
    glGenFramebuffers(1, &device->m_readFramebuffer);
    glGenVertexArrays(1, &device->m_vertexArray);
    glBindVertexArray(device->m_vertexArray);
    glGenBuffers(1, &device->m_streamBuffer);
    glGenBuffers(1, &device->m_streamIndexBuffer);
    glGenSamplers(static_cast<GLsizei>(device->m_samplers.size()), device->m_samplers.data());
    for (UINT i = 0; i < kD3DSamplerCount; ++i) {
        glBindSampler(i, device->m_samplers[i]);
    }
    auto makeTexture = [](GLuint* name, std::uint32_t bgra) {
        glGenTextures(1, name);
        glBindTexture(GL_TEXTURE_2D, *name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &bgra);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    makeTexture(&device->m_whiteTexture, 0xFFFFFFFFu);
    makeTexture(&device->m_blackTexture, 0xFF000000u);
    if (!device->ApplyPresentParameters(*params)) {
        // Release runs the destructor, which frees the GL names generated above as well as the
        // context.
        device->Release();
        return nullptr;
    }
    *result = D3D_OK;
    return device;
}

GlDevice::~GlDevice() {
    // GL calls are possible only if the window still has the SDL window the device was made on and
    // the context can be made current. Otherwise the GL names are written off and only memory is
    // freed.
    bool glAlive = qzplatform::SdlWindowOf(m_window) == m_sdlWindow && MakeCurrent();
    // The device's own references go first, which leaves the sweep over m_resources below to
    // objects someone else still holds.
    m_renderTarget.Reset();
    m_depthStencil.Reset();
    UnbindResources();
    if (m_backBuffer != nullptr) {
        m_backBuffer->Release();
        m_backBuffer = nullptr;
    }
    if (m_autoDepth != nullptr) {
        m_autoDepth->Release();
        m_autoDepth = nullptr;
    }
    // Whatever the engine still holds is orphaned: its GL names go now, while the context is
    // current, and its own Release later frees only memory.
    std::vector<GlResource*> left(m_resources.begin(), m_resources.end());
    m_resources.clear();
    for (GlResource* resource : left) {
        resource->Orphan(glAlive);
    }
    if (glAlive) {
        m_programs.DeleteAll();
        for (auto& [key, name] : m_scratchDepth) {
            glDeleteRenderbuffers(1, &name);
        }
        glDeleteSamplers(static_cast<GLsizei>(m_samplers.size()), m_samplers.data());
        glDeleteTextures(1, &m_whiteTexture);
        glDeleteTextures(1, &m_blackTexture);
        glDeleteBuffers(1, &m_streamBuffer);
        glDeleteBuffers(1, &m_streamIndexBuffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteFramebuffers(1, &m_readFramebuffer);
        SDL_GL_MakeCurrent(m_sdlWindow, nullptr);
    } else {
        m_programs.Abandon();
    }
    DeleteContext(m_context);
}

// The cheap test comes first, so repeated calls cost no switch. Before switching, it checks that
// the window is still backed by the same SDL window, since m_sdlWindow dangles once that has been
// destroyed.
bool GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() == m_context) {
        return true;
    }
    return qzplatform::SdlWindowOf(m_window) == m_sdlWindow &&
           SDL_GL_MakeCurrent(m_sdlWindow, static_cast<SDL_GLContext>(m_context)) == 0;
}

// Zeroes the cached program together with GL's current one, so the next draw has to choose a
// program afresh. A stale cached name could match a new program, because GL can reuse names after
// deletion.
void GlDevice::ForgetShader(const GlShader* shader) {
    if (MakeCurrent()) {
        m_programs.Forget(shader);
        m_currentProgram = 0;
        glUseProgram(0);
    }
}

std::pair<UINT, UINT> GlDevice::TargetSize() const {
    if (!m_renderTarget) {
        return {1, 1};
    }
    return {m_renderTarget.Get()->Desc().Width, m_renderTarget.Get()->Desc().Height};
}

// Desktop fullscreen keeps the monitor's mode, so the back buffer may differ in size from the
// screen and Present scales it. The early return spares the window a switch when Reset keeps the
// same mode.
void GlDevice::SetFullScreen(bool fullScreen) {
    if (fullScreen == m_fullScreen) {
        return;
    }
    SDL_SetWindowFullscreen(m_sdlWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_fullScreen = fullScreen;
}

// Serves both Create and Reset. Formats are checked before any object is touched, so a refused
// format leaves the device as it was; m_params takes the filled-in values only once the buffers
// exist.
bool GlDevice::ApplyPresentParameters(const D3DPRESENT_PARAMETERS& requested) {
    D3DPRESENT_PARAMETERS params = requested;
    // Each zero side is taken from the window on its own: 0 by 480 on an 800 by 600 window becomes
    // 800 by 480.
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_sdlWindow, &w, &h);
        params.BackBufferWidth = params.BackBufferWidth ? params.BackBufferWidth : UINT(w);
        params.BackBufferHeight = params.BackBufferHeight ? params.BackBufferHeight : UINT(h);
    }
    if (params.BackBufferFormat == D3DFMT_UNKNOWN && params.Windowed) {
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (!IsBackBufferFormat(params.BackBufferFormat) &&
        params.BackBufferFormat != D3DFMT_A8R8G8B8) {
        Log("back-buffer format %u is not available", params.BackBufferFormat);
        return false;
    }
    if (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)) {
        Log("depth format %u is not available", params.AutoDepthStencilFormat);
        return false;
    }
    // An existing back buffer is resized in place, so the object stays the same for anyone holding
    // it from GetBackBuffer. If that fails it is dropped, and the null check below reports it.
    if (m_backBuffer == nullptr) {
        m_backBuffer = GlSurface::Create(this, GlSurface::Kind::BackBuffer, params.BackBufferWidth,
                                         params.BackBufferHeight, params.BackBufferFormat, true);
    } else if (!m_backBuffer->Recreate(params.BackBufferWidth, params.BackBufferHeight,
                                       params.BackBufferFormat)) {
        m_backBuffer->Release();
        m_backBuffer = nullptr;
    }
    if (m_backBuffer == nullptr) {
        Log("no back buffer of %ux%u", params.BackBufferWidth, params.BackBufferHeight);
        return false;
    }
    // Depth is rebuilt on every call, as its size, format and very presence may change. A null
    // m_autoDepth makes RestoreDefaults leave no depth surface bound.
    if (m_autoDepth != nullptr) {
        m_autoDepth->Release();
        m_autoDepth = nullptr;
    }
    if (params.EnableAutoDepthStencil) {
        m_autoDepth =
            GlSurface::Create(this, GlSurface::Kind::Depth, params.BackBufferWidth,
                              params.BackBufferHeight, params.AutoDepthStencilFormat, true);
        if (m_autoDepth == nullptr) {
            return false;
        }
    }
    m_params = params;
    SetFullScreen(!params.Windowed);
    // Only D3DPRESENT_INTERVAL_IMMEDIATE turns off the wait for vertical sync; every other
    // interval asks for a wait of one.
    SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    RestoreDefaults();
    // Start from a black frame, not what the driver left.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_backBuffer->ColorTexture(), 0);
    // Depth is detached so that only colour is attached for this clear. The cached attachments
    // record that, and the dirty flag leaves the real depth to the next BindFramebuffer. Scissor
    // and colour mask are opened because glClear obeys both; RestoreDefaults has already marked
    // the render states for reapplying.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m_boundFramebufferColor = m_backBuffer->ColorTexture();
    m_boundFramebufferDepth = 0;
    m_framebufferDirty = true;
    return true;
}

// Puts state back to what a fresh or reset device has: the device's own buffers as targets and the
// other bindings dropped. It reads m_params and both buffers, so these must be in place first. The
// flags and the transform serial are raised because values changed without passing through their
// setters.
void GlDevice::RestoreDefaults() {
    m_state.SetDefaults(m_autoDepth != nullptr, m_params.BackBufferWidth,
                        m_params.BackBufferHeight);
    m_renderTarget.Set(m_backBuffer);
    m_depthStencil.Set(m_autoDepth);
    UnbindResources();
    m_framebufferDirty = m_renderStatesDirty = m_stagesDirty = true;
    m_samplerDirty.fill(true);
    ++m_transformSerial;
}

// Frame and presentation

HRESULT GlDevice::TestCooperativeLevel() {
    HRESULT scripted;
    if (TakeScripted(Switches().testCooperativeLevelResults, &scripted)) {
        return scripted;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    return GlDirect3D::FillCaps(caps);
}

HRESULT GlDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0) {
        return D3DERR_INVALIDCALL;
    }
    return GlDirect3D::DesktopMode(mode);
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (params == nullptr || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    // Objects that count for Reset are gathered before anything changes, so a strict refusal
    // leaves the device untouched. Without strictReset they are only logged and the Reset goes on.
    std::vector<GlResource*> live;
    for (GlResource* resource : m_resources) {
        if (resource->CountsForReset()) {
            live.push_back(resource);
        }
    }
    if (!live.empty()) {
        if (Switches().strictReset) {
            Log("Reset refused: %zu default-pool objects are alive", live.size());
            return D3DERR_INVALIDCALL;
        }
        for (GlResource* resource : live) {
            Log("Reset while a %s is alive", resource->Describe().c_str());
        }
    }
    if (!ApplyPresentParameters(*params)) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    HRESULT scripted;
    // Only a scripted failure ends the call here; a scripted success still presents the frame.
    // TestCooperativeLevel, by contrast, returns whatever it takes from its script.
    if (TakeScripted(Switches().presentResults, &scripted) && FAILED(scripted)) {
        return scripted;
    }
    if (!MakeCurrent() || m_backBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const UINT bw = m_backBuffer->Desc().Width;
    const UINT bh = m_backBuffer->Desc().Height;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(m_sdlWindow, &ww, &wh);
    SDL_GL_GetDrawableSize(m_sdlWindow, &dw, &dh);
    // A window with no drawable area has nothing to show; success keeps the caller running, and
    // the divisions by dw below never meet a zero.
    if (dw <= 0 || dh <= 0) {
        return D3D_OK;
    }
    // The back buffer keeps its size; the window shows it scaled uniformly and centred.
    float scale = std::min(static_cast<float>(dw) / bw, static_cast<float>(dh) / bh);
    if (!m_fullScreen && static_cast<UINT>(dw) == bw && static_cast<UINT>(dh) == bh) {
        scale = 1.0f;
    }
    // Adding 0.5 rounds to the nearest pixel. A 640 by 480 back buffer in a 1920 by 1080 drawable
    // has scale min(3, 2.25) = 2.25, so it fills 1440 by 1080 with x0 = 240 and y0 = 0.
    int outW = static_cast<int>(bw * scale + 0.5f);
    int outH = static_cast<int>(bh * scale + 0.5f);
    int x0 = (dw - outW) / 2;
    int y0 = (dh - outH) / 2;
    // The transform is in window units, which differ from drawable pixels on high-density
    // displays. In the example above, a window 960 wide gives toWindow 0.5, hence a scale of 1.125
    // and an x offset of 120.
    float toWindow = ww > 0 ? static_cast<float>(ww) / dw : 1.0f;
    qzplatform::SetPresentTransform(
        m_window, qzplatform::PresentTransform{scale * toWindow, x0 * toWindow, y0 * toWindow});

    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_backBuffer->ColorTexture(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Scissor would clip both the clear and the blit. The clear paints the bars that the scaled
    // picture does not cover.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's row 0 is its bottom: flip on the way out.
    glBlitFramebuffer(0, 0, static_cast<GLint>(bw), static_cast<GLint>(bh), x0, dh - y0, x0 + outW,
                      dh - y0 - outH, GL_COLOR_BUFFER_BIT, scale == 1.0f ? GL_NEAREST : GL_LINEAR);
    DumpFrame();
    if (HasPresentObserver()) {
        NotifyPresent(PresentedTexture(m_backBuffer->ColorTexture(), bw, bh));
    }
    SDL_GL_SwapWindow(m_sdlWindow);
    // The framebuffer binding, scissor and colour mask were changed behind the cached state, so
    // the next draw has to set them again.
    m_framebufferDirty = true;
    m_renderStatesDirty = true;
    return D3D_OK;
}

void GlDevice::DumpFrame() {
    // Lets a test outside the process see what was presented: the back buffer as a binary
    // PPM, replaced whole at every Present.
    const char* path = std::getenv("QZ_FRAME_DUMP");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const UINT w = m_backBuffer->Desc().Width;
    const UINT h = m_backBuffer->Desc().Height;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // The frame whole, not the tiles drawn so far.
    glFinish();
    glBindTexture(GL_TEXTURE_2D, m_backBuffer->ColorTexture());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Written under a temporary name and renamed only when closed, so someone opening path sees a
    // complete earlier frame and not one half written.
    std::string temp = std::string(path) + ".tmp";
    if (std::FILE* file = std::fopen(temp.c_str(), "wb")) {
        std::fprintf(file, "P6\n%u %u\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), file);
        std::fclose(file);
        std::rename(temp.c_str(), path);
    }
}

HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE,
                                IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || surface == nullptr || m_backBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

HRESULT GlDevice::BeginScene() {
    // Scenes do not nest; a refused call leaves the running scene open.
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

// Resources

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    if (texture == nullptr || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    // The new object stays local until creation succeeds, so a failure leaves the caller's pointer
    // unwritten. The requested level count is ignored.
    GlTexture* made = nullptr;
    HRESULT hr = GlTexture::Create(this, width, height, usage, format, pool, &made);
    if (SUCCEEDED(hr)) {
        *texture = made;
    }
    return hr;
}

HRESULT GlDevice::CreateTextureToFill(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DTexture9** texture) {
    if (texture == nullptr || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    GlTexture* made = nullptr;
    HRESULT hr = GlTexture::Create(this, width, height, usage, format, pool, &made,
                                   GlTexture::Storage::AtFirstUnlock);
    if (SUCCEEDED(hr)) {
        *texture = made;
    }
    return hr;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr || length == 0 || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    auto* made = new GlVertexBuffer(this, length, usage, fvf, pool);
    if (!made->MakeStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr || length == 0 || !MakeCurrent() ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    auto* made = new GlIndexBuffer(this, length, usage, format, pool);
    if (!made->MakeStorage()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *buffer = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                            IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr || !IsDepthFormat(format) || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    GlSurface* made = GlSurface::Create(this, GlSurface::Kind::Depth, width, height, format, false);
    if (made == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DPOOL pool, IDirect3DSurface9** surface, HANDLE*) {
    // Only system memory is offered, and GL is not needed for it, so there is no MakeCurrent. Such
    // surfaces suit GetRenderTargetData, which wants a destination with a Memory.
    if (surface == nullptr || pool != D3DPOOL_SYSTEMMEM || !IsColorFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    GlSurface* made =
        GlSurface::Create(this, GlSurface::Kind::SystemMemory, width, height, format, false);
    if (made == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = made;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                      IDirect3DSurface9* destSurface) {
    auto* source = Ours<GlSurfaceBase>(renderTarget);
    auto* dest = Ours<GlSurfaceBase>(destSurface);
    if (source == nullptr || dest == nullptr || !source->IsRenderTarget() ||
        dest->Memory() == nullptr || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    const D3DSURFACE_DESC& s = source->Desc();
    PixelBuffer* pixels = dest->Memory();
    // The copy neither scales nor converts, so size and format must match exactly. A locked
    // destination is refused because its pixels are in the caller's hands.
    if (pixels->Width() != s.Width || pixels->Height() != s.Height ||
        pixels->Format() != s.Format || pixels->IsLocked()) {
        return D3DERR_INVALIDCALL;
    }
    GlFormat gl;
    if (!ColorFormatOf(s.Format, &gl)) {
        return D3DERR_INVALIDCALL;
    }
    // As in Direct3D 9 the copy waits for every draw before it: llvmpipe's read of a texture
    // drawn into earlier has returned tiles its rasteriser had not yet written.
    glFinish();
    glBindTexture(GL_TEXTURE_2D, source->ColorTexture());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, pixels->Data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (HasUnusedAlphaBits(s.Format)) {
        FillUnusedAlpha(s.Format, pixels->Data(), s.Width * s.Height);
    }
    return D3D_OK;
}

// Targets

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // A null surface fails here as well, since Ours returns null for it: target 0 can be replaced
    // but not removed, whereas SetDepthStencilSurface accepts null.
    auto* target = Ours<GlSurfaceBase>(surface);
    if (index != 0 || target == nullptr || !target->IsRenderTarget()) {
        return D3DERR_INVALIDCALL;
    }
    m_renderTarget.Set(target);
    // As in Direct3D 9, a new render target brings a viewport over all of it.
    m_state.viewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    m_framebufferDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_renderTarget.Share();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    if (surface == nullptr) {
        m_depthStencil.Reset();
        m_framebufferDirty = true;
        return D3D_OK;
    }
    auto* depth = Ours<GlSurfaceBase>(surface);
    if (depth == nullptr || !depth->IsDepthStencil()) {
        return D3DERR_INVALIDCALL;
    }
    m_depthStencil.Set(depth);
    m_framebufferDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_depthStencil.Share();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT GlDevice::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
    if (!MakeCurrent() || (count != 0 && rects == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    // Asking for depth or stencil without a depth surface fails the whole call, before the colour
    // is cleared.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && !m_depthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if (!BindFramebuffer()) {
        return D3DERR_INVALIDCALL;
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as ARGB: 0xFF336699 gives red 51/255 = 0.2, green 0.4 and blue 0.6.
        // When TargetAlphaIsOne holds, alpha is cleared to 1, whatever alpha was passed.
        float alpha = TargetAlphaIsOne() ? 1.0f : ((color >> 24) & 0xFF) / 255.0f;
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                     (color & 0xFF) / 255.0f, alpha);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencil));
    }
    if (mask == 0) {
        return D3D_OK;
    }
    // Clear ignores the write masks and stays inside the viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    const D3DVIEWPORT9& vp = m_state.viewport;
    RECT whole{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
    // With no rectangles, one pass clears the viewport. Otherwise each rectangle is cut to it: in
    // a 640 by 480 viewport at the origin, 600,400 to 700,500 leaves a scissor of 40 by 80.
    DWORD n = count == 0 ? 1 : count;
    for (DWORD i = 0; i < n; ++i) {
        RECT r = whole;
        if (count != 0) {
            r.left = std::max(r.left, rects[i].left);
            r.top = std::max(r.top, rects[i].top);
            r.right = std::min(r.right, rects[i].right);
            r.bottom = std::min(r.bottom, rects[i].bottom);
        }
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    // The masks and scissor set here stay in GL, so draws must reapply theirs.
    m_renderStatesDirty = true;
    return D3D_OK;
}

// State

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = m_state.Transform(state);
    if (slot == nullptr || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *slot = *matrix;
    ++m_transformSerial;
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (viewport == nullptr || viewport->Width == 0 || viewport->Height == 0) {
        return D3DERR_INVALIDCALL;
    }
    auto [w, h] = TargetSize();
    // The viewport must lie inside the current target: at 640 wide, X 600 with Width 41 is
    // refused. Set the target first, both for this check and because SetRenderTarget overwrites
    // the viewport.
    if (viewport->X + viewport->Width > w || viewport->Y + viewport->Height > h) {
        return D3DERR_INVALIDCALL;
    }
    m_state.viewport = *viewport;
    m_framebufferDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    m_renderStatesDirty = true;
    return m_state.SetRenderState(state, value);
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kD3DSamplerCount) {
        return D3DERR_INVALIDCALL;
    }
    if (texture != nullptr && Ours<GlTexture>(texture) == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A stage without a texture draws differently (it passes its current value on).
    if ((texture != nullptr) != static_cast<bool>(m_textures[stage])) {
        m_stagesDirty = true;
    }
    m_textures[stage].Set(texture);
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    m_stagesDirty = true;
    return m_state.SetStageState(stage, type, value);
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    HRESULT hr = m_state.SetSamplerState(sampler, type, value);
    // Marked only after m_state accepts the call, because only then is sampler known to be a valid
    // index into m_samplerDirty.
    if (SUCCEEDED(hr)) {
        m_samplerDirty[sampler] = true;
    }
    return hr;
}

HRESULT GlDevice::SetFVF(DWORD fvf) {
    m_state.fvf = fvf;
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) {
    // Stream 0 is the only one supported. A null buffer unbinds, and the offset and stride are
    // stored all the same.
    if (stream != 0 || (buffer != nullptr && Ours<GlVertexBuffer>(buffer) == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    m_stream.Set(buffer);
    m_streamOffset = offset;
    m_streamStride = stride;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (buffer != nullptr && Ours<GlIndexBuffer>(buffer) == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_indices.Set(buffer);
    return D3D_OK;
}

// Shaders

namespace {

// Common path of both shader kinds: translate the bytecode to GLSL, compile it, then pass the
// translation and the GL name to a new Made. Translation comes first as it needs no GL, so
// unusable bytecode is logged without switching contexts. *out is written only on success.
template <class Made>
HRESULT CreateShader(GlDevice* device, const DWORD* function, UINT byteLength, bool vertex,
                     Made** out) {
    if (out == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    TranslatedShader translated;
    std::string error;
    if (!TranslateShader(function, byteLength, vertex, &translated, &error)) {
        Log("%s shader refused: %s", vertex ? "vertex" : "pixel", error.c_str());
        return D3DERR_INVALIDCALL;
    }
    if (!device->MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    GLuint shader = CompileShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, translated.glsl);
    if (shader == 0) {
        return D3DERR_INVALIDCALL;
    }
    *out = new Made(device, std::move(translated), shader);
    return D3D_OK;
}

} // namespace

HRESULT GlDevice::CreateVertexShader(const DWORD* function, UINT byteLength,
                                     IDirect3DVertexShader9** shader) {
    GlVertexShader* made = nullptr;
    HRESULT hr = CreateShader(this, function, byteLength, true, &made);
    if (SUCCEEDED(hr)) {
        *shader = made;
    }
    return hr;
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, UINT byteLength,
                                    IDirect3DPixelShader9** shader) {
    GlPixelShader* made = nullptr;
    HRESULT hr = CreateShader(this, function, byteLength, false, &made);
    if (SUCCEEDED(hr)) {
        *shader = made;
    }
    return hr;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    // Null is accepted and unbinds the shader. Nothing is linked here, since a program depends on
    // which vertex and pixel shader are bound together.
    if (shader != nullptr && Ours<GlVertexShader>(shader) == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_vertexShader.Set(shader);
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (shader != nullptr && Ours<GlPixelShader>(shader) == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_pixelShader.Set(shader);
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    HRESULT hr = m_state.SetVertexConstants(start, data, count);
    // Each successful call with registers to set gets a new serial and stamps them with it: start
    // 4, count 3 marks registers 4, 5 and 6. Comparing stamps with an earlier serial then shows
    // which registers have been set since. The stamping relies on SetVertexConstants having
    // refused ranges beyond the register file.
    if (SUCCEEDED(hr) && count > 0) {
        ++m_vsSerial;
        std::fill(m_vsStamps.begin() + start, m_vsStamps.begin() + start + count, m_vsSerial);
    }
    return hr;
}

HRESULT GlDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    HRESULT hr = m_state.SetPixelConstants(start, data, count);
    // Pixel constants have a serial and stamps of their own, so changing them does not make vertex
    // registers look changed.
    if (SUCCEEDED(hr) && count > 0) {
        ++m_psSerial;
        std::fill(m_psStamps.begin() + start, m_psStamps.begin() + start + count, m_psSerial);
    }
    return hr;
}

} // namespace qzd3d9::gl
