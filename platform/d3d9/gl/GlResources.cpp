/*
 * Implements the lifetime, locking and GL storage of textures, surfaces, buffers and shaders
 * behind the Direct3D 9 interfaces. An object registers with its device on construction and
 * unregisters on destruction, unless the device orphaned it first; after that BindContext fails
 * and its methods work on memory alone. Managed textures and buffers keep a copy in memory: a lock
 * hands out a pointer into it, and the unlock uploads the locked range to the GL object.
 * System-memory surfaces have pixels but no GL name, while back buffers and depth surfaces have a
 * GL name and refuse locks. Failed GL allocations are read from glGetError and returned as an
 * error code or false.
 */
#include "platform/d3d9/gl/GlResources.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/gl/GlContext.h"
#include "platform/d3d9/gl/GlDevice.h"

#include <cstdio>
#include <cstring>

namespace qzd3d9::gl {

namespace {

const char* PoolName(D3DPOOL pool) {
    switch (pool) {
    case D3DPOOL_DEFAULT:
        return "default";
    case D3DPOOL_MANAGED:
        return "managed";
    case D3DPOOL_SYSTEMMEM:
        return "system-memory";
    default:
        return "scratch";
    }
}

// The format is printed as its number, so D3DFMT_A8R8G8B8 shows as 21. Longer text would be cut at
// 127 characters rather than overrun the array.
std::string SizeText(const char* what, UINT w, UINT h, D3DFORMAT format, D3DPOOL pool) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %ux%u format %u, %s pool", what, w, h, format,
                  PoolName(pool));
    return text;
}

} // namespace

// GlResource

GlResource::GlResource(GlDevice* device) : m_device(device) {
    // This runs before the derived part is built, so Register can keep the pointer but must not
    // call Describe or DeleteNames, which are still pure virtual here.
    m_device->Register(this);
}

// The derived part is already gone here, so DeleteNames can no longer be reached. That is why the
// derived destructors delete their names themselves before this one unregisters the object.
GlResource::~GlResource() {
    if (m_device != nullptr) {
        m_device->Unregister(this);
    }
}

// With glAlive false the names are left undeleted, since there is no context to delete them in.
// Clearing m_device makes later BindContext calls return false, so a destructor that runs after
// this makes no GL calls and does not unregister.
void GlResource::Orphan(bool glAlive) {
    if (glAlive) {
        DeleteNames();
    }
    m_device = nullptr;
}

bool GlResource::BindContext() const {
    return m_device != nullptr && m_device->MakeCurrent();
}

void GlResource::ReleaseNames() {
    if (BindContext()) {
        DeleteNames();
        // GL may hand a deleted name out again, so a binding remembered by number could wrongly
        // match a new object.
        m_device->InvalidateBindings();
    }
}

HRESULT GlSurfaceBase::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

// GlTexture

GlTexture::GlTexture(GlDevice* device, const D3DSURFACE_DESC& desc)
    : GlResource(device), m_level(*this) {
    m_level.SetDesc(desc);
}

GlTexture::~GlTexture() {
    ReleaseNames();
}

