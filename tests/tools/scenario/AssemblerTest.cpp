/*
 * Pins the bytes and messages that the scenario assembler gives for small sources. Many tests go
 * through One, which assembles for one machine and hands back the only file's bytes, and compare
 * them with an image built from Words, Text and Join. The error tests run a table of sources
 * through one parameterized body that demands a single diagnostic and no output. Addresses in the
 * expected words are byte offsets from the start of their file, so an instruction added to a
 * source shifts the labels and pooled strings behind it.
 */
#include "tools/scenario/ScenarioAssembler.h"

#include "tests/support/Words.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using qztest::Words;
using Bytes = std::vector<unsigned char>;
using qztools::AssembleScenario;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Adds no NUL and no padding, so the tests spell out both after the text.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Anything but exactly one file gives empty bytes, so a failed assembly logs its report and then a
// mismatch, without indexing an empty vector.
Bytes One(const std::string& source, VmMachine machine = VmMachine::Core) {
    qztools::AssembleOptions options;
    options.machine = machine;
    qztools::AssembleResult result = AssembleScenario(source, options);
    EXPECT_TRUE(result.Ok()) << result.Report();
    return result.files.size() == 1 ? result.files[0].bytes : Bytes{};
}

// The seven instructions take 3+3+3+3+2+2+2 = 18 words, so data lies at 72 = 0x48; data+4 becomes
// 0x4C and data-4 becomes 0x44. A typed operand is a kind word and a value word, except that raw:7
// writes the kind alone.
TEST(Assembler, InstructionsAndOperandKinds) {
    EXPECT_EQ(
        One(R"(
        push imm:-5        ; a comment
        pop param:0x10
        push cfg:CFG_STOP_VOICE
        push code:data+4
        push raw:7
        result Y_CHOICE+1
        jmp data-4
    data:
        .word 1, 0xFFFFFFFF, -2147483648, BTN_SYS1
    )"),
        Words({14, 0, uint32_t(-5), 15, 2,          0x10,       14,   3, 6, 14, 1, 0x4C, 14, 7, 1,
               5,  3, 0x44,         1,  0xFFFFFFFF, 0x80000000, 0x200}));
}

// A leading zero does not mean octal: 010 gives 10, not 8.
TEST(Assembler, NumbersAreDecimalOrHexadecimal) {
    EXPECT_EQ(One("wait 010\nwait 0x10\nwait -010\n"), Words({2, 10, 2, 16, 2, uint32_t(-10)}));
}

// yield is shorthand for two instructions, result (1) with its operand and stop (0), hence the
// words 1, 3, 0. Floats are stored as their IEEE single bits, and -0.0 keeps its sign bit.
TEST(Assembler, FloatsAndYield) {
    EXPECT_EQ(One(R"(
        yield Y_TEXT
        dir_float -1.5
        dir_float 2
        dir_float 1e3
        nop56 .5, -0.0
    )",
                  VmMachine::Novel),
              Words({1, 3, 0, 122, 0xBFC00000, 122, 0x40000000, 122, 0x447A0000, 56, 0x3F000000,
                     0x80000000}));
}

// The code ends at 24, and the lone byte is padded to 28, where the pool starts. "abc" with its
// NUL fills 28 to 31, so "abcd" lands at 32. The third caption reuses 28 because equal literals
// are stored once.
TEST(Assembler, StringLiteralsArePooledAfterTheCode) {
    EXPECT_EQ(One(R"(
        caption "abc"
        caption "abcd"
        caption "abc"
        .byte 1
    )"),
              Join({Words({7, 28, 7, 32, 7, 28}),
                    {1, 0, 0, 0},
                    Text("abc"),
                    {0},
                    Text("abcd"),
                    {0, 0, 0, 0}}));
}

// A literal in .word is pooled and leaves its offset, while .string puts the text in place with a
// NUL and padding to a whole word. Here the string fills 16 to 23, the bytes and .align reach 28,
// the float ends at 32, and the pooled path starts there. For .byte, -1 and 255 are the same byte.
TEST(Assembler, SceneRecordsAndInlineData) {
    EXPECT_EQ(One(R"(
        scene record
    record:
        .word SCENE_MOVIE, "mv\\op.avi"
        .string "x\"\n\\"
        .byte 1, -1, 255
        .align 4
        .float 0.5
    )",
                  VmMachine::Scene),
              Join({Words({44, 8, 1, 32}),
                    Text("x\"\n\\"),
                    {0, 0, 0, 0},
                    {1, 0xFF, 0xFF, 0},
                    Words({0x3F000000}),
                    Text("mv\\op.avi"),
                    {0, 0, 0}}));
}

TEST(Assembler, RawBytesInLiterals) {
    EXPECT_EQ(One(".string \"\\x82\\xA0\\x41z\"\n"), Join({{0x82, 0xA0, 0x41, 'z', 0, 0, 0, 0}}));
}

