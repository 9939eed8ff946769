#pragma once
// Line breaking of code page 932 text by byte widths, with the Japanese rules: some
// characters must not begin a line (they hang on the line above while it is short enough),
// others must not end one (they move down). The named wrap indents every continuation line by
// a full-width space.

#include <boost/unordered_set.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWordWrapManager {
public:
    CWordWrapManager();
    virtual ~CWordWrapManager() = default;

    // Joins the output lines; "\n" from construction.
    virtual void SetLineBreak(std::string lineBreak) { m_lineBreak = std::move(lineBreak); }

    // The text up to its first NUL, wrapped. The result lives until the next wrap.
    const std::string& Wrap(std::string_view text) { return Run(text, false); }

    // Byte widths, each clamped to [0, INT32_MAX]. Until they are set no line is full and
    // nothing is pulled back.
    void SetWidths(int64_t lineWidth, int64_t pullBackWidth);
    int32_t GetLineWidth() const { return m_lineWidth; }
    int32_t GetPullBackWidth() const { return m_pullBackWidth; }

    // Each character of the text joins the set; one already there changes nothing.
    void AddNotHeadString(std::string_view text) { AddCharacters(m_notHead, text); }
    void AddNotTailString(std::string_view text) { AddCharacters(m_notTail, text); }
    void ClearNotHeadString() { m_notHead.clear(); }
    void ClearNotTailString() { m_notTail.clear(); }
    // Whether one character (1 or 2 bytes) is in the set.
    bool IsNotHead(std::string_view character) const {
        return m_notHead.count(std::string(character)) != 0;
    }
    bool IsNotTail(std::string_view character) const {
        return m_notTail.count(std::string(character)) != 0;
    }
    size_t GetNotHeadCount() const { return m_notHead.size(); }
    size_t GetNotTailCount() const { return m_notTail.size(); }

protected:
    const std::string& Run(std::string_view text, bool named);

private:
    using CharacterSet = boost::unordered_set<std::string>;
    static void AddCharacters(CharacterSet& set, std::string_view text);

    std::string m_output;
    int32_t m_lineWidth = INT32_MAX;
    int32_t m_pullBackWidth = 0;
    CharacterSet m_notHead;
    CharacterSet m_notTail;
    std::vector<std::string> m_lines;
    std::string m_lineBreak = "\n";
};

class CAppWordWrapManager : public CWordWrapManager {
public:
    // For lines with a speaker: every line after the first starts with a full-width space,
    // which counts against the line width.
    const std::string& WrapNamed(std::string_view text) { return Run(text, true); }
};
