#pragma once
// GL contexts on SDL windows, the GL features the backend cannot do without, and the GL
// formats of the Direct3D formats it holds.

#include "platform/d3d9/D3D9Types.h"

#include <epoxy/gl.h>

#include <string>

struct SDL_Window;

namespace qzd3d9::gl {

// A compatibility context on the window, current on return; null on failure. The least
// demanding form asks for nothing beyond SDL's defaults.
void* CreateContext(SDL_Window* window, bool leastDemanding);
void DeleteContext(void* context);
// Null when the current context has what the backend needs, else the first thing missing.
const char* MissingRequirement();

// What the hidden probe window's context said; ok is false when no usable context exists.
struct ProbeResult {
    bool ok = false;
    std::string renderer;
    std::string version;
    std::string videoDriver;
    std::string displayName;
};
// Probes once per process.
const ProbeResult& Probe();

struct GlFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
};
// False for a format the backend does not hold as a texture.
bool ColorFormatOf(D3DFORMAT format, GlFormat* out);

} // namespace qzd3d9::gl
