/*
 * Implements a Direct3D 9 device and its resources over plain memory: calls are checked and many
 * are noted as text in the script, but nothing is drawn. Resources add themselves to live counts
 * when made and leave them when destroyed, and Reset consults the default-pool count before going
 * on. Restore builds the device's own surfaces and default state, for a new device as well as in
 * Reset. Draws check the bound buffers and their ranges, and shaders are translated only to accept
 * or refuse them. Tests can queue results for Reset, Clear, Present and TestCooperativeLevel.
 */
#include "platform/d3d9/fake/FakeDevice.h"

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/ShaderTranslate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qzd3d9::fake {

// Kept outside Script, so Install has to zero it separately. It is the number Reset looks at.
int& LiveDefaultPool() {
    static int count = 0;
    return count;
}

namespace {

// Moves two counts: liveObjects for every object, and LiveDefaultPool only for default-pool
// objects that the engine has to release before a Reset. Passing false for counts keeps the
// device's own surfaces out of the second.
void CountLive(D3DPOOL pool, int delta, bool counts = true) {
    GetScript().liveObjects += delta;
    if (pool == D3DPOOL_DEFAULT && counts) {
        LiveDefaultPool() += delta;
    }
}

} // namespace

// Objects

FakeSurface::FakeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         IUnknown* container, bool deviceOwned)
    : m_desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height},
      m_pixels(width, height, IsColorFormat(format) ? format : D3DFMT_UNKNOWN),
      m_container(container), m_deviceOwned(deviceOwned) {
    // A surface inside a texture is not counted, because the texture already counts for both. The
    // destructor tests the same condition, so each object is taken off exactly as it was added.
    if (container == nullptr) {
        CountLive(pool, 1, !deviceOwned);
    }
}

FakeSurface::~FakeSurface() {
    if (m_container == nullptr) {
        CountLive(m_desc.Pool, -1, !m_deviceOwned);
    }
}

// A texture's level has no lifetime of its own: its references are the texture's, so holding the
// surface keeps the whole texture alive.
ULONG FakeSurface::AddRef() {
    return m_container ? m_container->AddRef() : ComObject::AddRef();
}

ULONG FakeSurface::Release() {
    return m_container ? m_container->Release() : ComObject::Release();
}

HRESULT FakeSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    // Default-pool memory cannot be locked here. FakeTexture::LockRect comes through this method
    // as well, so the rule covers default-pool textures too.
    if (m_desc.Pool == D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    return m_pixels.Lock(locked, rect);
}

HRESULT FakeSurface::UnlockRect() {
    return m_pixels.Unlock();
}

FakeTexture::FakeTexture(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool)
    : m_level(new FakeSurface(width, height, format, usage, pool, this)) {
    CountLive(pool, 1);
}

FakeTexture::~FakeTexture() {
    // The pool is read from the level, so this must come before the delete.
    CountLive(m_level->Desc().Pool, -1);
    // The level counts with the texture; it is deleted directly.
    delete m_level;
}

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // There is a single level, whatever count CreateTexture was asked for, so any index but 0 is
    // refused.
    return level == 0 ? m_level->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The caller's reference is taken on the texture, which is also where the surface's own
    // Release will give it back.
    AddRef();
    *surface = m_level;
    return D3D_OK;
}

HRESULT FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    return level == 0 ? m_level->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT FakeTexture::UnlockRect(UINT level) {
    return level == 0 ? m_level->UnlockRect() : D3DERR_INVALIDCALL;
}

