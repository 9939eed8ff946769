#pragma once
// Helpers for the virtual CPU's tests: code assembled from inline source, code files served
// from memory, and a log opened in a temporary folder.

#include "game/vm/OpTable.h"
#include "game/vm/VirtualCode.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

using Bytes = std::vector<unsigned char>;

// The one file of a source without .file; a failed assembly fails the test.
Bytes Assemble(std::string_view source, VmMachine machine = VmMachine::Core);
// Every file of a source, by code name.
std::map<std::string, Bytes> AssembleFiles(std::string_view source);
// Little-endian words.
Bytes Words(std::initializer_list<uint32_t> words);
VirtualCodePtr Code(const Bytes& bytes, const std::string& name = "test.bin");

// Serves LoadVirtualCode from memory while it lives, and remembers every name asked for.
class ScopedCodeFiles {
public:
    explicit ScopedCodeFiles(std::map<std::string, Bytes> files = {});
    ~ScopedCodeFiles();
    ScopedCodeFiles(const ScopedCodeFiles&) = delete;
    ScopedCodeFiles& operator=(const ScopedCodeFiles&) = delete;

    void Add(const std::string& name, const Bytes& bytes) { m_files[name] = bytes; }
    const std::vector<std::string>& Requests() const { return m_requests; }

private:
    std::map<std::string, Bytes> m_files;
    std::vector<std::string> m_requests;
    VirtualCodeLoader m_previous;
};

// The engine's log, opened as log.txt in a temporary application folder.
class ScopedLog {
public:
    ScopedLog();
    ~ScopedLog();
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    std::string Text() const;
    // Lines holding the text.
    int Count(std::string_view text) const;
    const TempDir& Folder() const { return m_dir; }

private:
    TempDir m_dir;
};

} // namespace qztest
