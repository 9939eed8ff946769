/*
 * Reads binary PPM frames from disk and polls for them, since another process writes the file at
 * its own pace. Both wait functions retry ReadFrame, so a missing or half-written file only costs
 * another 20 ms.
 */
#include "tests/e2e/FrameReadback.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace qztest {

std::uint32_t Frame::At(unsigned x, unsigned y) const {
    // Rows are packed with no padding, three bytes a pixel: in an 800x600 frame (799,599) gives
    // (599 * 800 + 799) * 3 = 1439997, the last pixel. The caller keeps x and y in range.
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

bool ReadFrame(const std::string& path, Frame* frame) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned w = 0, h = 0, max = 0;
    // The final fgetc eats the one whitespace byte between the header and the pixels. The size
    // limit keeps a broken header from asking for a huge buffer.
    bool ok = std::fscanf(file, "P6 %u %u %u", &w, &h, &max) == 3 && max == 255 && w > 0 && h > 0 &&
              w <= 8192 && h <= 8192 && std::fgetc(file) != EOF;
    if (ok) {
        frame->width = w;
        frame->height = h;
        frame->rgb.resize(static_cast<size_t>(w) * h * 3);
        // A short file fails here, after the frame's size and buffer have already been changed.
        ok = std::fread(frame->rgb.data(), 1, frame->rgb.size(), file) == frame->rgb.size();
    }
    std::fclose(file);
    return ok;
}

bool WaitForFrame(const std::string& path, int timeoutMs, Frame* frame) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadFrame(path, frame)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool WaitForFrameOfSize(const std::string& path, unsigned width, unsigned height, int timeoutMs,
                        Frame* frame) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadFrame(path, frame) && frame->width == width && frame->height == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace qztest
