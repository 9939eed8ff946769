#pragma once
// Every instruction of the scenario machines, one row each: the machine that has it, its
// number, its mnemonic and the kinds of its operands in code order. The virtual CPU registers
// its handlers against these rows, its trace prints their mnemonics, and the scenario
// assembler and disassembler read and write code by them. No dependencies, so the tools
// include it as well.
//
// Operand kinds:
//   I  integer word             F  float word
//   S  string operand (address of a NUL-terminated string in the same file)
//   T  typed operand: a kind word, then a value word for kinds 0 to 3
//   C  code address (a jump or call target)
//   J  jump table: the address of n code-address words, n being the next I operand
//   W  word table: the address of n data words, n being the next I operand
//   R  scene record: the address of two words, a scene kind and a string address

#include <cstdint>
#include <string_view>

enum class VmMachine : uint8_t { Core, Scene, Novel };

struct OpRow {
    VmMachine machine;
    uint16_t number;
    std::string_view mnemonic;
    std::string_view operands;
};

// Instructions 0 to 43 belong to every machine; the others only to their own.
inline constexpr uint32_t kCoreOpCount = 44;
// The size of each machine's instruction table.
inline constexpr uint32_t kOpTableSize = 512;

inline constexpr OpRow kOpTable[] = {
    // Core.
    {VmMachine::Core, 0, "stop", ""},
    {VmMachine::Core, 1, "result", "I"},
    {VmMachine::Core, 2, "wait", "I"},
    {VmMachine::Core, 3, "jmp", "C"},
    {VmMachine::Core, 4, "call", "C"},
    {VmMachine::Core, 5, "ret", ""},
    {VmMachine::Core, 6, "capfmt", "SIS"},
    {VmMachine::Core, 7, "caption", "S"},
    {VmMachine::Core, 8, "popframe", ""},
    {VmMachine::Core, 9, "jtab", "JIT"},
    {VmMachine::Core, 10, "ctab", "JIT"},
    {VmMachine::Core, 11, "callfile", "S"},
    {VmMachine::Core, 12, "endfile", ""},
    {VmMachine::Core, 13, "clrstk", ""},
    {VmMachine::Core, 14, "push", "T"},
    {VmMachine::Core, 15, "pop", "T"},
    {VmMachine::Core, 16, "add", ""},
    {VmMachine::Core, 17, "sub", ""},
    {VmMachine::Core, 18, "mul", ""},
    {VmMachine::Core, 19, "div", ""},
    {VmMachine::Core, 20, "mod", ""},
    {VmMachine::Core, 21, "and", ""},
    {VmMachine::Core, 22, "or", ""},
    {VmMachine::Core, 23, "xor", ""},
    {VmMachine::Core, 24, "neg", ""},
    {VmMachine::Core, 25, "not", ""},
    {VmMachine::Core, 26, "lnot", ""},
    {VmMachine::Core, 27, "lt", ""},
    {VmMachine::Core, 28, "le", ""},
    {VmMachine::Core, 29, "gt", ""},
    {VmMachine::Core, 30, "ge", ""},
    {VmMachine::Core, 31, "jnz", "C"},
    {VmMachine::Core, 32, "jz", "C"},
    {VmMachine::Core, 33, "jmps", ""},
    {VmMachine::Core, 34, "calls", ""},
    {VmMachine::Core, 35, "ldtab", "WIT"},
    {VmMachine::Core, 36, "se_play", "ISII"},
    {VmMachine::Core, 37, "se_stop", "I"},
    {VmMachine::Core, 38, "se_stopall", ""},
    {VmMachine::Core, 39, "se_load", "IS"},
    {VmMachine::Core, 40, "se_playbuf", "III"},
    {VmMachine::Core, 41, "open", "S"},
    {VmMachine::Core, 42, "windowed", ""},
    {VmMachine::Core, 43, "jexist", "SC"},

    // Scene flow.
    {VmMachine::Scene, 44, "scene", "R"},
    {VmMachine::Scene, 45, "restart", "C"},

    // Novel: music and loop effects.
    {VmMachine::Novel, 44, "bgm_load", "S"},
    {VmMachine::Novel, 45, "bgm_play", "IIIIIII"},
    {VmMachine::Novel, 46, "bgm_stop", "I"},
    {VmMachine::Novel, 47, "bgm_swap", ""},
    {VmMachine::Novel, 48, "bgm_fadeout", "II"},
    {VmMachine::Novel, 49, "bgm_fadein", "II"},
    {VmMachine::Novel, 50, "lse_load", "IS"},
    {VmMachine::Novel, 51, "lse_play", "IIII"},
    {VmMachine::Novel, 52, "lse_stop", "I"},
    {VmMachine::Novel, 53, "lse_fadeout", "II"},
    {VmMachine::Novel, 54, "lse_fadein", "II"},
    {VmMachine::Novel, 55, "nop55", ""},
    {VmMachine::Novel, 56, "nop56", "FF"},
    {VmMachine::Novel, 57, "nop57", "FF"},
    {VmMachine::Novel, 58, "nop58", "FF"},
    {VmMachine::Novel, 59, "nop59", ""},
    {VmMachine::Novel, 60, "nop60", ""},

    // Novel proper.
    {VmMachine::Novel, 61, "twait", "I"},
    {VmMachine::Novel, 62, "vflags", "I"},
    {VmMachine::Novel, 63, "setpend", "C"},
    {VmMachine::Novel, 64, "clrpend", ""},
    {VmMachine::Novel, 65, "nop65", ""},
    {VmMachine::Novel, 66, "sendcmd", "I"},
    {VmMachine::Novel, 67, "sysdlg1", "S"},
    {VmMachine::Novel, 68, "sysdlg1_off", ""},
    {VmMachine::Novel, 69, "sysdlg2", "S"},
    {VmMachine::Novel, 70, "sysdlg2_off", ""},
    {VmMachine::Novel, 71, "sysdlg3", "S"},
    {VmMachine::Novel, 72, "sysdlg3_off", ""},
    {VmMachine::Novel, 73, "btnmask", "I"},
    {VmMachine::Novel, 74, "exitgame", ""},
    {VmMachine::Novel, 75, "totitle", ""},
    {VmMachine::Novel, 76, "normalmode", "I"},
    {VmMachine::Novel, 77, "savecfg", ""},
    {VmMachine::Novel, 78, "setfileflag", ""},
    {VmMachine::Novel, 79, "jfileflag", "SC"},
    {VmMachine::Novel, 80, "jnfileflag", "SC"},
    {VmMachine::Novel, 81, "clrlog", ""},
    {VmMachine::Novel, 82, "snap_screen", ""},
    {VmMachine::Novel, 83, "snap_load", "S"},
    {VmMachine::Novel, 84, "dlg_open", "ISFFFI"},
    {VmMachine::Novel, 85, "dlg_close", "I"},
    {VmMachine::Novel, 86, "dlg_move", "IFFF"},
    {VmMachine::Novel, 87, "dlg_script", "S"},
    {VmMachine::Novel, 88, "tex_load", "IS"},
    {VmMachine::Novel, 89, "tex_load_at", "ISFF"},
    {VmMachine::Novel, 90, "tex_load_parts", "ISS"},
    {VmMachine::Novel, 91, "parts_load", "ISS"},
    {VmMachine::Novel, 92, "cg_add", "S"},
    {VmMachine::Novel, 93, "jcg", "SC"},
    {VmMachine::Novel, 94, "jncg", "SC"},
    {VmMachine::Novel, 95, "tex_swap", "II"},
    {VmMachine::Novel, 96, "rbuf_swap", "II"},
    {VmMachine::Novel, 97, "msg", "SSSS"},
    {VmMachine::Novel, 98, "msg_clear", ""},
    {VmMachine::Novel, 99, "nop99", "I"},
    {VmMachine::Novel, 100, "msgno", "I"},
    {VmMachine::Novel, 101, "setread", ""},
    {VmMachine::Novel, 102, "jread", "IC"},
    {VmMachine::Novel, 103, "jnread", "IC"},
    {VmMachine::Novel, 104, "tb_text", "ISI"},
    {VmMachine::Novel, 105, "tb_clear", "I"},
    {VmMachine::Novel, 106, "tb_reveal", "II"},
    {VmMachine::Novel, 107, "tb_reveal1", "I"},
    {VmMachine::Novel, 108, "tb_revealall", "II"},
    {VmMachine::Novel, 109, "voice", "SS"},
    {VmMachine::Novel, 110, "voice_stop", ""},
    {VmMachine::Novel, 111, "r_src", "II"},
    {VmMachine::Novel, 112, "r_table", "II"},
    {VmMachine::Novel, 113, "r_show", "II"},
    {VmMachine::Novel, 114, "r_pos", "IFFF"},
    {VmMachine::Novel, 115, "r_scale", "IFFF"},
    {VmMachine::Novel, 116, "r_roll", "IFFF"},
    {VmMachine::Novel, 117, "r_color", "IFFFF"},
    {VmMachine::Novel, 118, "r_blend", "II"},
    {VmMachine::Novel, 119, "r_pat", "II"},
    {VmMachine::Novel, 120, "dir_clr", ""},
    {VmMachine::Novel, 121, "dir_int", "I"},
    {VmMachine::Novel, 122, "dir_float", "F"},
    {VmMachine::Novel, 123, "dir_start", "S"},
    {VmMachine::Novel, 124, "dir_kill", ""},
    {VmMachine::Novel, 125, "dir_fixed", "IS"},
    {VmMachine::Novel, 126, "dir_fixed_stop", "I"},
    {VmMachine::Novel, 127, "ch_begin", "S"},
    {VmMachine::Novel, 128, "ch_add", "FFFICFFFFIIII"},
    {VmMachine::Novel, 129, "ch_delete", ""},
    {VmMachine::Novel, 130, "ch_timeout", "IC"},
    {VmMachine::Novel, 131, "movie", "S"},
};