// The second byte of ソ is 5C, the code of a backslash, so escapes must be handled on characters,
// not on converted bytes. The first literal is 7 bytes long and its NUL completes the second word,
// so no padding follows.
TEST(Assembler, LiteralsAreWrittenInCodePage932) {
    EXPECT_EQ(One(".string \"あ\\\\ソ〜\"\n"),
              Bytes({0x82, 0xA0, 0x5C, 0x83, 0x5C, 0x81, 0x60, 0x00}));
    // glibc's table gives both wave dashes the same code.
    EXPECT_EQ(One(".string \"～ｱ\"\n"), Bytes({0x81, 0x60, 0xB1, 0x00}));
}

// b is used before its definition, so label values can be filled in only once later lines have
// been placed.
TEST(Assembler, LabelsBeforeAStatementOnTheirLine) {
    EXPECT_EQ(One("a: jmp b\nb: jmp a\n"), Words({3, 8, 3, 0}));
}

// Both named scripts define start without a duplicate-label error, and offsets begin again at 0 in
// each file: jmp start in the second one encodes 0. A .file without a machine name gives a core
// file here.
TEST(Assembler, FilesOfTheirOwnWithLocalLabels) {
    qztools::AssembleResult result = AssembleScenario(R"(
        .file "bin\\Scene.bin", scene
        start:
            scene rec
            yield 1
        rec:
            .word SCENE_NOVEL, "bin\\story01.bin"
        .file "bin\\story01.bin", novel
        start:
            bgm_swap
            jmp start
        .file "story02.bin"
            jmp 0
    )");
    ASSERT_TRUE(result.Ok()) << result.Report();
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files[0].name, "bin\\Scene.bin");
    EXPECT_EQ(result.files[0].hostPath, "bin/Scene.bin");
    EXPECT_EQ(result.files[0].machine, VmMachine::Scene);
    // Seven words come before the pool, so the path literal is at 28. Its 15 characters and the
    // NUL make 16 bytes and need no padding.
    EXPECT_EQ(result.files[0].bytes,
              Join({Words({44, 20, 1, 1, 0, 0, 28}), Text("bin\\story01.bin"), {0}}));
    EXPECT_EQ(result.files[1].machine, VmMachine::Novel);
    EXPECT_EQ(result.files[1].bytes, Words({47, 3, 0}));
    EXPECT_EQ(result.files[2].machine, VmMachine::Core);
    EXPECT_EQ(result.files[2].hostPath, "story02.bin");
}

// The name is kept in code page 932, where both characters end in 5C. The host path stays UTF-8
// and turns only the real separator into a slash; replacing 5C bytes in the converted name would
// split the characters.
TEST(Assembler, FileNamesInJapanese) {
    qztools::AssembleResult result = AssembleScenario(".file \"ソ\\\\表.bin\"\nstop\n");
    ASSERT_TRUE(result.Ok()) << result.Report();
    EXPECT_EQ(result.files[0].name, "\x83\x5C\\\x95\x5C.bin");
    EXPECT_EQ(result.files[0].hostPath, "ソ/表.bin");
}

TEST(Assembler, AnEmptySourceIsAnEmptyFile) {
    qztools::AssembleResult result = AssembleScenario("; nothing\n\n");
    ASSERT_TRUE(result.Ok());
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_TRUE(result.files[0].bytes.empty());
}

struct ErrorCase {
    const char* name;
    std::string source;
    std::string diagnostic; // "line:col: message"
    // Stands last with a default, so rows for the core machine can leave it out.
    VmMachine machine = VmMachine::Core;
};

class AssemblerError : public testing::TestWithParam<ErrorCase> {};

// Each source must hold exactly one mistake, since a second diagnostic fails the size check before
// the text is compared.
TEST_P(AssemblerError, GivesItsDiagnosticAndNoFile) {
    const ErrorCase& c = GetParam();
    qztools::AssembleOptions options;
    options.sourceName = "s.qzs";
    options.machine = c.machine;
    qztools::AssembleResult result = AssembleScenario(c.source, options);
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.files.empty());
    ASSERT_EQ(result.diagnostics.size(), 1u) << result.Report();
    EXPECT_EQ(result.diagnostics[0].ToString(), "s.qzs:" + c.diagnostic);
}

