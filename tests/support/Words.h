#pragma once
// Code and records as little-endian 32-bit words.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qztest {

inline std::vector<unsigned char> Words(std::initializer_list<uint32_t> words) {
    std::vector<unsigned char> bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    }
    return bytes;
}

} // namespace qztest
