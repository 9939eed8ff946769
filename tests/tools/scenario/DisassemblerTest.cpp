/*
 * Holds the disassembler to one main property: its text, assembled again for the same machine,
 * gives back the same bytes. Reassemble does that round trip and can also hand out the text, for
 * tests that care which form was chosen. One test pins a whole listing, some probe values that
 * text cannot carry, and the rest feed in project files and random data. Since data and code are
 * not marked apart in a file, the property must hold for bytes that were never a script.
 */
#include "tests/support/TempDir.h"
#include "tests/tools/scenario/ScenarioTestSupport.h"
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include "tests/support/Words.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qztest::Bytes;
using qztest::Reassemble;
using qztest::Words;

// Empty bytes stand for a failed assembly, so files[0] is not read when there is none.
Bytes Assemble(const std::string& source, VmMachine machine = VmMachine::Core) {
    qztools::AssembleOptions options;
    options.machine = machine;
    qztools::AssembleResult result = qztools::AssembleScenario(source, options);
    EXPECT_TRUE(result.Ok());
    return result.Ok() ? result.files[0].bytes : Bytes{};
}

TEST(Disassembler, WritesSourceThatReadsBack) {
    Bytes code = Assemble(R"(
        push code:value
        push raw:9
        caption "A \"b\"\n"
        jz first+2
        jtab table, 2, param:1
    table:
        .word first, 0x7FFFFFF0
    first:
        yield 3
    value:
        .word 77
        .byte 1, 2
    )");
    // Labels are named after their offsets: value is at 76 = 0x4C. The target 0x42 lies inside an
    // instruction and is written as L_00000040+2, while 0x7FFFFFF0 is past the end and stays a
    // number. yield comes back as result and stop, and the bytes 1, 2 with their padding as the
    // word 0x00000201.
    EXPECT_EQ(qztools::DisassembleScenario(code, VmMachine::Core), R"(; 92 bytes, core machine
    push code:L_0000004C
    push raw:9
    caption L_00000054
    jz L_00000040+2
    jtab L_00000038, 2, param:1
L_00000038:
    .word L_00000040
    .word 0x7FFFFFF0
L_00000040:
    result 3
    stop
L_0000004C:
    .word 0x0000004D
    .word 0x00000201
L_00000054:
    .string "A \"b\"\n"
)") << qztools::DisassembleScenario(code, VmMachine::Core);
}

TEST(Disassembler, WhatCannotBeWrittenAsTextStaysWords) {
    // A NaN operand, a string whose padding is not zero, a string without its NUL.
    Bytes code = Words({56, 0x7FC00001, 0x3F800000, 7, 20, 7, 24, 0});
    Bytes tail = {'a', 0, 9, 0, 'b', 'c', 'd', 'e'};
    code.insert(code.end(), tail.begin(), tail.end());
    std::string source;
    EXPECT_EQ(Reassemble(code, VmMachine::Novel, &source), code);
    // 0x7FC00001 is a NaN whose low bits a float literal could not bring back. The whole
    // instruction is therefore written as words, with 56 as 0x38 and the mnemonic kept only as a
    // comment.
    EXPECT_NE(source.find(".word 0x00000038, 0x7FC00001, 0x3F800000  ; nop56"), std::string::npos)
        << source;
    EXPECT_EQ(source.find(".string"), std::string::npos) << source;
}

TEST(Disassembler, BytesCodePage932WouldChangeAreWrittenRaw) {
    // ED 40 is an NEC duplicate that reads back as FA 5C; A0 and 85 40 are unassigned; a lone
    // lead byte ends the string.
    Bytes code = Assemble("caption text\nstop\ntext: .string "
                          "\"\\xED\\x40\\xA0\\x85\\x40\\x01\\x7F\\x82\"\n");
    std::string source;
    EXPECT_EQ(Reassemble(code, VmMachine::Core, &source), code);
    // The round trip alone would not show which form was written, so the text is searched too.
    EXPECT_NE(source.find(".string \"\\xED\\x40\\xA0\\x85\\x40\\x01\\x7F\\x82\""),
              std::string::npos)
        << source;
}

TEST(Disassembler, JapaneseTextIsWrittenAsText) {
    // あ, ソ with its 5C trail byte, a half-width katakana, then FA 5C, which comes back as
    // itself.
    Bytes code = Assemble("caption text\nstop\ntext: .string \"あ\\xFA\\x5Cソｱ\\\\\"\n");
    std::string source;
    EXPECT_EQ(Reassemble(code, VmMachine::Core, &source), code);
    // FA 5C was given as escapes but comes back as the character 纊 (E7 BA 8A in UTF-8), because
    // that character converts to the same two bytes.
    EXPECT_NE(source.find(".string \"あ\xE7\xBA\x8Aソｱ\\\\\"\n"), std::string::npos) << source;
}

TEST(Disassembler, EveryCodeFileOfTheProjectReadsBackOnEveryMachine) {
    std::vector<std::string> files = qztest::ProjectCodeFiles();
    // Without a minimum, an empty list would skip the loop and pass.
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        std::string text = qztest::ReadFile(file);
        Bytes bytes(text.begin(), text.end());
        // A file is also read as machines it was not written for, where its words decode
        // differently but must still survive.
        for (VmMachine machine : {VmMachine::Core, VmMachine::Scene, VmMachine::Novel}) {
            EXPECT_EQ(Reassemble(bytes, machine), bytes) << file;
        }
    }
}

TEST(Disassembler, RandomBytesOfAnySizeReadBack) {
    // The seed is fixed, so a failing size can be reproduced. Sizes from 0 to 399 include files
    // that end in the middle of a word, and size % 3 takes the machines in turn.
    std::mt19937 random(20240601);
    for (int size = 0; size < 400; ++size) {
        Bytes bytes(size);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(random());
        }
        ASSERT_EQ(Reassemble(bytes, VmMachine(size % 3)), bytes) << size;
    }
}

// Words that look like code: instruction numbers, typed kinds, addresses inside the file,
// strings, NaNs.
TEST(Disassembler, RandomCodeLikeFilesReadBack) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        uint32_t words = 1 + random() % 600;
        Bytes bytes;
        for (uint32_t i = 0; i < words; ++i) {
            uint32_t word;
            switch (random() % 8) {
            case 0:
            case 1:
            case 2:
                // Three cases in eight land here, so small numbers that can pass for instructions
                // are the most frequent.
                word = random() % 140;
                break;
            case 3:
                word = random() % 5;
                break;
            case 4:
                // The range runs a little past the end: with 10 words it is 0 to 47, while the
                // file has 40 to 43 bytes. One mask rounds down to a whole word, the other leaves
                // addresses inside words.
                word = (random() % (words * 4 + 8)) & (random() % 2 ? ~3u : ~0u);
                break;
            case 5:
                // In memory this is "abc" with its NUL, or "abc" followed by 82, a lead byte that
                // leaves the string open.
                word = 0x00636261 | (random() % 2 ? 0 : 0x82000000);
                break;
            case 6:
                // The fixed bits make any result a NaN, while its sign and low bits stay random.
                word = 0x7FC00000 | random();
                break;
            default:
                word = random();
                break;
            }
            for (int k = 0; k < 4; ++k) {
                bytes.push_back(static_cast<unsigned char>(word >> (8 * k)));
            }
        }
        // Up to three extra bytes leave the file without a whole last word.
        for (uint32_t tail = random() % 4; tail > 0; --tail) {
            bytes.push_back(static_cast<unsigned char>(random()));
        }
        ASSERT_EQ(Reassemble(bytes, VmMachine(round % 3)), bytes) << round;
    }
}

} // namespace
