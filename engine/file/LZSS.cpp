/*
 * Packs bytes into groups of up to eight items behind a flag byte, where a set bit marks a literal
 * and a clear bit a two-byte reference into a 4096-byte ring. Decode checks the claimed size and
 * DecodeInto then copies matches from the output itself. Encode and EncodeInto both lead to
 * EncodeStream, which slides a window over the source while AddToTree and RemoveFromTree keep its
 * strings in search trees. Ring, trees and current match are members that a run resets and fills,
 * so one object can encode only one buffer at a time.
 */
#include "engine/file/LZSS.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint32_t kRingMask = 4095;
constexpr std::uint32_t kStart = 4096 - 18; // the first write position
constexpr std::uint32_t kLongest = 18;
constexpr std::uint32_t kLiteralLimit = 2; // matches this short go out as literals

// Ring position p, with output byte o next, holds output[o - d]; before the output's start
// the ring is zero. So the decoder works in the output and needs no ring of its own.
bool DecodeInto(const unsigned char* src, std::uint32_t srcSize, unsigned char* out,
                std::uint32_t unpacked) {
    std::uint32_t s = 0;
    std::uint32_t o = 0;
    unsigned int flags = 0;
    while (o < unpacked) {
        // The 0xFF00 set with each flag byte counts the shifts: after eight, bit 8 is 0 and the
        // next flag byte is due. Starting from 0 loads one on the first pass.
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (s >= srcSize) {
                return false;
            }
            flags = src[s++] | 0xFF00u;
        }
        if ((flags & 1) != 0) {
            if (s >= srcSize) {
                return false;
            }
            out[o++] = src[s++];
            continue;
        }
        // s never passes srcSize, so this cannot wrap.
        if (srcSize - s < 2) {
            return false;
        }
        const std::uint32_t b0 = src[s];
        const std::uint32_t b1 = src[s + 1];
        s += 2;
        // With o at 10, bytes 0xEE and 0xF2 give p = 0xFEE = 4078, length 5 and d = 10, which
        // repeats the first five output bytes.
        const std::uint32_t p = b0 | ((b1 & 0xF0) << 4);
        std::uint32_t length = (b1 & 0x0F) + 3;
        std::uint32_t d = (kStart + o - p) & kRingMask;
        // Distance 0 means the slot about to be overwritten, which still holds the byte from 4096
        // back.
        if (d == 0) {
            d = 4096;
        }
        unsigned char* dst = out + o;
        const std::uint32_t left = unpacked - o;
        // o >= d keeps the source inside the output, and the test on left keeps all 18 bytes
        // inside the buffer.
        if (o >= d && d >= kLongest && left >= kLongest) {
            // Apart by at least a whole match: one fixed-size copy, the excess overwritten later.
            std::memcpy(dst, dst - d, kLongest);
        } else {
            length = std::min(length, left);
            // The part before the output's start reads as zero: with o = 2 and d = 5, three zeros
            // come first, then out[0].
            std::uint32_t k = 0;
            for (; k < length && o + k < d; ++k) {
                dst[k] = 0;
            }
            // Forward, byte by byte: a distance below the length repeats a pattern.
            for (; k < length; ++k) {
                dst[k] = out[o + k - d];
            }
        }
        o += std::min(length, left);
    }
    return true;
}

} // namespace

bool CLZSS::Decode(const unsigned char* source, std::uint32_t sourceSize,
                   unsigned char** destination, std::uint32_t unpackedSize, bool allocate) {
    if (destination == nullptr) {
        return false;
    }
    // A group of 17 bytes yields at most 144; a larger claim is damage, refused before any
    // allocation.
    if (static_cast<std::uint64_t>(unpackedSize) > 9ull * sourceSize ||
        (source == nullptr && sourceSize != 0)) {
        if (allocate) {
            *destination = nullptr;
        }
        return false;
    }
    // With allocate the caller must delete[] the result, even for an unpackedSize of 0.
    unsigned char* out = allocate ? new unsigned char[unpackedSize] : *destination;
    if (out == nullptr && unpackedSize != 0) {
        return false;
    }
    bool ok = DecodeInto(source, sourceSize, out, unpackedSize);
    // Without allocate, a failed decode leaves the bytes written so far in the caller's buffer.
    if (allocate) {
        if (!ok) {
            delete[] out;
            out = nullptr;
        }
        *destination = out;
    }
    return ok;
}

