#pragma once
// Helpers for the virtual CPU's tests: code assembled from inline source, code files served
// from memory, and a log opened in a temporary folder.

#include "game/vm/OpTable.h"
#include "game/vm/VirtualCode.h"
#include "tests/support/TempDir.h"
#include "tests/support/Words.h"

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

// A temporary application folder with the engine's log opened in it as log.txt: the game
// folder that the file layer reads content from.
class ScopedGameFolder {
public:
    ScopedGameFolder();
    ~ScopedGameFolder();
    ScopedGameFolder(const ScopedGameFolder&) = delete;
    ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

    std::string Text() const;
    // Lines of the log holding the text.
    int Count(std::string_view text) const;
    // Writes a file at a host path relative to the folder, making its folders.
    void Put(const std::string& path, const Bytes& bytes) const;

private:
    TempDir m_dir;
};

} // namespace qztest
