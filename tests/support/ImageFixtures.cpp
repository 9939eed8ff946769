/*
 * Reads image fixtures from disk and derives broken variants from them by editing bytes in memory,
 * leaving the files untouched. MalformedImages gathers the variants as named cases, most of them
 * built from the PNG it is given.
 */
#include "tests/support/ImageFixtures.h"

#include "tests/support/TempDir.h"

namespace qztest {

std::string ImageFixture(const std::string& name) {
    return ReadFile(std::string(QZ_IMAGE_FIXTURES) + "/" + name);
}

std::string PatchPngSize(const std::string& png, std::uint32_t width, std::uint32_t height) {
    // IHDR's width and height, big-endian, follow the signature and the chunk's header.
    std::string patched = png;
    // The size fields take bytes 16 to 23, so anything shorter comes back unchanged. A width of
    // 9000 is written as 00 00 23 28.
    if (patched.size() < 24) {
        return patched;
    }
    for (int i = 0; i < 4; ++i) {
        patched[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
        patched[20 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
    }
    return patched;
}

namespace {

// A JPEG whose first Huffman table claims 16 times 32 codes, more than the 256 there can be.
std::string JpegWithBogusHuffmanTable() {
    std::string jpeg = ImageFixture("flat16x8.jpg");
    std::string::size_type dht = jpeg.find("\xFF\xC4");
    // The 16 counts start 5 bytes in, after the marker, the segment length and the table id, hence
    // 21 bytes needed.
    if (dht != std::string::npos && dht + 21 <= jpeg.size()) {
        for (std::size_t i = 0; i < 16; ++i) {
            jpeg[dht + 5 + i] = 0x20;
        }
    }
    return jpeg;
}

} // namespace

std::vector<MalformedImage> MalformedImages(const std::string& png) {
    // With 100 bytes and IDAT at 40, the cut keeps 44 + 20 = 64.
    std::string::size_type idat = png.find("IDAT");
    std::string cut = idat == std::string::npos ? png.substr(0, png.size() / 2)
                                                : png.substr(0, idat + 4 + (png.size() - idat) / 3);
    std::string dds = "DDS ";
    dds += std::string(124, '\0');
    dds[4] = 124;
    return {
        {"empty", ""},
        {"signature only", png.substr(0, 8)},
        {"cut inside IDAT", cut},
        {"100000x100000", PatchPngSize(png, 100000, 100000)},
        {"9000x1", PatchPngSize(png, 9000, 1)},
        {"5000x5000", PatchPngSize(png, 5000, 5000)},
        {"DDS header", dds},
        {"GIF header", std::string("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13)},
        {"JPEG Huffman table past 256 codes", JpegWithBogusHuffmanTable()},
    };
}

} // namespace qztest
