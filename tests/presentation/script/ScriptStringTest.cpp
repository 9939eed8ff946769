/*
 * Pins down how script strings behave: text made from numbers and bools, joining, indexing,
 * resizing, comparison and the factory behind literals. Strings are bytes, not characters, and the
 * expected values are written that way. The fixture tests put script code into a file, build it
 * and compare what f() returns. The later tests call ScriptNumberText and the string factory
 * directly, or set up an engine with the UTF-8 scanner.
 */
#include "presentation/script/ScriptString.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include "presentation/script/ScriptHost.h"

namespace {

using qztest::ScriptTest;

class ScriptString : public ScriptTest {};

// Each body is a script function returning string; the bytes it returns.
TEST_F(ScriptString, MembersAndNumberText) {
    struct Case {
        const char* body;
        std::string expected;
    };
    // Numbers carry up to 17 significant digits, so 0.1 shows its rounding tail and 0.1f shows the
    // tail of the float widened to double, while 2.0 is just 2. Literals stop at a zero byte, but
    // resize(4) on 'ab' adds two zero bytes that count as content. The \x82 and b are split in two
    // because \x82b would be read as one escape.
    const Case kCases[] = {
        {"return 'ab\\0cd';", "ab"},
        {"string s = 'ab'; string t = s + 1; return t + '|' + s;", "ab1|ab"},
        {"string s = 'ab'; return 1 + s;", "1ab"},
        {"string s = 'ab'; return s + true;", "abtrue"},
        {"string s = 'ab'; return false + s;", "falseab"},
        {"string s; s = 0.1; return s;", "0.10000000000000001"},
        {"string s; s = 2.0; return s;", "2"},
        {"string s; s = 0.5; return s;", "0.5"},
        {"string s; s = -3; return s;", "-3"},
        {"string s; s = 0.1f; return s;", "0.10000000149011612"},
        {"string s; uint u = 4294967295; s = u; return s;", "4294967295"},
        {"string s = 'x'; s += 1e300 * 1e300; return s;", "xinf"},
        {"string s = 'x'; s += -7; s += 'y'; uint u = 3; s += u; return s;", "x-7y3"},
        {"string s = 'x'; return s + 2.5 + 'z';", "x2.5z"},
        {"string s = 'x'; return 2.5 + s;", "2.5x"},
        {"string s = 'ab'; s[0] = 0x82; return s;", "\x82"
                                                    "b"},
        {"string s = 'ab'; s.resize(4); return s;", std::string("ab\0\0", 4)},
        {"string s = 'abcd'; s.resize(1); return s;", "a"},
        {"string s = 'a'; string t = s; t += 'b'; return s + t;", "aab"},
        {"string s = 'ab'; return '' + s.length();", "2"},
        {"string s = '\\x82\\xa0'; return '' + s.length();", "2"},
        {"return '' + ('a' == 'a') + ('a' == 'ab');", "truefalse"},
    };
    for (const Case& c : kCases) {
        std::string text = std::string("string f() { ") + c.body + " }\n";
        asIScriptModule* module = BuildText("AS\\String.as", text);
        ASSERT_NE(module, nullptr) << c.body << "\n" << Log();
        EXPECT_EQ(Returned(module, "string f()"), c.expected) << c.body;
        // Each case builds a new module, so the old one is dropped before the next.
        module->Discard();
    }
    // The log gathers over the whole loop, so one check at the end covers every case.
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptString, CompareUsesUnsignedBytesAndPrefixFirst) {
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    // The first byte 0x82 is 130 and z is 122, so the two-byte string sorts after z. As a signed
    // char it would be -126 and sort before it.
    const Case kCases[] = {
        {"'a'", "'ab'", -1}, {"'ab'", "'a'", 1},         {"'ab'", "'ab'", 0},
        {"''", "'a'", -1},   {"'\\x82\\xa0'", "'z'", 1}, {"'z'", "'\\x82\\xa0'", -1},
        {"'b'", "'a'", 1},
    };
    for (const Case& c : kCases) {
        std::string text = std::string("string f() { string a = ") + c.left +
                           "; string b = " + c.right +
                           "; return '' + a.opCmp(b) + (a < b) + (a > b); }\n";
        asIScriptModule* module = BuildText("AS\\Cmp.as", text);
        ASSERT_NE(module, nullptr) << Log();
        // The script returns the opCmp value followed by the results of < and >: -1 gives
        // "-1truefalse", 0 gives "0falsefalse" and 1 gives "1falsetrue". opCmp must return exactly
        // these values, not just the right sign.
        std::string expected = std::to_string(c.expected) + (c.expected < 0 ? "true" : "false") +
                               (c.expected > 0 ? "true" : "false");
        EXPECT_EQ(Returned(module, "string f()"), expected) << c.left << " " << c.right;
        module->Discard();
    }
}

TEST_F(ScriptString, IndexPastTheEndRaisesOutOfRangeAndKeepsTheString) {
    // s is a module global, so it outlives the context that raised the exception and get() can
    // read it afterwards. Index 2 equals the length, the first position that is out of range; w()
    // tries to write there and r() to read.
    asIScriptModule* module = BuildText("AS\\Index.as", "string s = 'ab';\n"
                                                        "void w() { s[s.length()] = 0x41; }\n"
                                                        "void r() { uint8 b = s[2]; }\n"
                                                        "string get() { return s; }\n");
    ASSERT_NE(module, nullptr) << Log();
    for (const char* declaration : {"void w()", "void r()"}) {
        std::string exception;
        EXPECT_EQ(Run(module, declaration, &exception), asEXECUTION_EXCEPTION) << declaration;
        EXPECT_EQ(exception, "Out of range") << declaration;
        EXPECT_EQ(Returned(module, "string get()"), "ab");
    }
}

TEST(ScriptNumberText, Forms) {
    EXPECT_EQ(ScriptNumberText(0.1), "0.10000000000000001");
    EXPECT_EQ(ScriptNumberText(1.0), "1");
    EXPECT_EQ(ScriptNumberText(1e21), "1e+21");
    // Written as a subtraction because 2147483648 doesn't fit an int, and negating it would give a
    // wider type than the one meant here.
    EXPECT_EQ(ScriptNumberText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(ScriptNumberText(4294967295u), "4294967295");
    EXPECT_EQ(ScriptNumberText(true), "true");
}

// The factory every engine here shares keeps bytes; the one for UTF-8 scripts converts.
TEST(ScriptStringFactory, OneObjectKeepsLiteralsToTheirFirstZeroByte) {
    asIStringFactory* factory = ScriptStringFactory();
    EXPECT_EQ(factory, ScriptStringFactory());
    // The length 5 covers the whole literal, yet the stored text ends at the zero byte.
    const auto* text = static_cast<const std::string*>(factory->GetStringConstant("ab\0cd", 5));
    EXPECT_EQ(*text, "ab");
    asUINT length = 0;
    // With a null data pointer the call reports only the length.
    EXPECT_EQ(factory->GetRawStringData(text, nullptr, &length), asSUCCESS);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(factory->ReleaseStringConstant(text), asSUCCESS);
    std::string other = "ab";
    // This string never came from the factory, so giving it back is an error even though its bytes
    // are the same.
    EXPECT_EQ(factory->ReleaseStringConstant(&other), asERROR);
}

TEST(ScriptStringFactory, Utf8ScannerConvertsLiteralsToCodePage932) {
    asIScriptEngine* engine = CreateScriptEngine();
    // Set before RegisterScriptString, so that the string type is registered with the UTF-8
    // scanner already in place.
    engine->SetEngineProperty(asEP_SCRIPT_SCANNER, 1);
    ASSERT_GE(RegisterScriptString(engine), 0);
    asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
    module->AddScriptSection("u", "string f() { return '\xE8\xA1\xA8\xEF\xBD\xB1'; }");
    ASSERT_GE(module->Build(), 0);
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(module->GetFunctionByDecl("string f()"));
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    // E8 A1 A8 becomes the two bytes 95 5C, and EF BD B1 becomes the single byte B1. The context
    // owns the returned string, so it is compared before Release.
    EXPECT_EQ(*static_cast<std::string*>(context->GetReturnObject()), "\x95\x5C\xB1");
    context->Release();
    engine->ShutDownAndRelease();
}

} // namespace
