#pragma once
// AngelScript reads a string literal byte by byte, so the trail byte 0x5C of a Shift-JIS
// character ("表" is 95 5C) starts an escape and corrupts the literal or runs past its end.
// This pass, run over script text before the compiler sees it, doubles each such trail byte
// inside ordinary "..." and '...' literals, which the compiler then reads back as one 0x5C.
// Comments, """heredocs""" (no escapes there) and preprocessor lines ("#include ...") stay as
// they are. Rows never change; later columns on a line move by one per inserted byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text with the extra bytes; `inserted`, when given, receives the output index of every
// byte added, ascending.
std::string EscapeShiftJisLiterals(std::string_view source,
                                   std::vector<std::size_t>* inserted = nullptr);