bool CLZSS::Encode(const unsigned char* source, unsigned char** destination,
                   std::uint32_t sourceSize, std::uint32_t* outputSize, bool allocate) {
    std::uint32_t size = 0;
    std::uint32_t* measured = outputSize != nullptr ? outputSize : &size;
    *measured = 0;
    // Measures only: nothing is stored and destination is not touched.
    if (!allocate) {
        return EncodeStream(source, sourceSize, nullptr, measured);
    }
    if (destination == nullptr) {
        return false;
    }
    *destination = nullptr;
    if (sourceSize <= 16) {
        return false;
    }
    // Large enough, since EncodeStream stores nothing once the total reaches sourceSize - 8.
    auto* out = new unsigned char[sourceSize - 8];
    if (!EncodeStream(source, sourceSize, out, measured)) {
        delete[] out;
        return false;
    }
    *destination = out;
    return true;
}

bool CLZSS::EncodeInto(const unsigned char* source, unsigned char** destination,
                       std::uint32_t sourceSize, std::uint32_t* outputSize, bool allocate) {
    if (allocate) {
        return Encode(source, destination, sourceSize, outputSize, true);
    }
    std::uint32_t size = 0;
    std::uint32_t* measured = outputSize != nullptr ? outputSize : &size;
    *measured = 0;
    if (destination == nullptr || *destination == nullptr) {
        return false;
    }
    // The caller's buffer needs room for up to sourceSize - 9 bytes.
    return EncodeStream(source, sourceSize, *destination, measured);
}

bool CLZSS::EncodeStream(const unsigned char* src, std::uint32_t srcSize, unsigned char* out,
                         std::uint32_t* outputSize) {
    *outputSize = 0;
    if (srcSize <= 16 || src == nullptr) {
        return false;
    }
    // The packed form must save more than 8 bytes: 100 source bytes have to fit in 91.
    const std::uint32_t budget = srcSize - 8;

    // All of it, mirror and look-ahead tail included: they are compared before they are
    // written, and stale bytes would make the output differ between runs.
    std::memset(m_ring, 0, sizeof(m_ring));
    std::fill(std::begin(m_left), std::end(m_left), kNone);
    std::fill(std::begin(m_right), std::end(m_right), kNone);
    std::fill(std::begin(m_parent), std::end(m_parent), kNone);
    m_matchPosition = 0;
    m_matchLength = 0;

    unsigned char group[1 + 8 * 2];
    group[0] = 0;
    std::uint32_t groupSize = 1;
    unsigned char mask = 1;
    std::uint32_t total = 0;

    std::uint32_t in = 0;
    // s is where the next source byte lands and r the string being coded. They advance together, s
    // staying 18 slots ahead of r around the ring; len counts the bytes from r not yet coded.
    std::uint32_t s = 0;
    std::uint32_t r = kStart;
    std::uint32_t len = 0;
    for (; len < kLongest && in < srcSize; ++len) {
        m_ring[r + len] = src[in++];
    }
    // These strings start in the zeros before the data, which the decoder assumes too, so a source
    // that opens with zeros can match at once. The string at r goes in last because each insertion
    // overwrites the match, and the loop needs the one for r.
    for (std::uint32_t i = 1; i <= kLongest; ++i) {
        AddToTree(r - i);
    }
    AddToTree(r);

    do {
        // Near the end the ring past the look-ahead holds old bytes, and a match must not run into
        // them.
        if (m_matchLength > len) {
            m_matchLength = len;
        }
        if (m_matchLength <= kLiteralLimit) {
            m_matchLength = 1;
            group[0] |= mask;
            group[groupSize++] = m_ring[r];
        } else {
            // A match at 0x123 of length 5 becomes 0x23, 0x12: the low byte, then the upper four
            // position bits over length - 3.
            group[groupSize++] = static_cast<unsigned char>(m_matchPosition & 0xFF);
            group[groupSize++] =
                static_cast<unsigned char>(((m_matchPosition >> 4) & 0xF0) | (m_matchLength - 3));
        }
        mask = static_cast<unsigned char>(mask << 1);
        // The bit has left the byte after eight items, so the group is full.
        if (mask == 0) {
            total += groupSize;
            // Gives up once the saving is lost; *outputSize is then the count so far, not the full
            // packed size.
            if (total >= budget) {
                *outputSize = total;
                return false;
            }
            if (out != nullptr) {
                std::memcpy(out + total - groupSize, group, groupSize);
            }
            group[0] = 0;
            groupSize = 1;
            mask = 1;
        }
        // Saved because AddToTree below overwrites m_matchLength.
        const std::uint32_t consumed = m_matchLength;
        std::uint32_t i = 0;
        for (; i < consumed && in < srcSize; ++i) {
            // Must come before the byte is replaced, as the tree is ordered by the ring's
            // contents.
            RemoveFromTree(s);
            const unsigned char c = src[in++];
            m_ring[s] = c;
            // The first 17 bytes are repeated past the ring's end, so a string that starts in the
            // last slots can be compared without wrapping.
            if (s < kLongest - 1) {
                m_ring[s + kRingSize] = c;
            }
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            AddToTree(r);
        }
        // With the source used up, the window slides on without new bytes and len falls to 0,
        // which ends the outer loop.
        for (; i < consumed; ++i) {
            RemoveFromTree(s);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            if (--len != 0) {
                AddToTree(r);
            }
        }
    } while (len > 0);

    // A size of 1 is a bare flag byte with no items, so nothing is owed.
    if (groupSize > 1) {
        total += groupSize;
        if (total < budget && out != nullptr) {
            std::memcpy(out + total - groupSize, group, groupSize);
        }
    }
    *outputSize = total;
    return total < budget;
}