// Makes a one-level texture and sets the out pointer only on success. Nothing here calls
// BindContext, so the context has to be current on entry.
HRESULT GlTexture::Create(GlDevice* device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, GlTexture** out, Storage storage) {
    GlFormat gl;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || !ColorFormatOf(format, &gl)) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) != 0 && pool != D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    // The size limit of 8192 is itself a power of two, so rounding up a size that passed the check
    // stays within it. The description is filled in afterwards and reports the rounded size, not
    // the requested one.
    if (Switches().roundTexturesToPow2) {
        width = RoundUpToPow2(width);
        height = RoundUpToPow2(height);
    }
    D3DSURFACE_DESC desc{format,
                         D3DRTYPE_SURFACE,
                         usage & D3DUSAGE_RENDERTARGET,
                         pool,
                         D3DMULTISAMPLE_NONE,
                         0,
                         width,
                         height};
    auto* texture = new GlTexture(device, desc);
    // Only managed textures get a memory copy. For the default pool m_pixels stays empty, and
    // LockRect and UnlockRect refuse before touching it.
    if (pool == D3DPOOL_MANAGED) {
        texture->m_pixels = PixelBuffer(width, height, format);
    }
    glGenTextures(1, &texture->m_name);
    glBindTexture(GL_TEXTURE_2D, texture->m_name);
    // GL's defaults expect a full mipmap chain, and a texture with only level 0 would be
    // incomplete and sample as black. Limiting the level and choosing a filter without mipmaps
    // makes it complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Shaders then read alpha as 1 whatever an upload puts in the unused bits.
    if (HasUnusedAlphaBits(format)) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // A default-pool texture falls through to the clear even when AtFirstUnlock is asked for,
    // because it can't be locked. On this path the name has no storage yet, so running out of
    // memory shows up in the first UnlockRect instead of here.
    if (storage == Storage::AtFirstUnlock && pool == D3DPOOL_MANAGED) {
        // No clear of storage the first upload replaces whole.
        texture->m_storagePending = true;
        glBindTexture(GL_TEXTURE_2D, 0);
        *out = texture;
        return D3D_OK;
    }
    // Rows are tightly packed. With GL's default alignment of 4, a row of three 16-bit pixels
    // would be read as 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // A new texture starts as the managed copy does: black, the unused bits of an opaque
    // format set. Storage cleared in place costs less than an upload of the same pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat),
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, gl.format, gl.type,
                 nullptr);
    // One texel is enough, as glClearTexImage repeats it over the whole level.
    const PixelBuffer black(1, 1, format);
    if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture")) {
        glClearTexImage(texture->m_name, 0, gl.format, gl.type, black.Data());
    } else {
        std::vector<std::uint8_t> zeros(static_cast<size_t>(width) * height * BytesPerPixel(format));
        // The pixel count fits a UINT: at most 8192 * 8192 = 67108864.
        FillUnusedAlpha(format, zeros.data(), width * height);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), gl.format, gl.type, zeros.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        // Dropping the reference runs the destructor, which deletes the GL name and unregisters
        // the texture.
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level != 0) {
        return D3DERR_INVALIDCALL;
    }
    return m_level.GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The level is a member of the texture and forwards its count, so this reference keeps the
    // whole texture alive while the caller holds the surface.
    m_level.AddRef();
    *surface = &m_level;
    return D3D_OK;
}

// Locking touches only the memory copy; GL sees the change at UnlockRect. The flags are ignored,
// so a read-only lock is uploaded on unlock too.
HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    // Default-pool textures (render targets) have no lockable copy.
    if (level != 0 || m_level.Desc().Pool != D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    return m_pixels.Lock(locked, rect);
}

HRESULT GlTexture::UnlockRect(UINT level) {
    if (level != 0 || m_level.Desc().Pool != D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = m_pixels.Unlock();
    if (FAILED(hr)) {
        return hr;
    }
    // An orphaned texture skips the upload and the unlock still succeeds, with the pixels kept in
    // memory.
    if (BindContext()) {
        GlFormat gl;
        // The result needs no check, because Create refused formats that ColorFormatOf doesn't
        // know.
        ColorFormatOf(Format(), &gl);
        const RECT& r = m_pixels.LockedRect();
        glBindTexture(GL_TEXTURE_2D, m_name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (m_storagePending) {
            // Outside the first lock the copy is still as made (black, unused bits set), so
            // one upload of all of it makes the storage and its first contents.
            m_storagePending = false;
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat),
                         static_cast<GLsizei>(m_pixels.Width()),
                         static_cast<GLsizei>(m_pixels.Height()), 0, gl.format, gl.type,
                         m_pixels.Data());
            glBindTexture(GL_TEXTURE_2D, 0);
            return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
        }
        // Makes GL step by full rows of the copy while reading only the locked columns. This
        // relies on the pitch being the width times the bytes per pixel, without padding. For a
        // 64-pixel-wide, 4-byte format locked at left 8, top 4, the first byte is 4 * 256 + 8 * 4
        // = 1056.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_pixels.Width()));
        const std::uint8_t* first = m_pixels.Data() +
                                    static_cast<size_t>(r.top) * m_pixels.Pitch() +
                                    static_cast<size_t>(r.left) * BytesPerPixel(Format());
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        gl.format, gl.type, first);
        // The row length is context state and would skew later uploads that expect tightly packed
        // rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return D3D_OK;
}

