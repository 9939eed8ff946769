/*
 * Open sets the path and empties the file; each Write then reopens it for appending, formats its
 * text and closes it. While the path is empty, Write does nothing.
 */
#include "engine/core/QZLogManager.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageBox.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

void LogMessageLine(const char* cp932Line) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::PeekInstance()) {
        log->Write("%s", cp932Line);
    }
}

} // namespace

int CQZLogManager::Open(const char* name) {
    // Set before the open is tried, so after a failed Open later writes still try this path.
    m_path = GetApplicationFolder() + (name ? name : "");
    std::FILE* file = qzplatform::OpenStdioFile(m_path.c_str(), "w");
    if (file == nullptr) {
        // A failure that left errno at 0 becomes -1, as 0 means success.
        return errno != 0 ? errno : -1;
    }
    std::fclose(file);
    // A message box nobody can answer is written out; from now on it lands here too.
    qzplatform::SetMessageLineHook(&LogMessageLine);
    return 0;
}

void CQZLogManager::Write(const char* format, ...) {
    if (m_path.empty() || format == nullptr) {
        return;
    }
    std::FILE* file = qzplatform::OpenStdioFile(m_path.c_str(), "a+");
    if (file == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}
