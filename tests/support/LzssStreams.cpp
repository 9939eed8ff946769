/*
 * Writes a trivially valid LZSS stream and checks encoded ones against a brute-force search.
 * CheckLongestMatches decodes item by item but compares with the original instead of building
 * output, so earlier output bytes are read straight from the original. It stops at the first
 * mismatch.
 */
#include "tests/support/LzssStreams.h"

#include <algorithm>
#include <sstream>

namespace qztest {

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes LiteralLzssStream(const Bytes& data) {
    Bytes stream;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 8 == 0) {
            // A flag byte of eight set bits announces the next eight literals, so 9 bytes of data
            // become 11.
            stream.push_back(0xFF);
        }
        stream.push_back(data[i]);
    }
    return stream;
}

namespace {

// Ring position of the first output byte: 4096 less the longest match of 18.
constexpr long kStart = 4078;

unsigned char At(const Bytes& data, long i) {
    return i < 0 ? 0 : data[static_cast<std::size_t>(i)];
}

// Equal bytes from c on, compared with those d behind.
long MatchAt(const Bytes& data, long c, long d, long cap) {
    long length = 0;
    // When d is smaller than length the source runs into the match itself, which is how a short
    // distance repeats a pattern.
    while (length < cap && At(data, c + length - d) == data[static_cast<std::size_t>(c + length)]) {
        ++length;
    }
    return length;
}

long Longest(const Bytes& data, long c) {
    const long left = static_cast<long>(data.size()) - c;
    const long cap = std::min(18L, left);
    // At c = 0 this allows distances up to 18, all within the zeros before the start.
    const long farthest = std::min(c + 18, kStart);
    long best = 0;
    for (long d = 1; d <= farthest && best < cap; ++d) {
        best = std::max(best, MatchAt(data, c, d, cap));
    }
    return best;
}

} // namespace

std::string CheckLongestMatches(const Bytes& stream, const Bytes& original) {
    std::ostringstream error;
    const long n = static_cast<long>(original.size());
    std::size_t s = 0;
    long c = 0;
    while (c < n) {
        if (s >= stream.size()) {
            error << "stream ends at output byte " << c;
            return error.str();
        }
        const unsigned flags = stream[s++];
        for (int bit = 0; bit < 8 && c < n; ++bit) {
            const long best = Longest(original, c);
            if ((flags >> bit) & 1) {
                if (s >= stream.size() || stream[s] != original[static_cast<std::size_t>(c)]) {
                    error << "literal at " << c << " is wrong";
                    return error.str();
                }
                if (best > 2) {
                    error << "literal at " << c << " where a match of " << best << " exists";
                    return error.str();
                }
                ++s;
                ++c;
                continue;
            }
            if (s + 1 >= stream.size()) {
                error << "match at " << c << " cut off";
                return error.str();
            }
            // The bytes EE F0 give position 0xFEE, or 4078, and length 3; at c = 1 that is
            // distance 1.
            const long p = stream[s] | ((stream[s + 1] & 0xF0) << 4);
            const long length = (stream[s + 1] & 0x0F) + 3;
            s += 2;
            long d = ((kStart + c - p) % 4096 + 4096) % 4096;
            // Equal ring positions mean a full turn back, not a distance of zero.
            if (d == 0) {
                d = 4096;
            }
            // This must precede the byte comparison: best never exceeds the bytes left, so MatchAt
            // then stays inside original.
            if (length != best) {
                error << "match of " << length << " at " << c << " where the longest is " << best;
                return error.str();
            }
            if (MatchAt(original, c, d, length) != length) {
                error << "match at " << c << " (distance " << d << ") copies the wrong bytes";
                return error.str();
            }
            c += length;
        }
    }
    return {};
}

} // namespace qztest