constexpr std::string_view MachineName(VmMachine machine) {
    switch (machine) {
    case VmMachine::Core:
        return "core";
    case VmMachine::Scene:
        return "scene";
    case VmMachine::Novel:
        return "novel";
    }
    return "?";
}

// Whether a row is an instruction of the machine.
constexpr bool MachineHas(VmMachine machine, const OpRow& row) {
    return row.machine == VmMachine::Core || row.machine == machine;
}

// The row of instruction number on the machine, or null.
constexpr const OpRow* FindOp(VmMachine machine, uint32_t number) {
    for (const OpRow& row : kOpTable) {
        if (row.number == number && MachineHas(machine, row)) {
            return &row;
        }
    }
    return nullptr;
}

// The row of a mnemonic on any machine, or null; mnemonics are unique across machines.
constexpr const OpRow* FindOpByMnemonic(std::string_view mnemonic) {
    for (const OpRow& row : kOpTable) {
        if (row.mnemonic == mnemonic) {
            return &row;
        }
    }
    return nullptr;
}

namespace optable_detail {

constexpr bool RowsAreSound() {
    for (const OpRow& row : kOpTable) {
        bool core = row.number < kCoreOpCount;
        if (core != (row.machine == VmMachine::Core) || row.number >= kOpTableSize) {
            return false;
        }
        for (char kind : row.operands) {
            if (std::string_view("IFSTCJWR").find(kind) == std::string_view::npos) {
                return false;
            }
        }
        for (const OpRow& other : kOpTable) {
            if (&other != &row && (other.mnemonic == row.mnemonic ||
                                   (other.number == row.number && other.machine == row.machine))) {
                return false;
            }
        }
    }
    return true;
}

// J and W name a table whose length is the next operand.
constexpr bool TablesHaveLengths() {
    for (const OpRow& row : kOpTable) {
        for (size_t i = 0; i < row.operands.size(); ++i) {
            char kind = row.operands[i];
            if ((kind == 'J' || kind == 'W') &&
                (i + 1 >= row.operands.size() || row.operands[i + 1] != 'I')) {
                return false;
            }
        }
    }
    return true;
}

} // namespace optable_detail

static_assert(optable_detail::RowsAreSound(), "opcode rows: numbers, machines, kinds, names");
static_assert(optable_detail::TablesHaveLengths(), "a table operand is followed by its length");