namespace {

// Shared by vertex and index buffers. One lock may be open at a time, and the flag is set only
// once all checks have passed, so a refused lock needs no Unlock.
HRESULT LockBytes(std::vector<std::uint8_t>& bytes, bool& locked, UINT offset, UINT size,
                  void** data) {
    // Checking the offset first keeps the subtractions below from wrapping. An offset equal to the
    // size passes and can only give an empty range.
    if (data == nullptr || locked || offset > bytes.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Size 0 asks for everything from the offset on: in a 100-byte buffer, offset 40 with size 0
    // locks 60 bytes, while offset 40 with size 61 is refused.
    if (size == 0) {
        size = static_cast<UINT>(bytes.size()) - offset;
    }
    if (size > bytes.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *data = bytes.data() + offset;
    return D3D_OK;
}

} // namespace

FakeVertexBuffer::FakeVertexBuffer(UINT length, D3DPOOL pool) : m_bytes(length), m_pool(pool) {
    CountLive(pool, 1);
}
FakeVertexBuffer::~FakeVertexBuffer() {
    CountLive(m_pool, -1);
}
HRESULT FakeVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
    return LockBytes(m_bytes, m_locked, offset, size, data);
}
HRESULT FakeVertexBuffer::Unlock() {
    // An Unlock without a matching Lock is an error, which lets a test notice unbalanced calls.
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    return D3D_OK;
}

FakeIndexBuffer::FakeIndexBuffer(UINT length, D3DFORMAT format, D3DPOOL pool)
    : m_bytes(length), m_format(format), m_pool(pool) {
    CountLive(pool, 1);
}
FakeIndexBuffer::~FakeIndexBuffer() {
    CountLive(m_pool, -1);
}
HRESULT FakeIndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
    return LockBytes(m_bytes, m_locked, offset, size, data);
}
HRESULT FakeIndexBuffer::Unlock() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    return D3D_OK;
}

// Shader objects carry no code; they exist to be bound and counted. They count as managed, so they
// never hold up a Reset.
FakeVertexShader::FakeVertexShader() {
    CountLive(D3DPOOL_MANAGED, 1);
}
FakeVertexShader::~FakeVertexShader() {
    CountLive(D3DPOOL_MANAGED, -1);
}
FakePixelShader::FakePixelShader() {
    CountLive(D3DPOOL_MANAGED, 1);
}
FakePixelShader::~FakePixelShader() {
    CountLive(D3DPOOL_MANAGED, -1);
}

// Device

FakeDevice::FakeDevice(const D3DPRESENT_PARAMETERS& params) : m_params(params) {
    // The device counts itself among the live objects, under the managed pool so that its own
    // Reset is not affected.
    CountLive(D3DPOOL_MANAGED, 1);
    Restore(params);
}

FakeDevice::~FakeDevice() {
    // Bindings go first, then the device's own references to its two surfaces. The release line is
    // written last, after any lines or counts those releases cause.
    m_renderTarget.Reset();
    m_depthStencil.Reset();
    UnbindResources();
    if (m_backBuffer != nullptr) {
        m_backBuffer->Release();
    }
    if (m_autoDepth != nullptr) {
        m_autoDepth->Release();
    }
    CountLive(D3DPOOL_MANAGED, -1);
    GetScript().calls.push_back("Device::Release");
}

// Formats into a fixed buffer; a line longer than 255 characters is cut off, not overrun. The
// arguments must match the format as with printf.
void FakeDevice::Record(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    GetScript().calls.push_back(line);
}

