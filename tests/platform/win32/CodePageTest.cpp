#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string cp932;
    std::string utf8;
};

TEST(CodePage, Cp932ToUtf8) {
    const Case cases[] = {
        {"ascii", "abc 123", "abc 123"},
        {"katakana", "\x83\x65\x83\x58\x83\x67", "テスト"},
        {"backslash stays", "a\\b", "a\\b"},
        {"trail byte 5C", "\x83\x5C", "ソ"},
        {"unassigned A0", std::string("\xA0", 1) + "x", "\xEF\xBF\xBDx"},
        {"lead byte cut off", "a\x83", "a\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qzplatform::Cp932ToUtf8(c.cp932), c.utf8) << c.name;
    }
}

TEST(CodePage, LongTextCrossesTheBuffer) {
    std::string cp932;
    std::string utf8;
    for (int i = 0; i < 500; ++i) {
        cp932 += "\x82\xA0";
        utf8 += "あ";
    }
    EXPECT_EQ(qzplatform::Cp932ToUtf8(cp932), utf8);
}

} // namespace