// Columns count from 1. A wrong operand count is reported at the mnemonic, a bad operand at the
// operand itself, and an unterminated literal at its opening quote. The limits are probed one step
// outside: 0xFFFFFFFF is accepted as a word, but adding 1 gives 4294967296 and is refused. Row
// names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Assembler, AssemblerError,
    testing::Values(
        ErrorCase{"UnknownMnemonic", "  stop\n  jump x\n", "2:3: unknown mnemonic 'jump'"},
        ErrorCase{"NotOnThisMachine", "bgm_swap\n",
                  "1:1: 'bgm_swap' is not an instruction of the core machine"},
        ErrorCase{"SceneOnNovel", "scene 0\n",
                  "1:1: 'scene' is not an instruction of the novel machine", VmMachine::Novel},
        ErrorCase{"TooFewOperands", "se_play 1, \"a\"\n", "1:1: 'se_play' takes 4 operands, not 2"},
        ErrorCase{"TooManyOperands", "stop 1\n", "1:1: 'stop' takes 0 operands, not 1"},
        ErrorCase{"EmptyOperand", "caption \"a\",\n", "1:1: 'caption' takes 1 operand, not 2"},
        ErrorCase{"StringForInteger", "wait \"a\"\n",
                  "1:6: a string cannot be an operand of kind I"},
        ErrorCase{"FloatForInteger", "wait 1.5\n", "1:6: expected an integer, not '1.5'"},
        ErrorCase{"MissingTypedPrefix", "push 5\n",
                  "1:6: expected a typed operand: imm:, code:, param:, cfg: or raw:"},
        ErrorCase{"UnknownTypedPrefix", "push var:5\n", "1:6: unknown typed operand 'var:'"},
        ErrorCase{"RawWithValueWord", "push raw:2\n",
                  "1:6: raw:2 is a kind with a value word: use imm:, code:, param: or cfg:"},
        ErrorCase{"LabelForFloat", "nop56 a, 1\n", "1:7: expected a float", VmMachine::Novel},
        ErrorCase{"UndefinedLabel", "jmp nowhere\n", "1:5: undefined label 'nowhere'"},
        ErrorCase{"DuplicateLabel", "a:\na: stop\n", "2:1: duplicate label 'a'"},
        ErrorCase{"LabelNamedLikeAConstant", "Y_END: stop\n",
                  "1:1: label 'Y_END' has the name of a constant"},
        ErrorCase{"IntegerTooLarge", "wait 0x100000000\n",
                  "1:6: integer 0x100000000 is outside 32 bits"},
        ErrorCase{"IntegerTooSmall", "wait -2147483649\n",
                  "1:6: integer -2147483649 is outside 32 bits"},
        ErrorCase{"SumOutside32Bits", "a: wait 0xFFFFFFFF + 1\n",
                  "1:9: integer 4294967296 is outside 32 bits"},
        ErrorCase{"NotInCodePage932", "caption \"\xF0\x9F\x98\x80\"\n",
                  "1:9: '\xF0\x9F\x98\x80' cannot be written in code page 932"},
        ErrorCase{"NulEscape", "caption \"a\\x00b\"\n", "1:11: a NUL in a string literal"},
        ErrorCase{"UnknownEscape", "caption \"\\t\"\n", "1:10: unknown escape in a string literal"},
        ErrorCase{"Unterminated", "caption \"abc\n", "1:9: unterminated string literal"},
        ErrorCase{"InvalidUtf8", "caption \"\xC3\"\n", "1:9: invalid UTF-8 in a string literal"},
        ErrorCase{"UnalignedInstruction", ".byte 1\nstop\n",
                  "2:1: offset 1 is not a whole word: add .align 4"},
        ErrorCase{"ByteOutOfRange", ".byte 256\n", "1:7: byte 256 is outside -128 to 255"},
        ErrorCase{"UnknownDirective", ".half 1\n", "1:1: unknown directive '.half'"},
        ErrorCase{"BadAlign", ".align 3\n", "1:1: .align takes a power of 2 up to 4096"},
        ErrorCase{"AbsoluteFile", ".file \"\\\\x.bin\"\n", "1:7: a .file name must be relative"},
        ErrorCase{"ParentFile", ".file \"bin\\\\..\\\\x.bin\"\n",
                  "1:7: a .file name must not hold empty, '.' or '..' parts"},
        ErrorCase{"DriveFile", ".file \"C:x.bin\"\n", "1:7: a .file name must not hold ':'"},
        ErrorCase{"FileTwice", ".file \"a.bin\"\n.file \"a.bin\"\n",
                  "2:7: .file \"a.bin\" again (first on line 1)"},
        ErrorCase{"UnknownMachine", ".file \"a.bin\", gpu\n",
                  "1:14: .file takes a name and core, scene or novel"},
        ErrorCase{"StatementBeforeFile", "stop\n.file \"a.bin\"\n",
                  "1:1: statement before the first .file"},
        ErrorCase{"StrayCharacter", "stop @\n", "1:6: unexpected character '@'"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(Assembler, ReportsEveryErrorOfASource) {
    qztools::AssembleResult result = AssembleScenario("jump\nwait x\nstop\nwait 1, 2\n");
    EXPECT_TRUE(result.files.empty());
    ASSERT_EQ(result.diagnostics.size(), 3u) << result.Report();
    EXPECT_EQ(result.diagnostics[0].line, 1);
    EXPECT_EQ(result.diagnostics[1].line, 4);
    EXPECT_EQ(result.diagnostics[2].line, 2);
}

} // namespace
