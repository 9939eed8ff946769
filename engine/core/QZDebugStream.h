#pragma once
// A character sink that copies what is written into the debugger output and the log, and the
// global text stream over it.

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/stream.hpp>

#include <iosfwd>

class CQZDebugStream {
public:
    using char_type = char;
    using category = boost::iostreams::sink_tag;

    std::streamsize write(const char* data, std::streamsize count);
};

extern boost::iostreams::stream<CQZDebugStream> g_DebugStream;