// Same as Record, but silent when the script turns recordStates off. The formatting is repeated
// because an ellipsis cannot be passed on to another variadic function.
void FakeDevice::RecordState(const char* format, ...) {
    if (!GetScript().recordStates) {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    GetScript().calls.push_back(line);
}

// Puts the device into its just-created state for the given parameters. Called by the constructor
// and by Reset once nothing can refuse any more, since the old surfaces are given up straight
// away.
void FakeDevice::Restore(const D3DPRESENT_PARAMETERS& params) {
    m_params = params;
    if (m_backBuffer != nullptr) {
        m_backBuffer->Release();
    }
    if (m_autoDepth != nullptr) {
        m_autoDepth->Release();
        // Cleared because a new depth surface is made only when the parameters ask for one;
        // otherwise the pointer to the released surface would stay and be bound below. The back
        // buffer needs no such step, as it is always replaced.
        m_autoDepth = nullptr;
    }
    // The device's own surfaces are not the engine's default-pool objects.
    m_backBuffer =
        new FakeSurface(params.BackBufferWidth, params.BackBufferHeight, params.BackBufferFormat,
                        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, nullptr, true);
    if (params.EnableAutoDepthStencil) {
        m_autoDepth = new FakeSurface(params.BackBufferWidth, params.BackBufferHeight,
                                      params.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                      D3DPOOL_DEFAULT, nullptr, true);
    }
    // The defaults depend on whether there is a depth buffer and on the back buffer's size, so
    // both come from the new parameters.
    m_state.SetDefaults(params.EnableAutoDepthStencil != 0, params.BackBufferWidth,
                        params.BackBufferHeight);
    // Bound again because the targets set before still refer to the old surfaces. Without an
    // automatic depth surface the second call passes null.
    m_renderTarget.Set(m_backBuffer);
    m_depthStencil.Set(m_autoDepth);
    UnbindResources();
}

HRESULT FakeDevice::TestCooperativeLevel() {
    HRESULT hr = D3D_OK;
    // hr stays D3D_OK unless the test queued a result, so an unscripted device is never lost.
    TakeScripted(Switches().testCooperativeLevelResults, &hr);
    Record("TestCooperativeLevel=0x%08X", static_cast<unsigned>(hr));
    return hr;
}

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = GetScript().caps;
    return D3D_OK;
}

HRESULT FakeDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *mode = GetScript().displayMode;
    // The mode is written even when the scripted result is a failure, unlike in
    // GetAdapterDisplayMode, which writes it only on success.
    return GetScript().displayModeResult;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (params == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    Record("Reset(%ux%u,%s)", params->BackBufferWidth, params->BackBufferHeight,
           params->Windowed ? "windowed" : "full-screen");
    HRESULT hr = D3D_OK;
    // A queued failure ends the call before anything changes, so surfaces, states and bindings
    // survive. A queued success goes on to the check of live objects like an unscripted call.
    if (TakeScripted(GetScript().resetResults, &hr) && FAILED(hr)) {
        return hr;
    }
    // Default-pool objects must be released before a Reset. With strictReset a leftover one
    // refuses the call; without it the count is only logged. Restore's own unbinding comes later
    // and cannot lower the count in time for this test.
    if (LiveDefaultPool() > 0) {
        if (Switches().strictReset) {
            Log("Reset refused: %d default-pool objects are alive", LiveDefaultPool());
            return D3DERR_INVALIDCALL;
        }
        Log("Reset while %d default-pool objects are alive", LiveDefaultPool());
    }
    Restore(*params);
    return D3D_OK;
}

HRESULT FakeDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    HRESULT hr = D3D_OK;
    TakeScripted(Switches().presentResults, &hr);
    Record("Present=0x%08X", static_cast<unsigned>(hr));
    return hr;
}

