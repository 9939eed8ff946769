/*
 * Wraps one Win32 file handle at a time and turns failed opens, reads and writes into thrown
 * CQZFileErrors. OpenLoad and OpenSave meet in Open, which sets the handle, path, position and
 * mode together. Read and Write check that mode before they touch the file, and Close returns to
 * the state in which an open is accepted. Seek does not throw; it answers with the tracked
 * position.
 */
#include "engine/file/QZFileCtrlEX.h"

#include "platform/win32/FileSystem.h"

namespace {

// Indexed by CQZFileError::Code, so the order must follow the enum; the codes start at 1, hence
// the blank slot 0.
const char* const kMessages[] = {
    "",
    "Don't Open File(Load)",
    "Don't Open File(Save)",
    "Already Open(Load)",
    "Already Open(Save)",
    "Don't Read",
    "Don't Write",
    "Don't Get Size",
};

[[noreturn]] void Throw(const std::string& path, CQZFileError::Code code) {
    throw CQZFileError(path, kMessages[code], code);
}

} // namespace

bool CQZFileCtrlEX::OpenLoad(const char* path) {
    return Open(path, kLoading);
}

bool CQZFileCtrlEX::OpenSave(const char* path) {
    return Open(path, kSaving);
}

bool CQZFileCtrlEX::Open(const char* path, std::uint8_t mode) {
    const bool load = mode == kLoading;
    std::string name = path != nullptr ? path : "";
    if (m_hFile != nullptr) {
        Throw(name, load ? CQZFileError::kAlreadyLoad : CQZFileError::kAlreadySave);
    }
    // Saving truncates an existing file or creates a new one, in one open.
    HANDLE file = load ? CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Throw(name, load ? CQZFileError::kOpenLoad : CQZFileError::kOpenSave);
    }
    // Members change only once the open has succeeded, so a throw above leaves them as they were.
    m_hFile = file;
    m_path = name;
    m_position = 0;
    m_mode = mode;
    return true;
}

void CQZFileCtrlEX::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(m_hFile);
    }
    // m_path stays, so a Read, Write or GetSize on a closed object throws an error naming the last
    // file opened.
    m_hFile = nullptr;
    m_mode = kClosed;
    m_position = 0;
}

BOOL CQZFileCtrlEX::Read(void* buffer, DWORD size) {
    if (m_mode != kLoading || m_hFile == nullptr || buffer == nullptr || size == 0) {
        Throw(m_path, CQZFileError::kRead);
    }
    DWORD read = 0;
    BOOL ok = ReadFile(m_hFile, buffer, size, &read, nullptr);
    // Counted before the check, so bytes moved by a call that then fails are still in the
    // position.
    m_position += read;
    if (!ok) {
        Throw(m_path, CQZFileError::kRead);
    }
    return TRUE;
}

BOOL CQZFileCtrlEX::Write(const void* buffer, DWORD size) {
    if (m_mode != kSaving || m_hFile == nullptr || buffer == nullptr || size == 0) {
        Throw(m_path, CQZFileError::kWrite);
    }
    DWORD written = 0;
    BOOL ok = WriteFile(m_hFile, buffer, size, &written, nullptr);
    m_position += written;
    if (!ok) {
        Throw(m_path, CQZFileError::kWrite);
    }
    return TRUE;
}

DWORD CQZFileCtrlEX::GetSize() {
    if (m_hFile == nullptr || m_mode == kClosed) {
        Throw(m_path, CQZFileError::kGetSize);
    }
    return ::GetFileSize(m_hFile, nullptr);
}

DWORD CQZFileCtrlEX::Seek(LONG distance, DWORD method) {
    if (m_hFile == nullptr) {
        return m_position;
    }
    DWORD position = SetFilePointer(m_hFile, distance, nullptr, method);
    // A failed move returns 0xFFFFFFFF, which must not become the tracked position.
    if (position != INVALID_SET_FILE_POINTER) {
        m_position = position;
    }
    return m_position;
}

DWORD CQZFileCtrlEX::SeekEnd() {
    return Seek(0, FILE_END);
}
