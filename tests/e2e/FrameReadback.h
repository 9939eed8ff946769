#pragma once
// Frames the program presented, read back from outside: with QZ_FRAME_DUMP set, the graphics
// layer writes each presented back buffer to that path as a binary PPM.

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

struct Frame {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgb;
    // 0xRRGGBB
    std::uint32_t At(unsigned x, unsigned y) const;
};

// False for a missing or malformed file.
bool ReadFrame(const std::string& path, Frame* frame);
// Polls until a frame is there; false on time-out.
bool WaitForFrame(const std::string& path, int timeoutMs, Frame* frame);
// Polls until a frame of that size is there (earlier frames may have another); false on
// time-out, with the last frame read left in *frame.
bool WaitForFrameOfSize(const std::string& path, unsigned width, unsigned height, int timeoutMs,
                        Frame* frame);

} // namespace qztest