HRESULT FakeDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE,
                                  IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The caller gets a reference of its own and has to release it; the device keeps the one it
    // made.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    Record("CreateTexture(%ux%u,usage=%u,format=%u,pool=%u)", width, height, usage, format, pool);
    // Render targets are accepted only in the default pool, and depth formats are not accepted at
    // all.
    if (texture == nullptr || width == 0 || height == 0 || !IsColorFormat(format) ||
        ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    // Imitates hardware limited to powers of two: a request for 100x60 becomes 128x64. The
    // recorded line keeps the requested size, and the real one is seen through GetLevelDesc.
    if (Switches().roundTexturesToPow2) {
        width = RoundUpToPow2(width);
        height = RoundUpToPow2(height);
    }
    *texture = new FakeTexture(width, height, format, usage & D3DUSAGE_RENDERTARGET, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*) {
    Record("CreateVertexBuffer(%u,usage=0x%X,fvf=0x%X,pool=%u)", length, usage, fvf, pool);
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new FakeVertexBuffer(length, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*) {
    Record("CreateIndexBuffer(%u,usage=0x%X,format=%u,pool=%u)", length, usage, format, pool);
    // Only the two index formats pass, which lets DrawIndexedPrimitive treat everything that is
    // not 16-bit as 4 bytes wide.
    if (buffer == nullptr || length == 0 ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new FakeIndexBuffer(length, format, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                              IDirect3DSurface9** surface, HANDLE*) {
    Record("CreateDepthStencilSurface(%ux%u,format=%u)", width, height, format);
    // The surface made here lives in the default pool and is not device-owned, so unlike the
    // automatic one it must be released before Reset.
    if (surface == nullptr || width == 0 || height == 0 || !IsDepthFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    *surface =
        new FakeSurface(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, nullptr);
    return D3D_OK;
}

HRESULT FakeDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DSurface9** surface,
                                                HANDLE*) {
    // Only system memory is accepted, the pool GetRenderTargetData demands of its destination.
    if (surface == nullptr || width == 0 || height == 0 || pool != D3DPOOL_SYSTEMMEM ||
        !IsColorFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new FakeSurface(width, height, format, 0, pool, nullptr);
    return D3D_OK;
}

HRESULT FakeDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                        IDirect3DSurface9* destSurface) {
    // The cast turns a null or foreign surface into null, so one test below refuses both.
    auto* source = dynamic_cast<FakeSurface*>(renderTarget);
    auto* dest = dynamic_cast<FakeSurface*>(destSurface);
    if (source == nullptr || dest == nullptr ||
        (source->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0 ||
        dest->Desc().Pool != D3DPOOL_SYSTEMMEM || source->Desc().Width != dest->Desc().Width ||
        source->Desc().Height != dest->Desc().Height ||
        source->Desc().Format != dest->Desc().Format) {
        return D3DERR_INVALIDCALL;
    }
    // Equal size and format were required above, so both pixel stores have the same layout and one
    // block copy is enough.
    std::memcpy(dest->Pixels().Data(), source->Pixels().Data(), dest->Pixels().Size());
    return D3D_OK;
}

HRESULT FakeDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    auto* target = dynamic_cast<FakeSurface*>(surface);
    if (index != 0 || target == nullptr || (target->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0) {
        return D3DERR_INVALIDCALL;
    }
    m_renderTarget.Set(surface);
    // A new target resets the viewport to its full area with depth 0 to 1, as Direct3D 9 does, so
    // a custom viewport must be set after the target.
    m_state.viewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0, 1};
    Record("SetRenderTarget(0,%ux%u)", target->Desc().Width, target->Desc().Height);
    return D3D_OK;
}

HRESULT FakeDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_renderTarget.Share();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT FakeDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    // Null is allowed and leaves no depth buffer, after which GetDepthStencilSurface answers
    // D3DERR_NOTFOUND.
    m_depthStencil.Set(surface);
    return D3D_OK;
}

HRESULT FakeDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_depthStencil.Share();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT FakeDevice::BeginScene() {
    Record("BeginScene");
    // Scenes do not nest: a second BeginScene fails and leaves the first open. The draw calls do
    // not consult this flag.
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return D3D_OK;
}

HRESULT FakeDevice::EndScene() {
    Record("EndScene");
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

HRESULT FakeDevice::Clear(DWORD count, const RECT*, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) {
    // Only the call is noted; the pixels of the target stay as they are.
    Record("Clear(%u,0x%X,0x%08X,%g,%u)", count, flags, color, z, stencil);
    HRESULT hr = D3D_OK;
    TakeScripted(GetScript().clearResults, &hr);
    return hr;
}

HRESULT FakeDevice::SetMaterial(const D3DMATERIAL9* material) {
    RecordState("SetMaterial");
    return StateDevice::SetMaterial(material);
}

HRESULT FakeDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = m_state.Transform(state);
    if (slot == nullptr || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Recorded after the checks, so a refused transform leaves no line. SetRenderState and the
    // other setters that let m_state decide record first, so their refused calls do appear.
    RecordState("SetTransform(%u)", state);
    *slot = *matrix;
    return D3D_OK;
}

HRESULT FakeDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_state.viewport = *viewport;
    return D3D_OK;
}

HRESULT FakeDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    RecordState("SetRenderState(%u,%u)", state, value);
    return m_state.SetRenderState(state, value);
}

HRESULT FakeDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kD3DSamplerCount) {
        return D3DERR_INVALIDCALL;
    }
    RecordState("SetTexture(%u,%s)", stage, texture ? "texture" : "null");
    m_textures[stage].Set(texture);
    return D3D_OK;
}

