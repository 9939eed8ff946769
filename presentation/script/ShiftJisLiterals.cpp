/*
 * Walks script text once with a small state machine and copies it to the output, adding a
 * backslash after each double-byte character in a quoted literal whose second byte is 0x5C. The
 * state tells literals apart from comments, heredocs and directives, where bytes pass unchanged.
 * Each step consumes one to three bytes through the local copy helper, which keeps the read
 * position and the output in step.
 */
#include "presentation/script/ShiftJisLiterals.h"

#include "platform/win32/CodePage.h"

namespace {

enum class State { Code, LineComment, BlockComment, Literal, Heredoc, Directive };

// The range includes the backslash 0x5C but neither quote (0x22, 0x27), so a stray lead byte just
// before a closing quote cannot swallow it.
constexpr bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// substr shortens itself near the end of the text, so a prefix that no longer fits compares
// unequal. `at` must not exceed the text's size.
bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

} // namespace

std::string EscapeShiftJisLiterals(std::string_view source, std::vector<std::size_t>* inserted) {
    std::string out;
    // The extra sixteenth is only a guess at the insertions; the string still grows when there are
    // more.
    out.reserve(source.size() + source.size() / 16);
    State state = State::Code;
    char quote = 0;
    std::size_t i = 0;
    // Copies n bytes from i on.
    auto copy = [&](std::size_t n) {
        out.append(source.substr(i, n));
        i += n;
    };
    while (i < source.size()) {
        const auto c = static_cast<unsigned char>(source[i]);
        switch (state) {
        case State::Code:
            if (StartsWith(source, i, "//")) {
                state = State::LineComment;
                copy(2);
            } else if (StartsWith(source, i, "/*")) {
                state = State::BlockComment;
                copy(2);
            } else if (StartsWith(source, i, "\"\"\"")) {
                state = State::Heredoc;
                copy(3);
            } else if (c == '"' || c == '\'') {
                state = State::Literal;
                quote = static_cast<char>(c);
                copy(1);
            } else {
                // The builder takes everything from '#' to the line end as its directive.
                if (c == '#') {
                    state = State::Directive;
                }
                copy(1);
            }
            break;
        case State::LineComment:
        case State::Directive:
            if (c == '\n') {
                state = State::Code;
            }
            copy(1);
            break;
        case State::BlockComment:
            if (StartsWith(source, i, "*/")) {
                state = State::Code;
                copy(2);
            } else {
                copy(1);
            }
            break;
        case State::Heredoc:
            if (StartsWith(source, i, "\"\"\"")) {
                state = State::Code;
                copy(3);
            } else {
                copy(1);
            }
            break;
        case State::Literal:
            // The pair is taken before the escape test, otherwise its 0x5C would be read as the
            // start of an escape. 95 5C becomes 95 5C 5C, and the index recorded is that of the
            // third byte.
            if (qzplatform::IsLeadByte(c) && i + 1 < source.size() &&
                IsTrailByte(static_cast<unsigned char>(source[i + 1]))) {
                const bool backslashTrail = source[i + 1] == '\\';
                copy(2);
                if (backslashTrail) {
                    if (inserted != nullptr) {
                        inserted->push_back(out.size());
                    }
                    out.push_back('\\');
                }
            } else if (c == '\\') {
                // An escape: the byte after it never ends the literal.
                copy(i + 1 < source.size() ? 2 : 1);
            } else {
                // Only the quote that opened the literal closes it, so an apostrophe inside "..."
                // is plain text. A line break does not close it either.
                if (c == static_cast<unsigned char>(quote)) {
                    state = State::Code;
                }
                copy(1);
            }
            break;
        }
    }
    return out;
}