// Inserts the 18-byte string at r, leaving the longest match met on the way in
// m_matchPosition and m_matchLength. A full match takes the old node's place.
void CLZSS::AddToTree(std::uint32_t r) {
    const unsigned char* key = &m_ring[r];
    // Each first byte has its own root, so strings met below it already agree on byte 0 and
    // comparison starts at 1.
    std::uint32_t p = kRingSize + 1 + key[0];
    int cmp = 1;
    m_left[r] = kNone;
    m_right[r] = kNone;
    m_matchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (m_right[p] == kNone) {
                m_right[p] = r;
                m_parent[r] = p;
                return;
            }
            p = m_right[p];
        } else {
            if (m_left[p] == kNone) {
                m_left[p] = r;
                m_parent[r] = p;
                return;
            }
            p = m_left[p];
        }
        std::uint32_t i = 1;
        for (; i < kMaxMatch; ++i) {
            cmp = static_cast<int>(key[i]) - static_cast<int>(m_ring[p + i]);
            if (cmp != 0) {
                break;
            }
        }
        if (i > m_matchLength) {
            m_matchPosition = p;
            m_matchLength = i;
            if (i >= kMaxMatch) {
                break;
            }
        }
    }
    // r takes over p's links: the strings are equal, and r stays in the window longer.
    m_parent[r] = m_parent[p];
    m_left[r] = m_left[p];
    m_right[r] = m_right[p];
    m_parent[m_left[p]] = r;
    m_parent[m_right[p]] = r;
    // A root's only child hangs on its right, so a root never reaches m_left.
    if (m_right[m_parent[p]] == p) {
        m_right[m_parent[p]] = r;
    } else {
        m_left[m_parent[p]] = r;
    }
    // A parent of kNone marks p as outside the trees, so RemoveFromTree skips it when the window
    // reaches it.
    m_parent[p] = kNone;
}

// Takes the string at p out and puts q, one of its descendants or kNone, in its place so that the
// search order holds. A slot in no tree is left alone.
void CLZSS::RemoveFromTree(std::uint32_t p) {
    if (m_parent[p] == kNone) {
        return;
    }
    std::uint32_t q;
    if (m_right[p] == kNone) {
        q = m_left[p];
    } else if (m_left[p] == kNone) {
        q = m_right[p];
    } else {
        // With two children, q becomes the largest string of the left subtree, the one that fits
        // between both sides.
        q = m_left[p];
        if (m_right[q] != kNone) {
            do {
                q = m_right[q];
            } while (m_right[q] != kNone);
            // q has no right child, so its left child can fill its old place before q adopts p's
            // left subtree.
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = q;
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = q;
    }
    m_parent[q] = m_parent[p];
    if (m_right[m_parent[p]] == p) {
        m_right[m_parent[p]] = q;
    } else {
        m_left[m_parent[p]] = q;
    }
    m_parent[p] = kNone;
}
