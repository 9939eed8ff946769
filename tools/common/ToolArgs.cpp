/*
 * Reads a tool's command line word by word and turns bad input into messages and exit codes, 1 for
 * a failure and 2 for wrong usage. ToolArgs::Number builds on Value and ParseNumber, and all three
 * leave the caller's value untouched when they return false.
 */
#include "tools/common/ToolArgs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qztools {

int ToolFailure(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

int ToolUsage(const char* tool, const std::string& message, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%s", tool, message.c_str(), usage);
    return 2;
}

std::vector<std::string> SplitFields(const std::string& text, char separator) {
    // Starting with one field means empty text gives one empty field, not none.
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool ParseNumber(const std::string& text, std::uint64_t min, std::uint64_t max,
                 std::uint64_t& value) {
    // strtoull would accept a leading sign and wrap "-1" round to the largest value.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // A bare "0x" is too short to count as hexadecimal and fails as decimal at the x; "010" is
    // ten, not octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    // The largest value is both a valid result and what strtoull returns on overflow, so errno,
    // cleared first, tells them apart.
    errno = 0;
    unsigned long long n = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || end == text.c_str() + (hex ? 2 : 0) || *end != '\0' || n < min || n > max) {
        return false;
    }
    value = n;
    return true;
}

bool ToolArgs::Value(const std::string& option, std::string& value, std::string& error) {
    if (!More()) {
        error = option + " needs a value";
        return false;
    }
    // The next word is taken whatever it looks like, so "-o --store" makes "--store" the value.
    value = Next();
    return true;
}

bool ToolArgs::Number(const std::string& option, std::uint64_t min, std::uint64_t max,
                      std::uint64_t& value, std::string& error) {
    std::string text;
    if (!Value(option, text, error)) {
        return false;
    }
    if (!ParseNumber(text, min, max, value)) {
        error = option + " needs a number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not \"" + text + "\"";
        return false;
    }
    return true;
}

} // namespace qztools
