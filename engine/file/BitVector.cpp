/*
 * Converts between a bitset and a counted run of 32-bit words whose byte order does not depend on
 * the host. Writing gathers bits in one word and sends it out after each 32nd bit. Reading checks
 * the length first, fills a bitset of its own and swaps it in last, so a throw leaves the caller's
 * vector alone.
 */
#include "engine/file/BitVector.h"

#include <cstdint>
#include <stdexcept>

namespace {

void WriteWord(QZLib::binary_ostream<256>& out, std::uint32_t word) {
    unsigned char bytes[4] = {
        static_cast<unsigned char>(word),
        static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16),
        static_cast<unsigned char>(word >> 24),
    };
    out.Write(bytes, 4);
}

std::uint32_t WordAt(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

void WriteBitVector(QZLib::binary_ostream<256>& out, const boost::dynamic_bitset<>& bits) {
    if (bits.size() > UINT32_MAX) {
        throw std::length_error("bit vector longer than its 32-bit count");
    }
    const auto count = static_cast<std::uint32_t>(bits.size());
    WriteWord(out, count);
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (bits.test(i)) {
            word |= 1u << (i % 32);
        }
        if (i % 32 == 31) {
            WriteWord(out, word);
            word = 0;
        }
    }
    // With 40 bits the loop wrote one word at i = 31 and bits 32 to 39 are still held here; with
    // 64 bits nothing is left over.
    if (count % 32 != 0) {
        WriteWord(out, word);
    }
}

void ReadBitVector(boost::dynamic_bitset<>& bits, QZLib::binary_istream& in) {
    const std::uint32_t count = WordAt(in.Skip(4));
    // The words must all be there before the vector grows to the count.
    const std::uint64_t bytes = 4 * ((static_cast<std::uint64_t>(count) + 31) / 32);
    // The sum above is made in 64 bits: in 32, a count of 4294967295 plus 31 would wrap to 30 and
    // ask for no words.
    if (bytes > in.GetRemaining()) {
        throw QZLib::read_error("bit vector of " + std::to_string(count) + " bits needs " +
                                std::to_string(bytes) + " bytes, " +
                                std::to_string(in.GetRemaining()) + " left");
    }
    const unsigned char* words = in.Skip(static_cast<std::uint32_t>(bytes));
    boost::dynamic_bitset<> read(count);
    for (std::uint64_t w = 0; w < bytes / 4; ++w) {
        // Shifting empties the word, so the loop below ends after the highest set bit.
        std::uint32_t word = WordAt(words + 4 * w);
        // Bits past the count in the last word are not the vector's.
        for (std::uint64_t i = 32 * w; word != 0 && i < count; ++i, word >>= 1) {
            if ((word & 1u) != 0) {
                read.set(static_cast<std::size_t>(i));
            }
        }
    }
    bits.swap(read);
}
