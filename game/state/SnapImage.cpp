#include "game/state/SnapImage.h"

void CSnapImage::Release() {
    FreePixels();
    FreeResources();
}

bool CSnapImage::SetSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    FreePixels();
    m_width = width;
    m_height = height;
    m_widthF = static_cast<float>(width);
    m_heightF = static_cast<float>(height);
    const std::size_t bytes = GetPixelBytes();
    if (bytes != 0) {
        // Cleared: a save taken before the first capture must not carry stale memory.
        m_pixels = std::make_unique<unsigned char[]>(bytes);
    }
    return true;
}

void CSnapImage::CreateResources() {
    FreeResources();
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

void CSnapImage::FreeResources() {}
