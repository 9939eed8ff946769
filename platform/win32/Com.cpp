/*
 * Counts COM start-ups per thread in a thread-local depth that stops at zero.
 */
#include "platform/win32/Com.h"

namespace {

thread_local int t_depth = 0;

} // namespace

HRESULT CoInitialize(void*) {
    return t_depth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_depth > 0) {
        --t_depth;
    }
}

namespace qzplatform {

int ComDepth() {
    return t_depth;
}

} // namespace qzplatform