HRESULT FakeDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    RecordState("SetTextureStageState(%u,%u,%u)", stage, type, value);
    return m_state.SetStageState(stage, type, value);
}

HRESULT FakeDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    RecordState("SetSamplerState(%u,%u,%u)", sampler, type, value);
    return m_state.SetSamplerState(sampler, type, value);
}

HRESULT FakeDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    Record("DrawPrimitive(%u,%u,%u)", type, startVertex, primitiveCount);
    // A zero count is treated as an error, so an empty draw is refused.
    UINT count = IndexCountOf(type, primitiveCount);
    if (count == 0 || !m_stream || m_streamStride == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The cast is unchecked: a bound vertex buffer must have come from this fake's
    // CreateVertexBuffer.
    auto* vb = static_cast<FakeVertexBuffer*>(m_stream.Get());
    size_t size = vb->Bytes().size();
    // Whole vertices after the offset: 100 bytes, offset 20 and stride 16 give 5. Starting at 2
    // with 3 vertices fits, starting at 3 does not. An offset past the end gives 0 instead of a
    // wrapped difference.
    UINT vertices = m_streamOffset > size ? 0 : UINT((size - m_streamOffset) / m_streamStride);
    // The start is compared first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow.
    return startVertex <= vertices && count <= vertices - startVertex ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                         UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) {
    Record("DrawIndexedPrimitive(%u,%d,%u,%u,%u,%u)", type, baseVertexIndex, minVertexIndex,
           numVertices, startIndex, primitiveCount);
    UINT count = IndexCountOf(type, primitiveCount);
    FvfLayout layout = ParseFvf(m_state.fvf);
    // The stride may exceed what the FVF needs, since extra bytes are skipped, but a smaller one
    // would make vertices overlap.
    if (count == 0 || !m_stream || !m_indices || m_streamStride == 0 || !layout.drawable ||
        m_streamStride < layout.stride) {
        return D3DERR_INVALIDCALL;
    }
    auto* vb = static_cast<FakeVertexBuffer*>(m_stream.Get());
    auto* ib = static_cast<FakeIndexBuffer*>(m_indices.Get());
    size_t indexSize = ib->Format() == D3DFMT_INDEX16 ? 2 : 4;
    // Checks the index range before any index is read: 12 bytes of 16-bit indices hold 6, so start
    // 3 with count 3 fits and start 4 does not.
    size_t available = ib->Bytes().size() / indexSize;
    if (startIndex > available || count > available - startIndex) {
        return D3DERR_INVALIDCALL;
    }
    size_t size = vb->Bytes().size();
    UINT vertices = m_streamOffset > size ? 0 : UINT((size - m_streamOffset) / m_streamStride);
    // Limits the indices by what the vertex buffer really holds. The caller's minVertexIndex and
    // numVertices are recorded but play no part in the decision.
    return IndicesInRange(ib->Bytes().data(), ib->Format(), startIndex, count, baseVertexIndex,
                          vertices)
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                           UINT numVertices, UINT primitiveCount,
                                           const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride) {
    Record("DrawIndexedPrimitiveUP(%u,%u,%u,%u,stride=%u)", type, minVertexIndex, numVertices,
           primitiveCount, vertexStride);
    UINT count = IndexCountOf(type, primitiveCount);
    // Direct3D 9 leaves stream 0 and the indices unset after this call. Here that happens before
    // the checks, so even a refused draw loses them and the next buffered draw needs them set
    // again.
    m_stream.Reset();
    m_indices.Reset();
    FvfLayout layout = ParseFvf(m_state.fvf);
    // The last condition keeps minVertexIndex + numVertices, used as the limit below, from
    // wrapping past 32 bits. With a minimum of 4 and 8 vertices that limit is 12.
    if (!layout.drawable || vertexStride < layout.stride ||
        numVertices > 0xFFFFFFFFu - minVertexIndex) {
        return D3DERR_INVALIDCALL;
    }
    if (count == 0 || indexData == nullptr || vertexData == nullptr || vertexStride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    return IndicesInRange(indexData, indexFormat, 0, count, 0, minVertexIndex + numVertices)
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetFVF(DWORD fvf) {
    RecordState("SetFVF(0x%X)", fvf);
    m_state.fvf = fvf;
    return D3D_OK;
}

HRESULT FakeDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) {
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    RecordState("SetStreamSource(0,%s,%u,%u)", buffer ? "buffer" : "null", offset, stride);
    // A null buffer is accepted; the draws that read the stream then fail until another one is
    // set.
    m_stream.Set(buffer);
    m_streamOffset = offset;
    m_streamStride = stride;
    return D3D_OK;
}

HRESULT FakeDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    RecordState("SetIndices(%s)", buffer ? "buffer" : "null");
    m_indices.Set(buffer);
    return D3D_OK;
}

