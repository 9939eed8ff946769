/*
 * Checks the conversions between code page 932 and Unicode, the lead byte test and the character
 * width query, through both the qzplatform helpers and the Win32 calls. Several tests loop over a
 * table of byte strings and stream a name or value into each expectation, so a failure tells which
 * row broke. Code page 932 input is written as hex escapes, while plain Japanese literals stand
 * for the Unicode side of a pair. The tests share no state and may run in any order.
 */
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Some later tests declare a local Case with other fields, which hides this one inside their
// bodies.
struct Case {
    const char* name;
    std::string cp932;
    std::string utf8;
};

// This conversion does not fail: input without a mapping turns into U+FFFD (EF BF BD) and the rest
// is still converted, so A0 followed by x keeps its x. 83 5C is one character whose second byte
// equals the ASCII backslash; handling bytes one at a time would split it.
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

// The 500 characters take 1000 bytes in code page 932 and 1500 in UTF-8, so the output outgrows
// the input. A converter that works in pieces must neither split a pair nor lose a piece.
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

namespace {

// The ranges run from 00 to FF without a gap or overlap, so each byte value is checked once.
TEST(CodePage, LeadByteTable) {
    struct Range {
        int first;
        int last;
        bool lead;
    };
    const Range ranges[] = {
        {0x00, 0x80, false}, {0x81, 0x9F, true},  {0xA0, 0xDF, false},
        {0xE0, 0xFC, true},  {0xFD, 0xFF, false},
    };
    for (const Range& r : ranges) {
        // The counter is an int because an unsigned char would wrap from FF to 00 and the last
        // range would never end.
        for (int c = r.first; c <= r.last; ++c) {
            EXPECT_EQ(qzplatform::IsLeadByte(static_cast<unsigned char>(c)), r.lead) << c;
        }
    }
}

// The strict conversion returns false where Cp932ToUtf8 puts U+FFFD. Empty input counts as
// success. 85 40 is a complete pair of lead and trail byte, yet no character is assigned to it.
TEST(CodePage, Cp932ToUtf8ExactRefusesWhatHasNoMapping) {
    struct Case {
        const char* name;
        std::string cp932;
        bool ok;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", "Scene.bin", true, "Scene.bin"},
        {"kanji with trail 5C", "\x95\x5C", true, "表"},
        {"unassigned A0", "\xA0", false, ""},
        {"unassigned 85 40", "\x85\x40", false, ""},
        {"lead byte at the end", "a\x81", false, ""},
        {"empty", "", true, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(qzplatform::Cp932ToUtf8Exact(c.cp932, out), c.ok) << c.name;
        // The output is compared only on success, so this test sets no rule for what a refusal
        // leaves in it.
        if (c.ok) {
            EXPECT_EQ(out, c.utf8) << c.name;
        }
    }
}

TEST(CodePage, MultiByteToWideCharFollowsTheWindowsContract) {
    const char* text = "aあ";
    // A length of -1 reads up to the NUL and counts it: 'a', 'あ' and the NUL make 3 units out of 5
    // bytes. With an output size of 0 the call only reports the size needed.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3);
    // Filled with ones so that the final NUL has to come from the call.
    WCHAR out[3] = {1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 3), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"aあ", 3));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 2), 0) << "too small";
    // An explicit length converts just those bytes and adds no NUL, hence 1 and not 2.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 1, out, 3), 1) << "explicit length";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, out, 3), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, text, -1, out, 3), 0) << "unknown code page";

    WCHAR bad[4] = {};
    // FF cannot occur in UTF-8. With flags 0 it is replaced rather than refused, which gives 'a',
    // U+FFFD and the NUL.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", -1, bad, 4), 3);
    EXPECT_EQ(bad[1], u'\xFFFD');
    WCHAR sjis[3] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0", -1, sjis, 3), 2);
    EXPECT_EQ(sjis[0], u'あ');
}

