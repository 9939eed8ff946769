#pragma once
// Record payloads laid out field by field, for fixtures, seeds and tests: little-endian words,
// floats by their bits, strings with their 0 byte.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

class PayloadBuilder {
public:
    PayloadBuilder& U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        return *this;
    }
    PayloadBuilder& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    PayloadBuilder& Byte(std::uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    PayloadBuilder& F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }
    PayloadBuilder& Str(const std::string& text) {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return *this;
    }
    // Cuts the last n bytes off, to make a record that ends early.
    PayloadBuilder& Drop(std::size_t n) {
        m_bytes.resize(n < m_bytes.size() ? m_bytes.size() - n : 0);
        return *this;
    }
    const std::vector<unsigned char>& Get() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

} // namespace qztools
