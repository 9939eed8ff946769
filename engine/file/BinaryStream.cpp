/*
 * Serves reads from a byte buffer that is owned after OpenFile and borrowed after Attach. Read and
 * Skip pass through Require, and ReadCString through Skip, so the position stays within the size
 * and the subtraction in GetRemaining cannot wrap.
 */
#include "engine/file/BinaryStream.h"

#include "engine/file/QZFile.h"

namespace QZLib {

void binary_istream::Free() {
    if (m_owned) {
        delete[] m_buffer;
    }
    m_buffer = nullptr;
    m_owned = false;
    m_size = 0;
    m_position = 0;
}

bool binary_istream::OpenFile(const char* path) {
    // Freed first, so a failed open leaves an empty stream, not the old bytes.
    Free();
    unsigned char* data = ReadWholeFile(path);
    if (data == nullptr) {
        return false;
    }
    m_buffer = data;
    m_owned = true;
    m_size = GetLastDiskReadSize();
    return true;
}

void binary_istream::Attach(const void* data, uint32_t size) {
    // Also clears m_owned, so the caller's bytes are not deleted later.
    Free();
    m_buffer = static_cast<unsigned char*>(const_cast<void*>(data));
    m_size = data != nullptr ? size : 0;
}

void binary_istream::Require(uint32_t n) const {
    if (n > GetRemaining()) {
        throw read_error("record ends early: " + std::to_string(n) + " bytes wanted at " +
                         std::to_string(m_position) + ", " + std::to_string(GetRemaining()) +
                         " left");
    }
}

void binary_istream::Read(void* destination, uint32_t n) {
    Require(n);
    // An empty stream may have a null buffer, which memcpy must not get even for 0 bytes.
    if (n != 0) {
        std::memcpy(destination, m_buffer + m_position, n);
        m_position += n;
    }
}

const unsigned char* binary_istream::Skip(uint32_t n) {
    Require(n);
    const unsigned char* at = m_buffer + m_position;
    m_position += n;
    return at;
}

binary_istream& ReadCString(std::string& text, binary_istream& in) {
    uint32_t left = in.GetRemaining();
    const unsigned char* start = in.Skip(0);
    const void* nul = left != 0 ? std::memchr(start, 0, left) : nullptr;
    if (nul == nullptr) {
        throw read_error("string without its 0 byte");
    }
    uint32_t length = uint32_t(static_cast<const unsigned char*>(nul) - start);
    text.assign(reinterpret_cast<const char*>(start), length);
    // Steps over the 0 byte too: "ab" has length 2 and moves the position by 3.
    in.Skip(length + 1);
    return in;
}

} // namespace QZLib
