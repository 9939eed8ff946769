#pragma once
// The in-memory byte streams that saved records are written to and read from. Records come
// back from save files, so every read is checked against the bytes that are left.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace QZLib {

// A record that ends early or holds a length that cannot be right.
class read_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class binary_istream {
public:
    binary_istream() = default;
    binary_istream(const void* data, uint32_t size) { Attach(data, size); }
    binary_istream(const binary_istream&) = delete;
    binary_istream& operator=(const binary_istream&) = delete;
    virtual ~binary_istream() { Free(); }

    virtual void Free();
    // The whole file, read into a buffer of its own. The name is resolved as every content
    // read from disk is. False, with nothing kept, when the file cannot be read.
    virtual bool OpenFile(const char* path);
    // Reads the caller's bytes in place; they must outlive the reads.
    virtual void Attach(const void* data, uint32_t size);
    // Throws read_error, copying nothing, when fewer than n bytes are left.
    virtual void Read(void* destination, uint32_t n);
    // The n bytes at the position, read in place; throws read_error as Read does.
    virtual const unsigned char* Skip(uint32_t n);

    uint32_t GetSize() const { return m_size; }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetRemaining() const { return m_size - m_position; }

private:
    void Require(uint32_t n) const;

    unsigned char* m_buffer = nullptr;
    bool m_owned = false;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
};

// Grows in steps of N bytes.
template <uint32_t N>
class binary_ostream {
public:
    binary_ostream() = default;
    binary_ostream(const binary_ostream&) = delete;
    binary_ostream& operator=(const binary_ostream&) = delete;
    virtual ~binary_ostream() { Free(); }

    virtual void Free() {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_capacity = 0;
        m_size = 0;
    }
    // Drops the contents and makes room for n bytes.
    virtual void Reserve(uint32_t n) {
        Free();
        uint32_t capacity = RoundUp(n);
        if (capacity != 0) {
            m_buffer = new unsigned char[capacity];
            m_capacity = capacity;
        }
    }
    virtual void Write(const void* data, uint32_t n) {
        if (n == 0) {
            return;
        }
        uint64_t needed = uint64_t(m_size) + n;
        if (needed > UINT32_MAX - N) {
            throw std::length_error("binary_ostream: record too large");
        }
        if (needed > m_capacity) {
            uint32_t capacity = m_capacity + RoundUp(uint32_t(needed) - m_capacity);
            unsigned char* grown = new unsigned char[capacity];
            if (m_size != 0) {
                std::memcpy(grown, m_buffer, m_size);
            }
            delete[] m_buffer;
            m_buffer = grown;
            m_capacity = capacity;
        }
        std::memcpy(m_buffer + m_size, data, n);
        m_size += n;
    }
    virtual const unsigned char* GetData() const { return m_buffer; }

    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    static uint32_t RoundUp(uint32_t n) { return (n + N - 1) / N * N; }

    unsigned char* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};

// Reads bytes up to a 0 byte, which must come before the end; the string holds the bytes
// before it.
binary_istream& ReadCString(std::string& text, binary_istream& in);
// The string's bytes and one 0 byte.
inline void WriteCString(binary_ostream<256>& out, const std::string& text) {
    out.Write(text.c_str(), static_cast<uint32_t>(text.size()) + 1);
}

// One little-endian integer field of a record (a byte, or 32 bits signed or not).
template <class T>
void WriteLE(binary_ostream<256>& out, T value) {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 4));
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    }
    out.Write(bytes, sizeof(T));
}
// Throws read_error when the field is not all there.
template <class T>
T ReadLE(binary_istream& in) {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 4));
    const unsigned char* bytes = in.Skip(sizeof(T));
    uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(value);
}

// A float field by its bits, little-endian; any bits pass, NaN and infinities included.
inline void WriteF32(binary_ostream<256>& out, float value) {
    WriteLE(out, std::bit_cast<uint32_t>(value));
}
inline float ReadF32(binary_istream& in) {
    return std::bit_cast<float>(ReadLE<uint32_t>(in));
}

} // namespace QZLib
