#pragma once
// The command-line words of a tool, taken one at a time, with the values options carry.

#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

// Decimal, or hexadecimal after 0x; the whole text, within min and max.
bool ParseNumber(const std::string& text, std::uint64_t min, std::uint64_t max,
                 std::uint64_t& value);

// The fields of text between separators; "a::b:" gives "a", "", "b" and "".
std::vector<std::string> SplitFields(const std::string& text, char separator);

// "tool: message" on stderr; 1.
int ToolFailure(const char* tool, const std::string& message);
// The same followed by the usage text; 2.
int ToolUsage(const char* tool, const std::string& message, const char* usage);

class ToolArgs {
public:
    ToolArgs(int count, char** words) : m_count(count), m_words(words) {}

    bool More() const { return m_next < m_count; }
    std::string Next() { return m_words[m_next++]; }
    // The word after option; false, with error saying so, when there is none.
    bool Value(const std::string& option, std::string& value, std::string& error);
    // As Value, read as ParseNumber reads it.
    bool Number(const std::string& option, std::uint64_t min, std::uint64_t max,
                std::uint64_t& value, std::string& error);

private:
    int m_count;
    char** m_words;
    int m_next = 0;
};

} // namespace qztools