std::string GlTexture::Describe() const {
    const D3DSURFACE_DESC& d = m_level.Desc();
    return SizeText(d.Usage & D3DUSAGE_RENDERTARGET ? "render-target texture" : "texture", d.Width,
                    d.Height, d.Format, d.Pool);
}

// Zeroing the name makes a repeated call harmless, as when the destructor follows Orphan.
void GlTexture::DeleteNames() {
    if (m_name != 0) {
        glDeleteTextures(1, &m_name);
        m_name = 0;
    }
}

// GlSurface

GlSurface::GlSurface(GlDevice* device, Kind kind, bool deviceOwned)
    : GlResource(device), m_kind(kind), m_deviceOwned(deviceOwned) {}

GlSurface::~GlSurface() {
    ReleaseNames();
}

GlSurface* GlSurface::Create(GlDevice* device, Kind kind, UINT width, UINT height, D3DFORMAT format,
                             bool deviceOwned) {
    auto* surface = new GlSurface(device, kind, deviceOwned);
    // First creation and a later resize share this path, so the description and storage are set up
    // in one place.
    if (!surface->Recreate(width, height, format)) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// A bad size is refused before anything changes. Past that check the description is replaced, and
// once the context is bound the old GL names are deleted before the format is checked, so a false
// from there leaves no old storage to return to.
bool GlSurface::Recreate(UINT width, UINT height, D3DFORMAT format) {
    if (width == 0 || height == 0 || width > 8192 || height > 8192) {
        return false;
    }
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    switch (m_kind) {
    case Kind::BackBuffer:
        usage = D3DUSAGE_RENDERTARGET;
        break;
    case Kind::Depth:
        usage = D3DUSAGE_DEPTHSTENCIL;
        break;
    case Kind::SystemMemory:
        pool = D3DPOOL_SYSTEMMEM;
        break;
    }
    m_desc = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width,
                             height};
    return MakeStorage();
}

