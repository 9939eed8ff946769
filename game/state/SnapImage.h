#pragma once
// The thumbnail every save game carries: its size and its pixels in memory (RGB, 3 bytes per
// pixel, rows from the top). Held by CQZSingleton<CSnapImage>; sized by the system settings
// script. The render target it is captured into comes with the render system.

#include <cstddef>
#include <memory>

class CSnapImage {
public:
    // Wider or taller than any screen it could be taken from.
    static constexpr int kMaxSide = 4096;

    CSnapImage() = default;
    CSnapImage(const CSnapImage&) = delete;
    CSnapImage& operator=(const CSnapImage&) = delete;
    virtual ~CSnapImage() { Release(); }

    // FreePixels, then FreeResources.
    virtual void Release();
    // Frees the pixels and allocates w × h × 3 new ones, black. False, with nothing changed,
    // for a side below 0 or above kMaxSide.
    virtual bool SetSize(int width, int height);
    // The render target, its depth buffer and read-back surface at the current size; without
    // a device there is nothing to create.
    virtual void CreateResources();
    virtual void GetSize(int& width, int& height) const;
    virtual std::size_t GetPixelBytes() const;
    // No pixels; size 0 × 0.
    virtual void FreePixels();
    virtual void FreeResources();
    virtual const unsigned char* GetPixels() const { return m_pixels.get(); }

    float GetWidthF() const { return m_widthF; }
    float GetHeightF() const { return m_heightF; }

private:
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<unsigned char[]> m_pixels;
    float m_widthF = 0.0f;
    float m_heightF = 0.0f;
};
