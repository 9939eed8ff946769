/*
 * Implements the helpers that the virtual CPU's tests share. Source text goes through the scenario
 * assembler to bytes, and the bytes become code objects directly or through a loader that answers
 * from a map. The two scoped classes change process-wide state, namely the code loader, the
 * application folder and the log, and put it back or reset it in their destructors.
 */
#include "tests/game/vm/VmTestSupport.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "platform/win32/FileSystem.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qztest {

Bytes Assemble(std::string_view source, VmMachine machine) {
    qztools::AssembleOptions options;
    options.machine = machine;
    qztools::AssembleResult result = qztools::AssembleScenario(source, options);
    EXPECT_TRUE(result.Ok()) << result.Report();
    // Empty bytes let the caller carry on after the failure is recorded, without indexing a
    // missing file.
    if (!result.Ok() || result.files.size() != 1) {
        ADD_FAILURE() << "expected one code file";
        return {};
    }
    return result.files[0].bytes;
}

std::map<std::string, Bytes> AssembleFiles(std::string_view source) {
    qztools::AssembleResult result = qztools::AssembleScenario(source);
    EXPECT_TRUE(result.Ok()) << result.Report();
    std::map<std::string, Bytes> files;
    for (qztools::AssembledFile& file : result.files) {
        files[file.name] = std::move(file.bytes);
    }
    return files;
}

VirtualCodePtr Code(const Bytes& bytes, const std::string& name) {
    return MakeVirtualCode(name, bytes.data(), uint32_t(bytes.size()));
}

ScopedCodeFiles::ScopedCodeFiles(std::map<std::string, Bytes> files) : m_files(std::move(files)) {
    // The loader holds this object's address, so the object must stay in place while installed. A
    // name is recorded before the lookup, so missing files show up in the requests too.
    m_previous = SetVirtualCodeLoader([this](const std::string& name) {
        m_requests.push_back(name);
        auto it = m_files.find(name);
        return it == m_files.end() ? VirtualCodePtr() : Code(it->second, name);
    });
}

ScopedCodeFiles::~ScopedCodeFiles() {
    SetVirtualCodeLoader(std::move(m_previous));
}

// The folder is set before the log is opened, since log.txt is a relative name.
ScopedGameFolder::ScopedGameFolder() {
    SetApplicationFolder(m_dir.Path());
    qzplatform::ForgetFolderListings();
    CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
}

// Members are destroyed after this body, so the log is released while the folder still exists.
ScopedGameFolder::~ScopedGameFolder() {
    CQZSingleton<CQZLogManager>::Release();
    qzplatform::ForgetFolderListings();
    SetApplicationFolder("");
}

std::string ScopedGameFolder::Text() const {
    return ReadFile(m_dir / "log.txt");
}

void ScopedGameFolder::Put(const std::string& path, const Bytes& bytes) const {
    std::filesystem::path file = m_dir / path;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file.string(), std::string(bytes.begin(), bytes.end()));
}

// Counts lines, not occurrences: a line holding the text twice adds one. A last line without a
// newline is counted too.
int ScopedGameFolder::Count(std::string_view text) const {
    std::string log = Text();
    int count = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) {
            end = log.size();
        }
        if (std::string_view(log).substr(start, end - start).find(text) != std::string_view::npos) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

} // namespace qztest
