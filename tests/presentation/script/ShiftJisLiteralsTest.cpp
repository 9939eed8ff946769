#include "presentation/script/ShiftJisLiterals.h"
#include "tests/presentation/script/ScriptTestSupport.h"

namespace {

using qztest::ScriptTest;

// Characters whose trail byte is 0x5C.
const char* const kBackslashTrail[] = {
    "\x95\x5C", // 表
    "\x83\x5C", // ソ
    "\x94\x5C", // 能
    "\x8F\x5C", // 十
    "\x97\x5C", // 予
    "\x90\x5C", // 申
};

TEST(EscapeShiftJisLiterals, DoublesTrailBackslashesOnlyInOrdinaryLiterals) {
    struct Case {
        std::string source;
        std::string expected;
    };
    const Case kCases[] = {
        {"\"\x95\x5C\"", "\"\x95\x5C\x5C\""},
        {"'\x83\x5C'", "'\x83\x5C\x5C'"},
        {"\"a\x95\x5C"
         "b\x83\x5C\"",
         "\"a\x95\x5C\x5C"
         "b\x83\x5C\x5C\""},
        // An escape is copied with the byte after it: the quote does not end the literal.
        {"\"\\\"\x95\x5C\"", "\"\\\"\x95\x5C\x5C\""},
        {"\"\\\\\" \"\x95\x5C\"", "\"\\\\\" \"\x95\x5C\x5C\""},
        // Half-width katakana is one byte; the 0x5C after it is an escape.
        {"\"\xB1\\n\"", "\"\xB1\\n\""},
        // A lead byte without a trail byte is copied alone.
        {"\"\x95\"", "\"\x95\""},
        {"\"\x82\xA0\"", "\"\x82\xA0\""},
        // Not literals: comments, heredocs, preprocessor lines, code.
        {"// \"\x95\x5C\"\n", "// \"\x95\x5C\"\n"},
        {"/* '\x95\x5C' */", "/* '\x95\x5C' */"},
        {"\"\"\"\x95\x5C\"\"\"", "\"\"\"\x95\x5C\"\"\""},
        {"#include \"\x95\x5C.as\"\n\"\x95\x5C\"", "#include \"\x95\x5C.as\"\n\"\x95\x5C\x5C\""},
        {"\"\" \"\x95\x5C\"", "\"\" \"\x95\x5C\x5C\""},
        // A line with a literal and a comment: only the literal changes.
        {"s = \"\x95\x5C\"; // \x95\x5C\n", "s = \"\x95\x5C\x5C\"; // \x95\x5C\n"},
        // A literal cut off by the end of the text.
        {"\"\x95\x5C", "\"\x95\x5C\x5C"},
        {"\"\\", "\"\\"},
        {"\"\x95", "\"\x95"},
    };
    for (const Case& c : kCases) {
        std::vector<std::size_t> inserted;
        std::string out = EscapeShiftJisLiterals(c.source, &inserted);
        EXPECT_EQ(out, c.expected) << c.source;
        EXPECT_EQ(inserted.size(), out.size() - c.source.size()) << c.source;
        std::string back = out;
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
            ASSERT_LT(*it, back.size());
            EXPECT_EQ(back[*it], '\\');
            back.erase(*it, 1);
        }
        EXPECT_EQ(back, c.source);
    }
}

class ShiftJisScript : public ScriptTest {};

// Each literal compiles to exactly the bytes written, with no warning.
TEST_F(ShiftJisScript, LiteralsKeepTheirBytes) {
    struct Case {
        std::string literal;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (const char* c : kBackslashTrail) {
        cases.push_back({std::string("\"") + c + "\"", c});
        cases.push_back({std::string("'") + c + "'", c});
        cases.push_back({std::string("\"\"\"") + c + "\"\"\"", c});
        cases.push_back({std::string("\"\\\"") + c + "\\\"\"", std::string("\"") + c + "\""});
    }
    cases.push_back({"'\xB1'", "\xB1"});
    cases.push_back({"\"\x95\x5C"
                     "a\\n\x83\x5C\" + 'b\x90\x5C'",
                     "\x95\x5C"
                     "a\n\x83\x5C"
                     "b\x90\x5C"});
    for (const Case& c : cases) {
        std::string text = "string f() {\n  return " + c.literal + ";\n}\n";
        asIScriptModule* module = BuildText("AS\\Sjis.as", text);
        ASSERT_NE(module, nullptr) << c.literal << "\n" << Log();
        EXPECT_EQ(Returned(module, "string f()"), c.bytes) << c.literal;
        module->Discard();
    }
    EXPECT_EQ(Log(), "");
}

// Rows stay; a column after a literal on the same line moves by one per doubled byte: x
// stands in column 19 as written.
TEST_F(ShiftJisScript, MessagesAfterALiteralShiftByTheInsertedBytes) {
    EXPECT_EQ(BuildText("AS\\Col.as", "string f() {\n  return \"\x95\x5C\x83\x5C\" + x;\n}\n"),
              nullptr);
    EXPECT_EQ(Log(), "AS\\Col.as(1,1) : INFO : Compiling string f()\n"
                     "AS\\Col.as(2,21) : ERR  : No matching symbol 'x'\n");
}

} // namespace
