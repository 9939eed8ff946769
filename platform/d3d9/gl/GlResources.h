#pragma once
// The objects a GL device makes. Each registers with its device; when the device goes first,
// it orphans them (their GL names deleted while its context is current) and what is left is
// memory that a later Release frees.

#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/PixelBuffer.h"
#include "platform/d3d9/ShaderTranslate.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qzd3d9::gl {

class GlDevice;

class GlResource {
public:
    explicit GlResource(GlDevice* device);
    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;
    virtual ~GlResource();

    // The device is going: delete the GL names (glAlive: its context is current) and forget
    // the device.
    void Orphan(bool glAlive);
    virtual bool CountsForReset() const { return false; }
    virtual std::string Describe() const = 0;
    GlDevice* Device() const { return m_device; }

protected:
    // Deletes the GL names; the context is current.
    virtual void DeleteNames() = 0;
    // Makes the device's context current; false when the object is orphaned.
    bool BindContext() const;
    // For destructors: deletes the names while the device lives.
    void ReleaseNames();

private:
    GlDevice* m_device;
};

// What the device needs of any surface it is given.
class GlSurfaceBase : public IDirect3DSurface9 {
public:
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    bool IsRenderTarget() const { return (m_desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsDepthStencil() const { return (m_desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
    // The GL texture behind a colour surface, the renderbuffer behind a depth surface.
    virtual GLuint ColorTexture() const { return 0; }
    virtual GLuint DepthRenderbuffer() const { return 0; }
    // System-memory pixels.
    virtual PixelBuffer* Memory() { return nullptr; }

protected:
    D3DSURFACE_DESC m_desc{};
};

class GlTexture final : public ComObject<IDirect3DTexture9>, public GlResource {
public:
    // AtFirstUnlock (managed textures only): the caller's lock and unlock come before any
    // other use, and the unlock makes the storage from the whole copy.
    enum class Storage { Cleared, AtFirstUnlock };
    static HRESULT Create(GlDevice* device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, GlTexture** out, Storage storage = Storage::Cleared);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    GLuint Name() const { return m_name; }
    D3DFORMAT Format() const { return m_level.Desc().Format; }
    bool CountsForReset() const override { return m_level.Desc().Pool == D3DPOOL_DEFAULT; }
    std::string Describe() const override;

protected:
    void DeleteNames() override;

private:
    class Level final : public GlSurfaceBase {
    public:
        explicit Level(GlTexture& owner) : m_owner(owner) {}
        // A level counts with its texture, as Direct3D 9's do.
        ULONG AddRef() override { return m_owner.AddRef(); }
        ULONG Release() override { return m_owner.Release(); }
        HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
            return m_owner.LockRect(0, locked, rect, flags);
        }
        HRESULT UnlockRect() override { return m_owner.UnlockRect(0); }
        GLuint ColorTexture() const override { return m_owner.m_name; }
        void SetDesc(const D3DSURFACE_DESC& desc) { m_desc = desc; }

    private:
        GlTexture& m_owner;
    };

    GlTexture(GlDevice* device, const D3DSURFACE_DESC& desc);
    ~GlTexture() override;

    Level m_level;
    GLuint m_name = 0;
    // Managed textures keep their pixels in Direct3D's layout; a lock hands them out and the
    // unlock uploads what was locked.
    PixelBuffer m_pixels;
    bool m_storagePending = false;
};

// Back buffers, depth-stencil surfaces and system-memory surfaces.
class GlSurface final : public ComObject<GlSurfaceBase>, public GlResource {
public:
    enum class Kind { BackBuffer, Depth, SystemMemory };

    // Null when GL refuses the storage.
    static GlSurface* Create(GlDevice* device, Kind kind, UINT width, UINT height, D3DFORMAT format,
                             bool deviceOwned);
    // New storage at another size or format (the device's own back buffer and depth on Reset).
    bool Recreate(UINT width, UINT height, D3DFORMAT format);

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    GLuint ColorTexture() const override { return m_texture; }
    GLuint DepthRenderbuffer() const override { return m_renderbuffer; }
    PixelBuffer* Memory() override { return m_kind == Kind::SystemMemory ? &m_pixels : nullptr; }

    bool CountsForReset() const override { return !m_deviceOwned && m_kind == Kind::Depth; }
    std::string Describe() const override;

protected:
    void DeleteNames() override;

private:
    GlSurface(GlDevice* device, Kind kind, bool deviceOwned);
    ~GlSurface() override;
    bool MakeStorage();

    Kind m_kind;
    bool m_deviceOwned;
    GLuint m_texture = 0;
    GLuint m_renderbuffer = 0;
    PixelBuffer m_pixels;
};

// Vertex and index buffers keep their bytes, so every draw can be checked against them.
class GlBuffer : public GlResource {
public:
    GlBuffer(GlDevice* device, UINT length, DWORD usage, D3DPOOL pool);
    ~GlBuffer() override;
    HRESULT LockBytes(UINT offset, UINT size, void** data);
    HRESULT UnlockBytes();
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    GLuint Name() const { return m_name; }
    bool MakeStorage();
    bool CountsForReset() const override { return m_pool == D3DPOOL_DEFAULT; }

protected:
    void DeleteNames() override;

private:
    std::vector<std::uint8_t> m_bytes;
    DWORD m_usage;
    D3DPOOL m_pool;
    GLuint m_name = 0;
    bool m_locked = false;
    UINT m_lockOffset = 0;
    UINT m_lockSize = 0;
};

class GlVertexBuffer final : public ComObject<IDirect3DVertexBuffer9>, public GlBuffer {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : GlBuffer(device, length, usage, pool), m_fvf(fvf) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
        return LockBytes(offset, size, data);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    std::string Describe() const override;

private:
    DWORD m_fvf;
};

class GlIndexBuffer final : public ComObject<IDirect3DIndexBuffer9>, public GlBuffer {
public:
    GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : GlBuffer(device, length, usage, pool), m_format(format) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
        return LockBytes(offset, size, data);
    }
    HRESULT Unlock() override { return UnlockBytes(); }
    D3DFORMAT Format() const { return m_format; }
    std::string Describe() const override;

private:
    D3DFORMAT m_format;
};

// A translated shader and its compiled GL shader object.
class GlShader : public GlResource {
public:
    GlShader(GlDevice* device, TranslatedShader translated, GLuint shader);
    ~GlShader() override;
    const TranslatedShader& Translated() const { return m_translated; }
    GLuint Shader() const { return m_shader; }
    std::uint64_t Id() const { return m_id; }

protected:
    void DeleteNames() override;

private:
    TranslatedShader m_translated;
    GLuint m_shader;
    std::uint64_t m_id;
};

class GlVertexShader final : public ComObject<IDirect3DVertexShader9>, public GlShader {
public:
    using GlShader::GlShader;
    std::string Describe() const override { return "vertex shader"; }
};

class GlPixelShader final : public ComObject<IDirect3DPixelShader9>, public GlShader {
public:
    using GlShader::GlShader;
    std::string Describe() const override { return "pixel shader"; }
};

} // namespace qzd3d9::gl
