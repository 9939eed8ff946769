#pragma once
// The scramble filters between the save-data container and its file: every byte XOR one mask
// on the way out (neg_ofilter) and again on the way in (neg_ifilter). Header-only filters for
// boost.iostreams chains.

#include "generated/BuildKeys.h"

#include <boost/iostreams/char_traits.hpp>
#include <boost/iostreams/concepts.hpp>
#include <boost/iostreams/operations.hpp>

#include <iosfwd>

class neg_ofilter : public boost::iostreams::multichar_output_filter {
public:
    explicit neg_ofilter(unsigned char mask = kScrambleMask) : m_mask(static_cast<char>(mask)) {}

    // Stops at the first byte the next stage refuses; the count is what went through.
    template <class Sink>
    std::streamsize write(Sink& sink, const char* s, std::streamsize n) {
        for (std::streamsize i = 0; i < n; ++i) {
            if (!boost::iostreams::put(sink, static_cast<char>(s[i] ^ m_mask))) {
                return i;
            }
        }
        return n;
    }

private:
    char m_mask;
};

class neg_ifilter : public boost::iostreams::multichar_input_filter {
public:
    explicit neg_ifilter(unsigned char mask = kScrambleMask) : m_mask(static_cast<char>(mask)) {}

    // What the next stage has: -1 at the end when nothing came in this call, fewer bytes when
    // it would block.
    template <class Source>
    std::streamsize read(Source& source, char* s, std::streamsize n) {
        for (std::streamsize i = 0; i < n; ++i) {
            int c = boost::iostreams::get(source);
            if (c == EOF) {
                return i != 0 ? i : -1;
            }
            if (c == boost::iostreams::WOULD_BLOCK) {
                return i;
            }
            s[i] = static_cast<char>(static_cast<char>(c) ^ m_mask);
        }
        return n;
    }

private:
    char m_mask;
};
