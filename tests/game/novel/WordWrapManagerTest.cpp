// Wrap cases are written in UTF-8 and converted to code page 932 when the test runs.

#include "game/novel/WordWrapManager.h"
#include "tools/scenario/Cp932Text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::string Sj(std::string_view utf8) {
    std::string out;
    std::string bad;
    EXPECT_TRUE(qztools::Utf8ToCp932Exact(utf8, out, bad)) << utf8 << " " << bad;
    return out;
}

enum class WrapKind { Plain, Named };

struct WrapCase {
    WrapKind kind;
    int64_t width;
    int64_t pullBack;
    // UTF-8, unless raw: then the bytes as they are.
    std::string input;
    std::string output;
    bool raw = false;
};

std::string RunCase(CAppWordWrapManager& wrap, const WrapCase& c) {
    wrap.SetWidths(c.width, c.pullBack);
    std::string input = c.raw ? c.input : Sj(c.input);
    return c.kind == WrapKind::Plain ? wrap.Wrap(input) : wrap.WrapNamed(input);
}

std::ostream& operator<<(std::ostream& out, const WrapCase& c) {
    return out << (c.kind == WrapKind::Plain ? "plain " : "named ") << c.width << "/" << c.pullBack
               << " [" << c.input << "]";
}

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, GivesTheExpectedLines) {
    CAppWordWrapManager wrap;
    const WrapCase& c = GetParam();
    std::string expected = c.raw ? c.output : Sj(c.output);
    EXPECT_EQ(RunCase(wrap, c), expected);
}

constexpr WrapKind P = WrapKind::Plain;
constexpr WrapKind N = WrapKind::Named;

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(WrapCase{P, 10, 12, "あいうえおかきくけこ", "あいうえお\nかきくけこ"},
                    // An opening bracket that would end a full line moves down.
                    WrapCase{P, 10, 12, "あいうえ「お", "あいうえ\n「お"},
                    // A closing character hangs on the line above while it is short enough.
                    WrapCase{P, 10, 12, "あいうえお。か", "あいうえお。\nか"},
                    WrapCase{P, 10, 10, "あいうえお。か", "あいうえお\n。か"},
                    WrapCase{P, 10, 14, "あいうえお」。か", "あいうえお」。\nか"},
                    WrapCase{P, 10, 12, "あいうえお」。か", "あいうえお」\n。か"},
                    // Trail bytes that equal ']' and '[' are not brackets.
                    WrapCase{P, 10, 12, "あいうえおゾ", "あいうえお\nゾ"},
                    WrapCase{P, 10, 12, "あいうえー", "あいうえー"},
                    // A 2-byte character may make a line one byte longer.
                    WrapCase{P, 5, 5, "aaあいう", "aaあい\nう"}, WrapCase{P, 10, 12, "ab\n", "ab"},
                    WrapCase{P, 10, 12, "a\n\nb", "a\n\nb"},
                    WrapCase{P, 10, 12, "あ\n。い", "あ。\nい"},
                    WrapCase{P, 10, 12, "。あ", "。あ"},
                    // A break straight after a full line gives an empty line; content is laid
                    // out against it.
                    WrapCase{P, 10, 12, "あいうえお\nか", "あいうえお\n\nか"},
                    // A lead byte at the end stands alone.
                    WrapCase{P, 10, 12, "\x82\xA0\x81", "\x82\xA0\x81", true},
                    WrapCase{N, 10, 12, "あいうえおかきくけこさ", "あいうえお\n　かきくけ\n　こさ"},
                    WrapCase{N, 10, 12, "a\n\nb", "a\n　\n　b"}, WrapCase{N, 10, 12, "ab\n", "ab"},
                    WrapCase{N, 10, 12, "あいうえおか\n。き", "あいうえお\n　か。\n　き"}));

TEST(WordWrap, BeforeTheWidthsAreSetNothingWrapsOrPullsBack) {
    CAppWordWrapManager wrap;
    EXPECT_EQ(wrap.GetLineWidth(), INT32_MAX);
    EXPECT_EQ(wrap.GetPullBackWidth(), 0);
    const std::string text = Sj("あいうえおかきくけこさしすせそ\n。た");
    EXPECT_EQ(wrap.Wrap(text), text);
    EXPECT_EQ(wrap.WrapNamed(text), Sj("あいうえおかきくけこさしすせそ\n　。た"));
}

