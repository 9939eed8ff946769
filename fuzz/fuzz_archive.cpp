// Archive bytes through the mount's header and directory parse, then every mounted entry
// through the three read forms, all from the same bytes in memory. Whatever the bytes, the
// mount and the reads end normally.

#include "engine/file/QZFileArchiveSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The seeds are packed with this key and mask, whatever the build's own are.
    auto archives = std::make_unique<CQZFileArchiveSystem>();
    archives->Initialize("TESTKEY1", false, false, 0xA5);
    CQZArchiveMemorySource source(data, size);
    archives->MountArchiveFrom("fuzz.arc", source);
    std::vector<std::string> names;
    for (const auto& [name, entry] : archives->GetEntries()) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        for (CQZFile::Kind kind :
             {CQZFile::Kind::Whole, CQZFile::Kind::Text, CQZFile::Kind::Temp}) {
            unsigned char* bytes = archives->ReadEntryFrom(name, kind, source);
            if (bytes == nullptr) {
                continue;
            }
            const std::uint32_t read = archives->GetLastReadSize();
            // Every byte the read claims is there (ASan checks the touch).
            unsigned sum = 0;
            for (std::uint32_t i = 0; i < read; ++i) {
                sum += bytes[i];
            }
            if (kind == CQZFile::Kind::Text && bytes[read] != 0) {
                std::abort();
            }
            if (kind != CQZFile::Kind::Temp) {
                delete[] bytes;
            }
            if (sum == 0xFFFFFFFFu) {
                std::abort(); // keeps the sum from being optimised away; never true here
            }
        }
    }
    return 0;
}
