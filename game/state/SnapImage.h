#pragma once
// The thumbnail every save game carries: a render target the novel scene's frame is drawn into
// scaled down, and a copy of its pixels in memory (RGB, 3 bytes per pixel, rows from the top),
// which is what the save stores. The scenario may name an image file to be captured instead of
// the screen. Held by CQZSingleton<CSnapImage> and registered as ("SnapImage", 0) by the
// start-up; save-slot nodes read records into unregistered temporaries that make no resources.
//
// Record: i32 width, i32 height, width x height x 3 pixel bytes, the file flag byte, the file
// name with its 0 byte.

#include "engine/core/QZHandleManager.h"
#include "engine/graphics/PixelAccess.h"
#include "game/state/SavedObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct _tagQZTexture;
struct _tagQZZBuffer;
struct _tagQZSurface;

class CSnapImage : public ISavedObject<_tagSaveData> {
public:
    // Wider or taller than any screen it could be taken from.
    static constexpr int kMaxSide = 4096;

    // Not registered: the start-up registers the singleton.
    CSnapImage() = default;
    ~CSnapImage() override;

    void Save(SaveDataLoader3::save_ostream& out) override;
    // The whole record is checked before anything changes. A named file that no longer loads
    // leaves the screen as the source, with one log line.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;
    // The render resources at the loaded size.
    void AfterLoad() override { CreateResources(); }

    // FreePixels, then FreeResources.
    virtual void Release();
    // Frees the pixels and allocates w x h x 3 new ones, black. False, with nothing changed,
    // for a side below 0 or above kMaxSide.
    virtual bool SetSize(int width, int height);
    // The render target in the opaque render-target format, a depth buffer and a read-back
    // surface of its real size, and the format's pixel operator. The file image stays: it does
    // not depend on the size. Without a device nothing is made.
    virtual void CreateResources();
    virtual void GetSize(int& width, int& height) const;
    virtual std::size_t GetPixelBytes() const;
    // No pixels; size 0 x 0.
    virtual void FreePixels();
    // Every device resource, the file image included.
    virtual void FreeResources();
    // The source's pixels into the pixel array: the render target when the file flag is 0,
    // else the file image. Read over (0, 0, width, height) clamped to the source, black
    // outside it. False, keeping the pixels, when there is no source or it cannot be read.
    virtual bool Capture();
    virtual const unsigned char* GetPixels() const { return m_pixels.get(); }
    // The render target with its depth buffer as the device's targets, and a projection that
    // puts the 800 x 600 screen on its top-left width x height pixels.
    virtual void BeginRender();

    // A system-memory surface from the image file through the file layer, in the opaque
    // render-target format; on success the file flag is 1 with that name. False, with nothing
    // changed, when it cannot be made.
    bool LoadFromFile(const std::string& name);
    // 0 captures the screen again. The file image is kept for a later flag of 1.
    void SetFileFlag(std::uint8_t flag) { m_fileFlag = flag != 0 ? 1 : 0; }
    std::uint8_t GetFileFlag() const { return m_fileFlag; }
    const std::string& GetFileName() const { return m_fileName; }

    float GetWidthF() const { return m_widthF; }
    float GetHeightF() const { return m_heightF; }
    // The render target's size as the device made it; 0 without one.
    float GetRealWidthF() const { return m_realWidthF; }
    float GetRealHeightF() const { return m_realHeightF; }
    Handle<_tagQZTexture> GetRenderTarget() const { return m_target; }

private:
    // The render target, its depth buffer, the read-back surface and the pixel operator.
    void FreeRenderResources();
    void RemoveFileSurface();

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<unsigned char[]> m_pixels;
    Handle<_tagQZTexture> m_target;
    Handle<_tagQZZBuffer> m_depth;
    Handle<_tagQZSurface> m_readBack;
    float m_widthF = 0.0f;
    float m_heightF = 0.0f;
    float m_realWidthF = 0.0f;
    float m_realHeightF = 0.0f;
    std::unique_ptr<IPixelOperator> m_pPixelOperator;
    std::uint8_t m_fileFlag = 0;
    std::string m_fileName;
    Handle<_tagQZSurface> m_fileSurface;
};
