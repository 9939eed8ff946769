#pragma once
// Code page 932 character codes, one byte or lead * 256 + trail, to the Unicode character they
// stand for. A table built once: the glyph query looks every code up.

#include "platform/win32/WinTypes.h"

namespace qzgdi {

// 0 for a code that does not convert exactly: a lone lead byte, a bad trail byte, an
// unassigned code, anything above 0xFFFF. Code 0 itself gives 0 too.
char16_t CodeToUnicode(UINT code);

} // namespace qzgdi
