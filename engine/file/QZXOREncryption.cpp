#include "engine/file/QZXOREncryption.h"

#include <cstring>

bool CQZXOREncryption::Encrypt(unsigned char* buffer, std::uint32_t length) {
    if (m_keyLength == 0 || (buffer == nullptr && length != 0)) {
        return false;
    }
    std::uint32_t i = 0;
    if (8 % m_keyLength == 0) {
        // Eight bytes at a time: a byte-wise modulo made reads several times slower.
        unsigned char pattern[8];
        for (std::uint32_t k = 0; k < 8; ++k) {
            pattern[k] = static_cast<unsigned char>(m_pKey[k % m_keyLength]);
        }
        std::uint64_t word = 0;
        std::memcpy(&word, pattern, 8);
        for (; length - i >= 8; i += 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, buffer + i, 8);
            chunk ^= word;
            std::memcpy(buffer + i, &chunk, 8);
        }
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
