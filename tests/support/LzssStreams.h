#pragma once
// LZSS streams for tests: a writer the encoder cannot refuse, and an independent check that
// an encoded stream takes the longest match at every step.

#include <string>
#include <vector>

namespace qztest {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& text);

// Literals only: FF and eight bytes, and so on; n + ceil(n / 8) bytes for n bytes of data.
Bytes LiteralLzssStream(const Bytes& data);

// Walks stream as the encoding of original. At each item, with c bytes out, the longest match
// found by brute force at distances 1 to min(c + 18, 4078) (bytes before the start are zero),
// capped at 18 and at the bytes left, must be a literal when it is 2 or less and a match of
// exactly that length otherwise, and the item must reproduce the original. Empty when all
// holds, else what went wrong first.
std::string CheckLongestMatches(const Bytes& stream, const Bytes& original);

} // namespace qztest
