/*
 * Holds the small RGB picture that goes into a save, and the device resources it is taken through.
 * SetSize fixes the size and the pixel array, CreateResources builds the render target for that
 * size, BeginRender points the device at it, and Capture copies the drawn frame, or a loaded image
 * file, into the array that Save writes. Load changes the size without rebuilding the target, so
 * CreateResources has to follow, as AfterLoad does. The file image is kept apart from the
 * resources that depend on the size.
 */
#include "game/state/SnapImage.h"

#include "engine/core/QZSingleton.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/PixelAccess.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZZBuffer.h"
#include "game/state/RgbRows.h"
#include "game/state/StateLog.h"
#include "platform/d3d9/D3DX.h"

#include <algorithm>
#include <cstring>

namespace {

// The virtual screen the snap is scaled from.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

// D3DFMT_UNKNOWN stands for missing device info; CreateResources and LoadFromFile test for it
// before they make anything.
D3DFORMAT OpaqueRenderTargetFormat() {
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    return info != nullptr ? info->m_opaqueRenderTarget.m_format : D3DFMT_UNKNOWN;
}

} // namespace

CSnapImage::~CSnapImage() {
    Release();
}

// The order and the widths here must match Load. A 160 x 120 picture puts 57600 pixel bytes after
// the two sizes; a 0 x 0 one goes straight from the sizes to the flag.
void CSnapImage::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_width));
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_height));
    const std::size_t bytes = GetPixelBytes();
    if (bytes != 0) {
        out.Write(m_pixels.get(), static_cast<std::uint32_t>(bytes));
    }
    QZLib::WriteLE(out, m_fileFlag);
    QZLib::WriteCString(out, m_fileName);
}

void CSnapImage::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto width = QZLib::ReadLE<std::int32_t>(in);
    const auto height = QZLib::ReadLE<std::int32_t>(in);
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        throw SaveDataLoader3::read_error("SnapImage: size " + std::to_string(width) + " x " +
                                          std::to_string(height));
    }
    // Widened before the product. With both sides at 4096 it is 50331648, so the later cast to 32
    // bits loses nothing.
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 3;
    // Tested before SetSize, so a damaged size cannot cause an allocation larger than the record
    // itself.
    if (bytes > in.GetRemaining()) {
        throw SaveDataLoader3::read_error("SnapImage: " + std::to_string(width) + " x " +
                                          std::to_string(height) + " pixels do not fit the " +
                                          std::to_string(in.GetRemaining()) + " bytes left");
    }
    // The pixels are copied only after the flag and the name have been read too; a throw from
    // either of those reads leaves the present picture whole.
    const unsigned char* pixels = in.Skip(static_cast<std::uint32_t>(bytes));
    const auto flag = QZLib::ReadLE<std::uint8_t>(in);
    std::string name;
    QZLib::ReadCString(name, in);

    SetSize(width, height);
    if (bytes != 0) {
        std::memcpy(m_pixels.get(), pixels, bytes);
    }
    // The running game's image must not stand in for a file that no longer loads.
    m_fileFlag = 0;
    m_fileName.clear();
    RemoveFileSurface();
    // LoadFromFile sets the flag and the name itself, and only on success, so after a failure both
    // keep the cleared values from above.
    if (flag == 1 && !LoadFromFile(name)) {
        WriteStateLog("SnapImage: the image [%s] of the save does not load; the screen is "
                      "captured instead\n",
                      name.c_str());
    }
}

void CSnapImage::Release() {
    FreePixels();
    FreeResources();
}

// Leaves the render target alone: until CreateResources runs again it still has the earlier size.
bool CSnapImage::SetSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    FreePixels();
    m_width = width;
    m_height = height;
    m_widthF = static_cast<float>(width);
    m_heightF = static_cast<float>(height);
    // Computed from m_width and m_height, so it must come after they are set. With a zero side it
    // is 0 and m_pixels stays null.
    const std::size_t bytes = GetPixelBytes();
    if (bytes != 0) {
        // Cleared: a save taken before the first capture must not carry stale memory.
        m_pixels = std::make_unique<unsigned char[]>(bytes);
    }
    return true;
}