// Characters the code page lacks become '?' and set the used flag. A surrogate pair is two units
// but gives one '?'. The yen sign and the overline map to 5C and 7E and do not count as replaced.
TEST(CodePage, WideCharToMultiByteReplacesWhatCp932Lacks) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string cp932;
        bool replaced;
    };
    const Case cases[] = {
        {"kana", u"テスト", "\x83\x65\x83\x58\x83\x67", false},
        {"unmappable", u"a\u00E9b", "a?b", true},
        {"outside the BMP is one character", u"x\U0001F600y", "x?y", true},
        {"lone surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b", true},
        {"yen sign is 5C", u"\u00A5", "\x5C", false},
        {"overline is 7E", u"\u203E", "\x7E", false},
    };
    for (const Case& c : cases) {
        BOOL used = FALSE;
        // The first call only measures, NUL included: "a?b" gives 4. The second must then fill
        // exactly that many bytes.
        int n = WideCharToMultiByte(CP_ACP, 0, c.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        // The CC filler shows up in the comparison if a byte is left unwritten.
        std::string out(static_cast<size_t>(n), '\xCC');
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, c.wide.c_str(), -1, out.data(), n, nullptr, &used),
                  n)
            << c.name;
        EXPECT_EQ(out, c.cp932 + '\0') << c.name;
        EXPECT_EQ(used != FALSE, c.replaced) << c.name;
    }
    char out[8] = {};
    // A default character given by the caller takes the place of '?'; the '*' and its NUL make 2
    // bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, out, 8, "*", nullptr), 2);
    EXPECT_STREQ(out, "*");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"あ", -1, out, 8, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "あ");
}

} // namespace

namespace {

// One word per character: a lead byte and its trail are one, a lone lead byte is a single.
TEST(CodePage, StringTypeWidths) {
    constexpr WORD H = C3_HALFWIDTH;
    constexpr WORD F = C3_FULLWIDTH;
    struct Case {
        const char* name;
        std::string text;
        std::vector<WORD> types;
    };
    // The explicit length of 3 keeps the NUL inside the string: it neither ends the text nor
    // serves as a trail byte, so 82, 00 and 'a' are three singles.
    const Case cases[] = {
        {"ascii and space", "a b", {H, H, H}},
        {"full-width letters and space", "\x82\xA0\x81\x40\x82\xA2", {F, F, F}},
        {"mixed", "\x82\xA0 a\x83\x41", {F, H, H, F}},
        {"half-width katakana", "\xB1\xB2", {H, H}},
        {"newline", "\x82\xA0\n", {F, H}},
        {"lead byte at the end", "a\x82", {H, H}},
        {"lead byte before a NUL", std::string("\x82\0a", 3), {H, H, H}},
        {"trail byte 5C", "\x83\x5C\\", {F, H}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // One word more than there are bytes, all set to FFFF, so a text of single bytes still has
        // an untouched word behind its last type.
        std::vector<WORD> types(c.text.size() + 1, 0xFFFF);
        ASSERT_TRUE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, c.text.data(),
                                     static_cast<int>(c.text.size()), types.data()))
            << c.name;
        // Keeps the expected words and one after them. For three full-width characters, 6 bytes
        // long, the fourth word must still be FFFF.
        types.resize(c.types.size() + 1);
        EXPECT_EQ(std::vector<WORD>(types.begin(), types.end() - 1), c.types) << c.name;
        // Nothing written past the last character.
        EXPECT_EQ(types.back(), 0xFFFF) << c.name;
    }
}

TEST(CodePage, StringTypeUpToTheNulAndRefusals) {
    WORD types[4] = {0, 0, 0, 0xFFFF};
    ASSERT_TRUE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, "a\x82\xA0", -1, types));
    EXPECT_EQ(types[0], C3_HALFWIDTH);
    EXPECT_EQ(types[1], C3_FULLWIDTH);
    EXPECT_EQ(types[2], 0);
    // The refusals are an information type other than CT_CTYPE3, a null text, a null output and a
    // negative length other than -1.
    EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, 1, "a", 1, types));
    EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, nullptr, 1, types));
    EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, "a", 1, nullptr));
    EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE3, "a", -2, types));
}

} // namespace
