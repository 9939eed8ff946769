/*
 * XORs a buffer in place with a repeating key, sixteen bytes at a time where the key length allows
 * it and byte by byte for the rest.
 */
#include "engine/file/QZXOREncryption.h"

#include <cstring>

bool CQZXOREncryption::Encrypt(unsigned char* buffer, std::uint32_t length) {
    if (m_keyLength == 0 || (buffer == nullptr && length != 0)) {
        return false;
    }
    std::uint32_t i = 0;
    // Holds for key lengths 1, 2, 4, 8 and 16, whose repeats fill a block exactly, so one pattern
    // fits every block. With an 8-byte key and 37 bytes, two blocks cover 32 and the last loop
    // does 5.
    if (16 % m_keyLength == 0) {
        // Sixteen bytes at a time: a byte-wise modulo made reads several times slower.
        using Block = unsigned char __attribute__((vector_size(16)));
        Block pattern;
        for (std::uint32_t k = 0; k < 16; ++k) {
            pattern[k] = static_cast<unsigned char>(m_pKey[k % m_keyLength]);
        }
        const std::uint32_t blocks = length / 16;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            Block chunk;
            std::memcpy(&chunk, buffer + 16 * b, 16);
            chunk ^= pattern;
            std::memcpy(buffer + 16 * b, &chunk, 16);
        }
        i = blocks * 16;
    }
    std::uint32_t k = i % m_keyLength;
    for (; i < length; ++i) {
        buffer[i] ^= static_cast<unsigned char>(m_pKey[k]);
        if (++k == m_keyLength) {
            k = 0;
        }
    }
    return true;
}