void CSnapImage::CreateResources() {
    FreeRenderResources();
    const D3DFORMAT format = OpaqueRenderTargetFormat();
    if (m_width == 0 || m_height == 0 || g_pD3DDevice == nullptr || format == D3DFMT_UNKNOWN) {
        return;
    }
    if (CreateTexture(&m_target, format, UINT(m_width), UINT(m_height), 1) == 0) {
        WriteStateLog("SnapImage: no render target of %d x %d\n", m_width, m_height);
        return;
    }
    // The device may make the texture larger than asked. The depth buffer must cover the whole
    // target, and GetRenderTargetData needs a surface of the same size and format, so both are
    // made from the real description.
    const D3DSURFACE_DESC& desc = g_TextureManager.Get(m_target)->GetDesc();
    m_realWidthF = static_cast<float>(desc.Width);
    m_realHeightF = static_cast<float>(desc.Height);
    if (CreateZBuffer(desc.Width, desc.Height, &m_depth) == 0 ||
        CreateSurface(&m_readBack, desc.Width, desc.Height, desc.Format) == 0) {
        WriteStateLog("SnapImage: no depth buffer or read-back surface of %u x %u\n", desc.Width,
                      desc.Height);
    }
    m_pPixelOperator.reset(CreatePixelOperator(desc.Format));
}

void CSnapImage::GetSize(int& width, int& height) const {
    width = m_width;
    height = m_height;
}

std::size_t CSnapImage::GetPixelBytes() const {
    return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3;
}

void CSnapImage::FreePixels() {
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
    m_widthF = 0.0f;
    m_heightF = 0.0f;
}

void CSnapImage::FreeRenderResources() {
    g_SurfaceManager.Remove(&m_readBack);
    g_ZBufferManager.Remove(&m_depth);
    g_TextureManager.Remove(&m_target);
    m_pPixelOperator.reset();
    m_realWidthF = 0.0f;
    m_realHeightF = 0.0f;
}

void CSnapImage::RemoveFileSurface() {
    g_SurfaceManager.Remove(&m_fileSurface);
}

void CSnapImage::FreeResources() {
    FreeRenderResources();
    RemoveFileSurface();
}

void CSnapImage::BeginRender() {
    CQZDefoTexture* target = g_TextureManager.Get(m_target);
    if (g_pD3DDevice == nullptr || target == nullptr || m_width == 0 || m_height == 0) {
        return;
    }
    D3DXMATRIX projection;
    // Stretches the projection so that the 800 x 600 screen fills just the wanted part of a larger
    // target. With width 200 and a real width of 256 it spans 256 * 800 / 200 = 1024 units, so x =
    // 800 lands on pixel 200. The division is why a zero size returns above. Bottom and top are
    // swapped to make y grow downwards.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, m_realWidthF * kScreenWidth / m_widthF,
                               m_realHeightF * kScreenHeight / m_heightF, 0.0f, 1.0f, 601.0f);
    g_pD3DDevice->SetTransform(D3DTS_PROJECTION, &projection);
    target->SetAsRenderTarget(0);
    CQZZBuffer* depth = g_ZBufferManager.Get(m_depth);
    // Null switches depth buffering off; otherwise the device would keep its former depth buffer,
    // which need not fit this target.
    g_pD3DDevice->SetDepthStencilSurface(depth != nullptr ? depth->GetSurface() : nullptr);
}

