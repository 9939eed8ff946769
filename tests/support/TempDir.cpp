/*
 * Gives tests private folders and small file helpers, and redirects the working folder or
 * XDG_RUNTIME_DIR for a scope. Each scoped type saves the old value before changing it, so nested
 * scopes must end in reverse order.
 */
#include "tests/support/TempDir.h"

#include "engine/file/AppFolder.h"
#include "platform/win32/Process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qztest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qztest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern + "/";
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file; use
    // FileExists to tell them apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

ScopedWorkingDir::ScopedWorkingDir(const std::string& path)
    : m_previousCwd(std::filesystem::current_path().string()),
      m_previousFolder(GetApplicationFolder()) {
    // The platform's call, so the file layer forgets what it kept of the old folder.
    if (!SetCurrentDirectoryA(path.c_str())) {
        throw std::runtime_error("cannot enter " + path);
    }
    // Set only after the folder was entered: if the constructor throws, no destructor runs to put
    // it back.
    SetApplicationFolder(path);
}

ScopedWorkingDir::~ScopedWorkingDir() {
    SetCurrentDirectoryA(m_previousCwd.c_str());
    SetApplicationFolder(m_previousFolder);
}

ScopedRuntimeDir::ScopedRuntimeDir() {
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    m_hadPrevious = previous != nullptr;
    if (m_hadPrevious) {
        m_previous = previous;
    }
    setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
}

ScopedRuntimeDir::~ScopedRuntimeDir() {
    // This runs before m_dir is destroyed, so the variable stops naming the folder before the
    // folder is deleted.
    if (m_hadPrevious) {
        setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace qztest
