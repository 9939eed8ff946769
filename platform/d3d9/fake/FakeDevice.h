/*
 * Keeps a Direct3D 9 device and its objects in plain memory, so that code written against the
 * interfaces can run and have its calls recorded. FakeDevice builds on StateDevice and hands out
 * the surfaces, textures, buffers and shaders declared here, which take their reference counting
 * from ComObject. Pixels and bytes written through a lock stay readable through Pixels and Bytes.
 * All of it shares the count behind LiveDefaultPool, so default-pool objects must be released
 * before a strict Reset.
 */
#pragma once
// The recording fake's device and its objects: the state rules of the real backend over
// memory, without drawing.

#include "platform/d3d9/ComObject.h"
#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/PixelBuffer.h"
#include "platform/d3d9/StateDevice.h"
#include "platform/d3d9/fake/FakeD3D9.h"

#include <array>
#include <vector>

namespace qzd3d9::fake {

// One class serves several roles: a texture's level, which has a container; the device's own back
// buffer or depth, marked deviceOwned; and a surface the engine asked for. The role is fixed in
// the constructor.
class FakeSurface final : public ComObject<IDirect3DSurface9> {
public:
    // The device's own back buffer and depth are not the engine's default-pool objects.
    FakeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                IUnknown* container, bool deviceOwned = false);
    ~FakeSurface() override;
    // Overridden as a pair because a level's references belong to its container. Both must pick
    // the same counter: an AddRef on the texture matched by a Release on the level would keep the
    // texture alive and free the level too early.
    ULONG AddRef() override;
    ULONG Release() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    // Gives mutable access without going through LockRect. The reference lasts only as long as the
    // surface.
    PixelBuffer& Pixels() { return m_pixels; }

private:
    D3DSURFACE_DESC m_desc;
    PixelBuffer m_pixels;
    // A texture level counts with its texture.
    IUnknown* m_container;
    bool m_deviceOwned;
};

class FakeTexture final : public ComObject<IDirect3DTexture9> {
public:
    FakeTexture(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
    ~FakeTexture() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    // The answer is fixed, whatever level count CreateTexture was asked for, because m_level is
    // the whole texture and there is no mip chain.
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

private:
    // The texture and its level point at each other with plain pointers, this one and the level's
    // m_container. Counted references both ways would form a cycle that never reaches zero.
    FakeSurface* m_level;
};

class FakeVertexBuffer final : public ComObject<IDirect3DVertexBuffer9> {
public:
    FakeVertexBuffer(UINT length, D3DPOOL pool);
    ~FakeVertexBuffer() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_locked = false;
    D3DPOOL m_pool;
};

class FakeIndexBuffer final : public ComObject<IDirect3DIndexBuffer9> {
public:
    FakeIndexBuffer(UINT length, D3DFORMAT format, D3DPOOL pool);
    ~FakeIndexBuffer() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Needed to read Bytes, as the bytes alone do not give the index width: 12 bytes are six
    // indices in D3DFMT_INDEX16 but three in D3DFMT_INDEX32.
    D3DFORMAT Format() const { return m_format; }

private:
    std::vector<std::uint8_t> m_bytes;
    D3DFORMAT m_format;
    bool m_locked = false;
    D3DPOOL m_pool;
};

// The constructor takes no bytecode, so an object carries nothing of the function it was created
// from and serves as an identity to bind and count references on.
class FakeVertexShader final : public ComObject<IDirect3DVertexShader9> {
public:
    FakeVertexShader();
    ~FakeVertexShader() override;
};

class FakePixelShader final : public ComObject<IDirect3DPixelShader9> {
public:
    FakePixelShader();
    ~FakePixelShader() override;
};

class FakeDevice final : public StateDevice {
public:
    explicit FakeDevice(const D3DPRESENT_PARAMETERS& params);
    ~FakeDevice() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE*) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE*) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9** surface,
                                      HANDLE*) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE*) override;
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
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    // Indices and vertices come from the caller's memory instead of the buffers set by SetIndices
    // and SetStreamSource.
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
    // The count is in registers of four floats, so data must hold 4 * count values: a count of 3
    // means 12 floats.
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT CreatePixelShader(const DWORD* function, UINT byteLength,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;

    const D3DPRESENT_PARAMETERS& Params() const { return m_params; }

private:
    // The attribute lets the compiler check the arguments against the format. In a member function
    // the hidden this is argument 1, so the format string is 2 and the variable arguments start at
    // 3; a new parameter before format means raising both.
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void RecordState(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Restore(const D3DPRESENT_PARAMETERS& params);

    D3DPRESENT_PARAMETERS m_params;
    // These two are plain pointers, so the device must release them itself, unlike the ComRef
    // members below, which drop their reference when reset or destroyed.
    FakeSurface* m_backBuffer = nullptr;
    FakeSurface* m_autoDepth = nullptr;
    ComRef<IDirect3DSurface9> m_renderTarget;
    ComRef<IDirect3DSurface9> m_depthStencil;
    bool m_inScene = false;
};

// Default-pool objects alive, for strict Reset.
int& LiveDefaultPool();

} // namespace qzd3d9::fake
