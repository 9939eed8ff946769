#pragma once
// Images in tests: the fixtures the build writes with qzimage, and the malformed files the
// tests derive from a good one.

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// The bytes of a written fixture ("rgba3x2.png"); empty when it is missing.
std::string ImageFixture(const std::string& name);

// A PNG whose header claims another size; its pixels stay as they were.
std::string PatchPngSize(const std::string& png, std::uint32_t width, std::uint32_t height);

struct MalformedImage {
    std::string name;
    std::string bytes;
};
// Files no loader may take, from a good PNG: empty, the signature only, cut inside the image
// data, headers claiming 100000x100000, 9000x1 and 5000x5000, a DDS and a GIF header; and a
// JPEG fixture whose Huffman table claims more codes than there can be.
std::vector<MalformedImage> MalformedImages(const std::string& png);

} // namespace qztest