namespace {

// Runs the full translation and throws the result away, so creation fails for any shader that
// TranslateShader rejects, with the reason in the log.
bool CheckShader(const DWORD* function, UINT byteLength, bool vertex) {
    TranslatedShader translated;
    std::string error;
    if (!TranslateShader(function, byteLength, vertex, &translated, &error)) {
        Log("%s shader refused: %s", vertex ? "vertex" : "pixel", error.c_str());
        return false;
    }
    return true;
}

} // namespace

HRESULT FakeDevice::CreateVertexShader(const DWORD* function, UINT byteLength,
                                       IDirect3DVertexShader9** shader) {
    Record("CreateVertexShader(%u bytes)", byteLength);
    // The null test comes first, so without a destination the translation is not even tried.
    if (shader == nullptr || !CheckShader(function, byteLength, true)) {
        return D3DERR_INVALIDCALL;
    }
    *shader = new FakeVertexShader();
    return D3D_OK;
}

HRESULT FakeDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    RecordState("SetVertexShader(%s)", shader ? "shader" : "null");
    m_vertexShader.Set(shader);
    return D3D_OK;
}

HRESULT FakeDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    // The range is judged by m_state afterwards, so a refused one is still recorded. The values
    // themselves are not part of the line.
    RecordState("SetVertexShaderConstantF(%u,%u)", start, count);
    return m_state.SetVertexConstants(start, data, count);
}

HRESULT FakeDevice::CreatePixelShader(const DWORD* function, UINT byteLength,
                                      IDirect3DPixelShader9** shader) {
    Record("CreatePixelShader(%u bytes)", byteLength);
    if (shader == nullptr || !CheckShader(function, byteLength, false)) {
        return D3DERR_INVALIDCALL;
    }
    *shader = new FakePixelShader();
    return D3D_OK;
}

HRESULT FakeDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    RecordState("SetPixelShader(%s)", shader ? "shader" : "null");
    m_pixelShader.Set(shader);
    return D3D_OK;
}

HRESULT FakeDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    RecordState("SetPixelShaderConstantF(%u,%u)", start, count);
    return m_state.SetPixelConstants(start, data, count);
}

} // namespace qzd3d9::fake