bool GlSurface::MakeStorage() {
    const UINT w = m_desc.Width;
    const UINT h = m_desc.Height;
    // This kind needs no context, so it is handled before BindContext. The old pixels are
    // replaced, not copied over.
    if (m_kind == Kind::SystemMemory) {
        if (!IsColorFormat(m_desc.Format)) {
            return false;
        }
        m_pixels = PixelBuffer(w, h, m_desc.Format);
        return true;
    }
    if (!BindContext()) {
        return false;
    }
    DeleteNames();
    Device()->InvalidateBindings();
    if (m_kind == Kind::Depth) {
        if (!IsDepthFormat(m_desc.Format)) {
            return false;
        }
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        // D16 gets a 16-bit depth buffer without stencil; the other accepted depth formats share
        // 24-bit depth with 8-bit stencil. The contents are undefined until the first clear.
        glRenderbufferStorage(GL_RENDERBUFFER,
                              m_desc.Format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16
                                                          : GL_DEPTH24_STENCIL8,
                              static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        GlFormat gl;
        if (!ColorFormatOf(m_desc.Format, &gl)) {
            return false;
        }
        // The back buffer is a texture rather than a renderbuffer, which is what ColorTexture
        // hands out.
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Black, with the alpha of an opaque format at 1 from the start.
        std::vector<std::uint8_t> initial(static_cast<size_t>(w) * h *
                                          BytesPerPixel(m_desc.Format));
        FillUnusedAlpha(m_desc.Format, initial.data(), w * h);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internalFormat),
                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, gl.format, gl.type,
                     initial.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return glGetError() == GL_NO_ERROR;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (m_kind != Kind::SystemMemory) {
        return D3DERR_INVALIDCALL;
    }
    return m_pixels.Lock(locked, rect);
}

HRESULT GlSurface::UnlockRect() {
    if (m_kind != Kind::SystemMemory) {
        return D3DERR_INVALIDCALL;
    }
    // Nothing is uploaded here, since this kind has no GL object; the device reaches the pixels
    // through Memory().
    return m_pixels.Unlock();
}

std::string GlSurface::Describe() const {
    const char* what = m_kind == Kind::Depth        ? "depth-stencil surface"
                       : m_kind == Kind::BackBuffer ? "back buffer"
                                                    : "surface";
    return SizeText(what, m_desc.Width, m_desc.Height, m_desc.Format, m_desc.Pool);
}

// At most one of the two names is set, depending on the kind, and a system-memory surface has
// neither.
void GlSurface::DeleteNames() {
    if (m_texture != 0) {
        glDeleteTextures(1, &m_texture);
        m_texture = 0;
    }
    if (m_renderbuffer != 0) {
        glDeleteRenderbuffers(1, &m_renderbuffer);
        m_renderbuffer = 0;
    }
}

// GlBuffer

GlBuffer::GlBuffer(GlDevice* device, UINT length, DWORD usage, D3DPOOL pool)
    : GlResource(device), m_bytes(length, 0), m_usage(usage), m_pool(pool) {}

GlBuffer::~GlBuffer() {
    ReleaseNames();
}

// Separate from the constructor so that failure can be reported. Call it once per buffer, as it
// generates a name without deleting an earlier one.
bool GlBuffer::MakeStorage() {
    if (!BindContext()) {
        return false;
    }
    glGenBuffers(1, &m_name);
    // Index buffers go through this target too. GL buffers aren't tied to one target, and binding
    // to GL_ELEMENT_ARRAY_BUFFER would change the current vertex array object.
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data(),
                 (m_usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Allows one lock at a time and returns a pointer straight into m_bytes, whose length is fixed at
// construction, so the pointer stays valid.
HRESULT GlBuffer::LockBytes(UINT offset, UINT size, void** data) {
    if (data == nullptr || m_locked) {
        return D3DERR_INVALIDCALL;
    }
    UINT length = static_cast<UINT>(m_bytes.size());
    if (offset > length) {
        return D3DERR_INVALIDCALL;
    }
    // Size 0 means the rest of the buffer: with 100 bytes and offset 40 it becomes 60. At offset
    // 100 it stays 0, which still counts as a lock but uploads nothing.
    if (size == 0) {
        size = length - offset;
    }
    // Comparing with the remainder avoids overflow: offset 16 plus size 0xFFFFFFF8 would wrap to 8
    // and pass a check on the sum. The offset check above keeps the subtraction from wrapping.
    if (size > length - offset) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT GlBuffer::UnlockBytes() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    // Only the range remembered by LockBytes is sent. An orphaned buffer skips this but still
    // unlocks, and its bytes stay readable through Bytes().
    if (m_lockSize > 0 && BindContext()) {
        glBindBuffer(GL_ARRAY_BUFFER, m_name);
        glBufferSubData(GL_ARRAY_BUFFER, m_lockOffset, m_lockSize, m_bytes.data() + m_lockOffset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return D3D_OK;
}

void GlBuffer::DeleteNames() {
    if (m_name != 0) {
        glDeleteBuffers(1, &m_name);
        m_name = 0;
    }
}

std::string GlVertexBuffer::Describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "vertex buffer of %zu bytes, FVF 0x%X", Bytes().size(), m_fvf);
    return text;
}

std::string GlIndexBuffer::Describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "index buffer of %zu bytes", Bytes().size());
    return text;
}

// GlShader

GlShader::GlShader(GlDevice* device, TranslatedShader translated, GLuint shader)
    : GlResource(device), m_translated(std::move(translated)), m_shader(shader),
      m_id(device->NextShaderId()) {}

GlShader::~GlShader() {
    if (Device() != nullptr && BindContext()) {
        // Comes before DeleteNames so the device can still use this shader's id and GL name. The
        // vertex or pixel shader part is already destroyed, so ForgetShader must not call
        // Describe.
        Device()->ForgetShader(this);
        DeleteNames();
    }
}

void GlShader::DeleteNames() {
    if (m_shader != 0) {
        // GL only marks a shader for deletion while it is attached to a program, and frees it once
        // it is detached.
        glDeleteShader(m_shader);
        m_shader = 0;
    }
}

} // namespace qzd3d9::gl