TEST(WordWrap, WidthsAreClampedToInt32) {
    CWordWrapManager wrap;
    wrap.SetWidths(2 * int64_t(INT32_MAX), -4);
    EXPECT_EQ(wrap.GetLineWidth(), INT32_MAX);
    EXPECT_EQ(wrap.GetPullBackWidth(), 0);
    wrap.SetWidths(-1, int64_t(1) << 40);
    EXPECT_EQ(wrap.GetLineWidth(), 0);
    EXPECT_EQ(wrap.GetPullBackWidth(), INT32_MAX);
    // The first character of a line is taken without a width test; the next one closes it.
    EXPECT_EQ(wrap.Wrap("abc"), "a\nbc");
}

TEST(WordWrap, TheTextEndsAtItsFirstNul) {
    CWordWrapManager wrap;
    wrap.SetWidths(4, 0);
    EXPECT_EQ(wrap.Wrap(std::string_view("abcdef\0gh", 9)), "abcd\nef");
    // A lead byte before the NUL does not take it.
    EXPECT_EQ(wrap.Wrap(std::string_view("a\x82\0b", 4)), "a\x82");
}

TEST(WordWrap, ALeadByteTakesANewlineAsItsTrail) {
    CWordWrapManager wrap;
    wrap.SetWidths(10, 12);
    EXPECT_EQ(wrap.Wrap("a\x82\nb"), "a\x82\nb");
    wrap.SetWidths(2, 0);
    // With the newline taken, "a" and the pair close the first line.
    EXPECT_EQ(wrap.Wrap("a\x82\nb"), "a\x82\n\nb");
}

TEST(WordWrap, TheLineBreakStringJoinsTheLines) {
    CAppWordWrapManager wrap;
    wrap.SetWidths(4, 0);
    wrap.SetLineBreak("\r\n");
    EXPECT_EQ(wrap.Wrap("abcdef"), "abcd\r\nef");
    EXPECT_EQ(wrap.WrapNamed("abcdef"), "abcd\r\n\x81\x40"
                                        "ef");
}

TEST(WordWrap, TheResultLivesInTheManagerUntilTheNextWrap) {
    CWordWrapManager wrap;
    const std::string& first = wrap.Wrap("one");
    EXPECT_EQ(first, "one");
    const std::string& second = wrap.Wrap("two");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, "two");
}

TEST(WordWrapSets, StartWithTheJapaneseRules) {
    CWordWrapManager wrap;
    EXPECT_EQ(wrap.GetNotHeadCount(), 26u);
    EXPECT_EQ(wrap.GetNotTailCount(), 14u);
    for (const char* c :
         {"ゃ", "ゅ", "ょ", "っ", ")",  ",",  ".",  ">",  "]",  "}",  "、", "。", "，",
          "＞", "」", "〕", "］", "｝", "〉", "》", "』", "】", "！", "？", "!",  "?"}) {
        EXPECT_TRUE(wrap.IsNotHead(Sj(c))) << c;
    }
    for (const char* c :
         {"(", "[", "{", "<", "（", "「", "〔", "［", "｛", "〈", "《", "『", "【", "＜"}) {
        EXPECT_TRUE(wrap.IsNotTail(Sj(c))) << c;
    }
    EXPECT_FALSE(wrap.IsNotHead(Sj("ゾ")));
    EXPECT_FALSE(wrap.IsNotTail(Sj("ー")));
}

TEST(WordWrapSets, EditsAddEachCharacterOnceAndClearEmpties) {
    CWordWrapManager wrap;
    wrap.ClearNotHeadString();
    EXPECT_EQ(wrap.GetNotHeadCount(), 0u);
    wrap.AddNotHeadString("ab");
    EXPECT_EQ(wrap.GetNotHeadCount(), 2u);
    EXPECT_TRUE(wrap.IsNotHead("a"));
    EXPECT_TRUE(wrap.IsNotHead("b"));
    wrap.AddNotHeadString(Sj("ゾ"));
    EXPECT_EQ(wrap.GetNotHeadCount(), 3u);
    EXPECT_TRUE(wrap.IsNotHead(Sj("ゾ")));
    EXPECT_FALSE(wrap.IsNotHead("]"));
    wrap.AddNotHeadString("ba");
    EXPECT_EQ(wrap.GetNotHeadCount(), 3u);

    wrap.ClearNotTailString();
    EXPECT_EQ(wrap.GetNotTailCount(), 0u);
    wrap.AddNotTailString(Sj("ー"));
    EXPECT_EQ(wrap.GetNotTailCount(), 1u);
    EXPECT_FALSE(wrap.IsNotTail("["));
    // The edited sets rule the wrap: ー now moves down from a full line.
    wrap.SetWidths(10, 12);
    EXPECT_EQ(wrap.Wrap(Sj("あいうえー")), Sj("あいうえ\nー"));
    // And b, now a no-line-start character, hangs on the full line.
    EXPECT_EQ(wrap.Wrap(Sj("あいうえおb")), Sj("あいうえおb"));
}

} // namespace
