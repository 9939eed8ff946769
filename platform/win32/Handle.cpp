/*
 * Ends a handle's life and keeps one error code per thread, which CloseHandle changes only when it
 * refuses null or INVALID_HANDLE_VALUE.
 */
#include "platform/win32/Handle.h"

#include <unistd.h>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    // The record is freed here, so a handle must be closed only once.
    auto* kernel = static_cast<qzplatform::KernelHandle*>(handle);
    if (kernel->fd >= 0) {
        close(kernel->fd);
    }
    delete kernel;
    return TRUE;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}
