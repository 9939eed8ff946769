#pragma once
// The bit-vector record inside saved payloads: u32 bit count N, then ceil(N / 32) u32 words,
// bit i in bit (i mod 32) of word i / 32; the unused high bits of the last word are 0.

#include "engine/file/BinaryStream.h"

#include <boost/dynamic_bitset.hpp>

void WriteBitVector(QZLib::binary_ostream<256>& out, const boost::dynamic_bitset<>& bits);
// The vector takes the stored count as its length. Throws read_error, with the vector left as
// it was, when the words are not all in the stream.
void ReadBitVector(boost::dynamic_bitset<>& bits, QZLib::binary_istream& in);
