/*
 * Opens GL contexts on SDL windows, checks them for the features the backend needs and maps
 * Direct3D colour formats to GL ones. Probe runs the whole path once on a hidden window, trying
 * CreateContext with its full demands and then with the least, and caches what it learns for later
 * callers. CreateContext leaves its context current, which MissingRequirement relies on, as it
 * asks about whatever context is current.
 */
#include "platform/d3d9/gl/GlContext.h"

#include "platform/win32/Window.h"

#include <SDL.h>

namespace qzd3d9::gl {

void* CreateContext(SDL_Window* window, bool leastDemanding) {
    if (window == nullptr) {
        return nullptr;
    }
    // SDL keeps these attributes between calls, so without the reset a least demanding attempt
    // would still carry the demands of the attempt before it.
    SDL_GL_ResetAttributes();
    if (!leastDemanding) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window's own depth and stencil would go unused: the device draws into its own
        // framebuffer and only blits colour to the window.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

void DeleteContext(void* context) {
    if (context != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    }
}

const char* MissingRequirement() {
    // epoxy gives ten times the major version plus the minor, so 2.1 is 21 and 4.5 is 45. Each
    // later test passes on the version that took the feature into core or, below it, on the
    // extension.
    int version = epoxy_gl_version();
    if (version < 21) {
        return "OpenGL 2.1";
    }
    if (version < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object")) {
        return "framebuffer objects";
    }
    if (version < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        return "GL_ARB_clip_control";
    }
    if (version < 32 && !epoxy_has_gl_extension("GL_ARB_vertex_array_bgra")) {
        return "BGRA vertex colours";
    }
    if (version < 33 && !epoxy_has_gl_extension("GL_ARB_sampler_objects")) {
        return "sampler objects";
    }
    if (version < 33 && !epoxy_has_gl_extension("GL_ARB_texture_swizzle")) {
        return "texture swizzles";
    }
    if (version < 30 && !epoxy_has_gl_extension("GL_ARB_vertex_array_object")) {
        return "vertex array objects";
    }
    return nullptr;
}

const ProbeResult& Probe() {
    static ProbeResult result;
    static bool probed = false;
    if (probed) {
        return result;
    }
    // Set before the work, so a failed probe is remembered too and not tried again; result then
    // keeps ok false.
    probed = true;
    if (!qzplatform::EnsureVideo()) {
        return result;
    }
    SDL_Window* window =
        SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return result;
    }
    qzplatform::KeepGlDriverLoaded();
    void* context = CreateContext(window, false);
    if (context == nullptr) {
        context = CreateContext(window, true);
    }
    if (context != nullptr) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        result.renderer = renderer ? renderer : "";
        result.version = version ? version : "";
        result.ok = MissingRequirement() == nullptr;
        SDL_GL_MakeCurrent(window, nullptr);
        DeleteContext(context);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = SDL_GetDisplayName(0);
    result.videoDriver = driver ? driver : "";
    result.displayName = display ? display : "";
    SDL_DestroyWindow(window);
    return result;
}

bool ColorFormatOf(D3DFORMAT format, GlFormat* out) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // Unsized, so Mesa keeps such textures in the layout the packed type names and uploads
        // copy; for a sized GL_RGBA8 it keeps RGBA and swaps bytes at every upload.
        *out = {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        return true;
    case D3DFMT_R5G6B5:
        *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        return true;
    case D3DFMT_A1R5G5B5:
    // The X form shares the layout, so its top bit is stored as alpha.
    case D3DFMT_X1R5G5B5:
        *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        return true;
    default:
        return false;
    }
}

} // namespace qzd3d9::gl
