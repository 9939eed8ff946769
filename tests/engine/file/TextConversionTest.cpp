/*
 * Checks text conversion from UTF-8 to UTF-16 and on to the ANSI code page; the expected bytes
 * hold only where CP_ACP is code page 932. The conversions share g_ConversionBuffer, whose
 * capacity outlives a call, so the last test compares it before and after a short text.
 */
#include "engine/file/TextConversion.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, AJapaneseSentenceRoundTrips) {
    const std::string utf8 = "吾輩は猫である。名前はまだ無い。「ＡＢＣ」ｶﾅ";
    const std::string cp932 = ConvertUtf8ToAnsi(utf8);
    EXPECT_EQ(cp932.substr(0, 6), "\x8C\xE1\x94\x79\x82\xCD");
    const std::u16string wide = ConvertUtf8ToWide(utf8);
    EXPECT_EQ(wide, u"吾輩は猫である。名前はまだ無い。「ＡＢＣ」ｶﾅ");
    EXPECT_EQ(ConvertWideToAnsi(wide), cp932);
    // Back through the code page: the same sentence.
    std::u16string back;
    // With length -1 the count includes the terminating NUL, which back must drop before the
    // comparison.
    int n = MultiByteToWideChar(CP_ACP, 0, cp932.c_str(), -1, nullptr, 0);
    back.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, cp932.c_str(), -1, back.data(), n);
    back.pop_back();
    EXPECT_EQ(back, wide);
}

TEST(TextConversion, WhatCannotBeConvertedBecomesAQuestionMark) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp932;
    };
    // The split literals end a hex escape before the b, which would otherwise be read as one more
    // digit of it.
    const Case cases[] = {
        {"accent", "caf\xC3\xA9", "caf?"},
        {"emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        {"invalid UTF-8",
         "a\xFF"
         "b",
         "a?b"},
        {"ascii", "plain", "plain"},
        {"empty", "", ""},
        {"stops at the first NUL", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertUtf8ToAnsi(c.utf8), c.cp932) << c.what;
    }
}

TEST(TextConversion, TheBufferOnlyGrows) {
    ConvertUtf8ToAnsi(std::string(1000, 'x'));
    std::size_t capacity = g_ConversionBuffer.Capacity();
    EXPECT_GE(capacity, 2000u);
    EXPECT_EQ(ConvertUtf8ToAnsi("short"), "short");
    EXPECT_EQ(g_ConversionBuffer.Capacity(), capacity);
}

} // namespace
