#include "tools/common/Cp932Name.h"

#include "engine/file/TextConversion.h"
#include "platform/win32/CodePage.h"

namespace qztools {

bool ToCp932Exact(const std::string& utf8, std::string& cp932) {
    // A character the code page lacks turns into '?', which reads back as itself, not as the
    // character: the round trip catches it.
    cp932 = ConvertUtf8ToAnsi(utf8);
    std::string back;
    return utf8.find('\0') == std::string::npos && qzplatform::Cp932ToUtf8Exact(cp932, back) &&
           back == utf8;
}

} // namespace qztools
