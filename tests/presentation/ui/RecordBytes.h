/*
 * Builds a record in memory: each writer appends its value to one buffer and returns the builder,
 * so calls chain in field order, and Bytes copies the result out.
 */
#pragma once
// Golden records written field by field, as a record's reader expects them.

#include "engine/file/BinaryStream.h"

#include <bit>
#include <cstdint>
#include <string>

namespace qztest {

class RecordBytes {
public:
    RecordBytes& I32(std::int32_t v) {
        QZLib::WriteLE(m_out, v);
        return *this;
    }
    RecordBytes& U32(std::uint32_t v) {
        QZLib::WriteLE(m_out, v);
        return *this;
    }
    RecordBytes& U8(std::uint8_t v) {
        QZLib::WriteLE(m_out, v);
        return *this;
    }
    // Written as its bit pattern, so 1.0f goes out as the integer 0x3F800000.
    RecordBytes& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    // The bytes and their 0.
    RecordBytes& Text(const std::string& text) {
        QZLib::WriteCString(m_out, text);
        return *this;
    }
    // The length is passed explicitly, so zero bytes inside the record stay in the string.
    std::string Bytes() const {
        return std::string(reinterpret_cast<const char*>(m_out.GetData()), m_out.GetSize());
    }

private:
    QZLib::binary_ostream<256> m_out;
};

inline std::string Bytes(const QZLib::binary_ostream<256>& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

} // namespace qztest
