#pragma once
// Data shaped like a game's archive content, made from a fixed seed: script text with
// code-page-932 dialogue, an 800x600 32-bit image and binary scenario-like records.

#include <vector>

namespace qzbench {

struct Content {
    std::vector<unsigned char> script;
    std::vector<unsigned char> image;
    std::vector<unsigned char> records;
    // The three one after another.
    std::vector<unsigned char> all;
};

// Built on first use; the same bytes on every run.
const Content& GetContent();

} // namespace qzbench