// Both sources are reduced to a lockable surface and a pixel operator, and the copy below is
// shared. The failure returns come before the first write to m_pixels.
bool CSnapImage::Capture() {
    CQZSurface* source = nullptr;
    std::unique_ptr<IPixelOperator> fileOperator;
    IPixelOperator* op = nullptr;
    if (m_fileFlag == 0) {
        CQZDefoTexture* target = g_TextureManager.Get(m_target);
        source = g_SurfaceManager.Get(m_readBack);
        if (target == nullptr || source == nullptr || target->GetTexture() == nullptr ||
            source->GetSurface() == nullptr || g_pD3DDevice == nullptr) {
            WriteStateLog("SnapImage: nothing to capture (no render target)\n");
            return false;
        }
        IDirect3DSurface9* level = nullptr;
        if (FAILED(target->GetTexture()->GetSurfaceLevel(0, &level))) {
            WriteStateLog("SnapImage: the render target has no surface\n");
            return false;
        }
        // Copies from video memory to the read-back surface, which can be locked where the render
        // target cannot.
        const HRESULT copied = g_pD3DDevice->GetRenderTargetData(level, source->GetSurface());
        // GetSurfaceLevel added a reference. It is dropped before the result is tested, so the
        // failure path does not leak it.
        level->Release();
        if (FAILED(copied)) {
            WriteStateLog("SnapImage: the render target could not be read back\n");
            return false;
        }
        op = m_pPixelOperator.get();
    } else {
        source = g_SurfaceManager.Get(m_fileSurface);
        if (source == nullptr || source->GetSurface() == nullptr) {
            WriteStateLog("SnapImage: the image [%s] is not there to capture\n",
                          m_fileName.c_str());
            return false;
        }
        fileOperator.reset(CreatePixelOperator(source->GetDesc().Format));
        op = fileOperator.get();
    }
    // Tested before the lock, so this way out needs no Unlock.
    if (op == nullptr) {
        WriteStateLog("SnapImage: no pixel access for the format of the capture\n");
        return false;
    }
    int pitch = 0;
    void* bits = source->Lock(&pitch);
    if (bits == nullptr) {
        WriteStateLog("SnapImage: the capture's source cannot be locked\n");
        return false;
    }
    const D3DSURFACE_DESC& desc = source->GetDesc();
    const int sourceWidth = static_cast<int>(desc.Width);
    const int sourceHeight = static_cast<int>(desc.Height);
    const int width = std::min(m_width, sourceWidth);
    const int height = std::min(m_height, sourceHeight);
    // The row step follows the picture, not the source: a 100 pixel wide image in a 200 pixel wide
    // picture still moves on 600 bytes per row and keeps to the left edge.
    const std::size_t rowBytes = std::size_t(m_width) * 3;
    if (m_pixels && (width < m_width || height < m_height)) {
        // Whatever the source does not cover is black.
        std::memset(m_pixels.get(), 0, GetPixelBytes());
    }
    // When ReadRgbRows returns false, the same rectangle is read pixel by pixel through the
    // operator.
    if (!ReadRgbRows(bits, pitch, desc.Format, width, height, m_pixels.get(), rowBytes)) {
        op->SetBuffer(bits, pitch, sourceWidth, sourceHeight);
        op->SetRect(0, 0, width, height);
        op->BeginRow();
        for (int y = 0; y < height; ++y) {
            unsigned char* row = m_pixels.get() + std::size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                // The picture has no alpha channel, so this value is read and dropped.
                BYTE a = 0;
                op->ReadPixel(&row[x * 3], &row[x * 3 + 1], &row[x * 3 + 2], &a);
            }
            op->NextRow();
        }
    }
    source->Unlock();
    return true;
}

// Makes the new surface in a local handle and removes the old one only on success. The pixel array
// does not change until the next Capture.
bool CSnapImage::LoadFromFile(const std::string& name) {
    const D3DFORMAT format = OpaqueRenderTargetFormat();
    Handle<_tagQZSurface> surface;
    if (format == D3DFMT_UNKNOWN || CreateSurfaceFromFile(&surface, name.c_str(), format) == 0) {
        return false;
    }
    RemoveFileSurface();
    m_fileSurface = surface;
    m_fileFlag = 1;
    m_fileName = name;
    return true;
}
