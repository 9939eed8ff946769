#pragma once
// LZSS after Okumura, as archive directories and entries are stored: a 4,096-byte ring that
// starts zeroed, matches of 3 to 18 bytes, groups of one flag byte (bit 0 first; 1 = a literal
// byte, 0 = a match b0 b1 at ring position b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3) and
// up to eight items. The stream has no end marker: the reader knows the unpacked size.

#include <cstdint>

class ICompress {
public:
    virtual bool Decode(const unsigned char* source, std::uint32_t sourceSize,
                        unsigned char** destination, std::uint32_t unpackedSize, bool allocate) = 0;
    virtual bool Encode(const unsigned char* source, unsigned char** destination,
                        std::uint32_t sourceSize, std::uint32_t* outputSize, bool allocate) = 0;
    virtual ~ICompress() = default;
};

class CLZSS : public ICompress {
public:
    // Exactly unpackedSize bytes into *destination (allocate: a new array, freed by the caller
    // with delete[], or null on failure). False when the stream runs out first, or when no
    // stream of sourceSize bytes could unpack that far (nothing is allocated then). An unpacked
    // size of 0 is true at once.
    bool Decode(const unsigned char* source, std::uint32_t sourceSize, unsigned char** destination,
                std::uint32_t unpackedSize, bool allocate) override;
    // allocate: the stream goes to a new array of sourceSize - 8 bytes; otherwise it is only
    // measured. False, with nothing kept, for 16 source bytes or fewer and when the stream
    // would reach sourceSize - 8 bytes; *outputSize holds the count reached.
    bool Encode(const unsigned char* source, unsigned char** destination, std::uint32_t sourceSize,
                std::uint32_t* outputSize, bool allocate) override;
    // As Encode, but without allocate it writes into *destination, which must hold
    // sourceSize - 8 bytes.
    bool EncodeInto(const unsigned char* source, unsigned char** destination,
                    std::uint32_t sourceSize, std::uint32_t* outputSize, bool allocate);

private:
    static constexpr std::uint32_t kRingSize = 4096;
    static constexpr std::uint32_t kMaxMatch = 18;
    static constexpr std::uint32_t kNone = kRingSize;

    bool EncodeStream(const unsigned char* source, std::uint32_t sourceSize, unsigned char* out,
                      std::uint32_t* outputSize);
    void AddToTree(std::uint32_t r);
    void RemoveFromTree(std::uint32_t p);

    // The encoder's state; the mirror after the ring spares every comparison a wrap.
    unsigned char m_ring[kRingSize + kMaxMatch - 1];
    std::uint32_t m_left[kRingSize + 1];
    std::uint32_t m_right[kRingSize + 257]; // 4,097 on: one root per first byte
    std::uint32_t m_parent[kRingSize + 1];
    std::uint32_t m_matchPosition = 0;
    std::uint32_t m_matchLength = 0;
};
