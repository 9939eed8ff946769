#include "game/novel/WordWrapManager.h"

#include "platform/win32/CodePage.h"

#include <algorithm>

namespace {

// ゃゅょっ),.>]}、。，＞」〕］｝〉》』】！？!?
constexpr char kNotHead[] = "\x82\xE1\x82\xE3\x82\xE5\x82\xC1),.>]}\x81\x41\x81\x42\x81\x43"
                            "\x81\x84\x81\x76\x81\x6C\x81\x6E\x81\x70\x81\x72\x81\x74\x81\x78"
                            "\x81\x7A\x81\x49\x81\x48!?";
// ([{<（「〔［｛〈《『【＜
constexpr char kNotTail[] = "([{<\x81\x69\x81\x75\x81\x6B\x81\x6D\x81\x6F\x81\x71\x81\x73\x81"
                            "\x77\x81\x79\x81\x83";
// The indent of the named wrap.
constexpr char kFullWidthSpace[] = "\x81\x40";
constexpr int64_t kIndentWidth = 2;

// The text before its first NUL.
std::string_view UpToNul(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// A lead byte takes the next byte whatever it is; a lead byte last in the text stands alone.
size_t CharacterLength(std::string_view text, size_t at) {
    return qzplatform::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2
                                                                                                : 1;
}

} // namespace

CWordWrapManager::CWordWrapManager() {
    AddNotHeadString(kNotHead);
    AddNotTailString(kNotTail);
}

void CWordWrapManager::SetWidths(int64_t lineWidth, int64_t pullBackWidth) {
    m_lineWidth = int32_t(std::clamp<int64_t>(lineWidth, 0, INT32_MAX));
    m_pullBackWidth = int32_t(std::clamp<int64_t>(pullBackWidth, 0, INT32_MAX));
}

void CWordWrapManager::AddCharacters(CharacterSet& set, std::string_view text) {
    text = UpToNul(text);
    for (size_t at = 0; at < text.size();) {
        size_t n = CharacterLength(text, at);
        set.insert(std::string(text.substr(at, n)));
        at += n;
    }
}

// One procedure for both wraps. The start-of-line flag holds after a break, explicit or by a
// full line, until a character is put on the new line; a character hung on the line above
// leaves it set. In the named wrap a new line's length starts at the indent.
const std::string& CWordWrapManager::Run(std::string_view text, bool named) {
    text = UpToNul(text);
    const int64_t indent = named ? kIndentWidth : 0;
    m_lines.clear();
    std::string line;
    int64_t length = 0;
    bool lineStart = false;
    for (size_t at = 0; at < text.size();) {
        const size_t n = CharacterLength(text, at);
        const std::string_view c = text.substr(at, n);
        at += n;
        if (c == "\n") {
            m_lines.push_back(std::move(line));
            line.clear();
            length = indent;
            lineStart = true;
        } else if (lineStart) {
            if (IsNotHead(c) && !m_lines.empty() &&
                int64_t(m_lines.back().size()) < m_pullBackWidth) {
                m_lines.back().append(c);
            } else {
                line.append(c);
                length += int64_t(n);
                lineStart = false;
            }
        } else if (length + int64_t(n) < m_lineWidth) {
            line.append(c);
            length += int64_t(n);
        } else if (IsNotTail(c)) {
            m_lines.push_back(std::move(line));
            line.assign(c);
            length = indent + int64_t(n);
        } else {
            line.append(c);
            m_lines.push_back(std::move(line));
            line.clear();
            length = indent;
            lineStart = true;
        }
    }
    if (!line.empty()) {
        m_lines.push_back(std::move(line));
    }

    m_output.clear();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i != 0) {
            m_output.append(m_lineBreak);
            if (named) {
                m_output.append(kFullWidthSpace);
            }
        }
        m_output.append(m_lines[i]);
    }
    return m_output;
}
