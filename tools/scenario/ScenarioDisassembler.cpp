/*
 * Turns the bytes of a code file back into scenario assembler text by working out what each 32-bit
 * word is used for. Decoding starts at offset 0 and follows jumps and code tables; the operands
 * met on the way name tables, records, data words and strings. Each range found is claimed as an
 * item through a shared owner map, and the first claim on a word wins, so the order code, data,
 * strings, leftovers decides how ambiguous words are read. Only when every whole word has an owner
 * are labels marked and the items printed in address order. Up to three bytes after the last whole
 * word go out as bytes.
 */
#include "tools/scenario/ScenarioDisassembler.h"

#include "tools/scenario/Cp932Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace qztools {

namespace {

enum class ItemKind { Instruction, Words, String, Bytes };

struct Item {
    ItemKind kind;
    uint32_t start = 0;
    uint32_t size = 0;
    // Set for instructions only; printing takes the mnemonic and the operand kinds from it.
    const OpRow* row = nullptr;
    // An instruction whose operands cannot be written as text goes out as its words.
    bool asWords = false;
    // Words items: whether the word is an address to print as a label.
    bool reference = false;
};

// Where an address operand points and what the bytes there are taken for.
enum class RefKind { Code, CodeTable, WordTable, Record, DataWord, String };

struct Ref {
    RefKind kind;
    // As the operand gives it, possibly not a multiple of 4; ClaimData does the rounding.
    uint32_t address;
    uint32_t count = 1;
};

// Copies the word out, so the offset needs no alignment, but nothing is checked here: the caller
// must know that offset + 4 lies within the bytes.
uint32_t WordAt(const std::vector<unsigned char>& bytes, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

// Text that reads back as exactly this float, or false (NaN and infinities have none).
bool FloatText(uint32_t bits, std::string& text) {
    float value;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value)) {
        return false;
    }
    char buffer[64];
    // Nine significant digits are enough to tell any two floats apart.
    std::snprintf(buffer, sizeof(buffer), "%.9g", double(value));
    text = buffer;
    // A whole number such as 1 prints as "1"; it becomes "1.0" so that it still reads as a float.
    // "1e+10" has an exponent and stays as it is.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    float back = std::strtof(text.c_str(), nullptr);
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    // Comparing bits rather than values keeps the sign of zero: -0.0 and 0.0 would compare equal
    // as floats.
    return backBits == bits;
}

std::string Hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", value);
    return buffer;
}

// Lead bytes of two-byte characters in code page 932. The gap between the two ranges holds the
// single-byte katakana.
bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Builds the quoted literal. Printable ASCII stays, double-byte text becomes UTF-8, and whatever
// cannot be converted is kept byte by byte as \xNN, so no byte is dropped.
std::string Escaped(const unsigned char* text, size_t length) {
    std::string out = "\"";
    auto raw = [&out](unsigned char c) {
        char buffer[8];
        std::snprintf(buffer, sizeof(buffer), "\\x%02X", c);
        out += buffer;
    };
    size_t i = 0;
    while (i < length) {
        unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (c < 0x80) {
            raw(c);
            ++i;
        } else {
            // A pair is taken whole because its second byte may be an ASCII value: 0x95 0x5C is
            // one character, and its 0x5C must not be escaped as a backslash. A lead byte that
            // ends the text stands alone.
            size_t width = IsLeadByte(c) && i + 1 < length ? 2 : 1;
            std::string utf8;
            if (Cp932CharToUtf8(std::string_view(reinterpret_cast<const char*>(text + i), width),
                                utf8)) {
                out += utf8;
            } else {
                for (size_t k = 0; k < width; ++k) {
                    raw(text[i + k]);
                }
            }
            i += width;
        }
    }
    out += '"';
    return out;
}

// Items never overlap, and m_owner maps each word to the index of the item that covers it. Offsets
// into that map are always divided by 4, so items start on word boundaries and have sizes that are
// multiples of 4.
class Disassembler {
public:
    Disassembler(const std::vector<unsigned char>& bytes, VmMachine machine)
        : m_bytes(bytes), m_machine(machine), m_size(uint32_t(bytes.size())),
          m_wordsEnd(m_size & ~3u), m_owner(m_wordsEnd / 4, -1) {}

    std::string Run();

private:
    // True if the whole range lies within the full words and nobody owns any of it. The 64-bit
    // size keeps start + size from wrapping around.
    bool Free(uint32_t start, uint64_t size) const {
        if (start + size > m_wordsEnd) {
            return false;
        }
        for (uint64_t at = start; at < start + size; at += 4) {
            if (m_owner[at / 4] != -1) {
                return false;
            }
        }
        return true;
    }
    // Does not check for an earlier owner: callers test with Free or look at m_owner first,
    // otherwise two items would cover the same word.
    int Claim(Item item) {
        int index = int(m_items.size());
        for (uint32_t at = item.start; at < item.start + item.size; at += 4) {
            m_owner[at / 4] = index;
        }
        m_items.push_back(item);
        return index;
    }
    // The size of the instruction at offset, 0 when it does not fit the file.
    uint32_t InstructionSize(const OpRow& row, uint32_t offset) const;
    void FollowCode(uint32_t address);
    void ClaimData(const Ref& ref);
    void ClaimString(uint32_t address);
    std::string Reference(uint32_t value) const;
    std::string Instruction(const Item& item) const;

    // Only a reference, so the vector must outlive the object. The fields below are initialised in
    // declaration order, and m_wordsEnd and m_owner are computed from the ones before them.
    const std::vector<unsigned char>& m_bytes;
    VmMachine m_machine;
    uint32_t m_size;
    // The size rounded down to whole words: for 10 bytes it is 8, and bytes 8 and 9 form the tail.
    uint32_t m_wordsEnd;
    std::vector<int> m_owner; // item index per word, -1 while unclaimed
    std::vector<Item> m_items;
    // Addresses still to decode. Duplicates do no harm, since FollowCode stops at once on a word
    // that has an owner.
    std::deque<uint32_t> m_code;
    std::vector<Ref> m_data;
    std::vector<uint32_t> m_strings;
    std::vector<bool> m_labelled;
};

uint32_t Disassembler::InstructionSize(const OpRow& row, uint32_t offset) const {
    uint64_t at = uint64_t(offset) + 4;
    for (char kind : row.operands) {
        if (at + 4 > m_wordsEnd) {
            return 0;
        }
        // A 'T' operand is a selector word; selectors 0 to 3 are followed by a second word, any
        // other value stands alone. The second word may pass the end here, which the final check
        // catches.
        if (kind == 'T' && WordAt(m_bytes, uint32_t(at)) <= 3) {
            at += 4;
        }
        at += 4;
    }
    return at <= m_wordsEnd ? uint32_t(at - offset) : 0;
}

// Decodes instructions in a straight line from address, claiming each one and queueing what its
// operands point to, until it meets a claimed word, an unknown word, the end, or an instruction
// that does not run on.
void Disassembler::FollowCode(uint32_t address) {
    // A jump inside the file lands on the word it rounds down to.
    uint32_t at = address & ~3u;
    while (uint64_t(at) + 4 <= m_wordsEnd && m_owner[at / 4] == -1) {
        uint32_t word = WordAt(m_bytes, at);
        const OpRow* row = FindOp(m_machine, word);
        if (row == nullptr) {
            // The machine would skip it and run on, but a word without an instruction is far
            // more likely data (strings after the code): leave it to the data.
            return;
        }
        uint32_t size = InstructionSize(*row, at);
        if (size == 0 || !Free(at, size)) {
            // The instruction is cut off by the end or runs into a claimed item. Only its first
            // word is taken, which leaves the others open to later claims.
            Claim({ItemKind::Words, at, 4});
            return;
        }
        Item item{ItemKind::Instruction, at, size, row};
        uint32_t operand = at + 4;
        for (size_t i = 0; i < row->operands.size(); ++i) {
            char kind = row->operands[i];
            uint32_t value = WordAt(m_bytes, operand);
            // The word after this operand, or 0 behind the last one. For 'J' and 'W' it is the
            // entry count of the table, for 'T' the selector's second word.
            uint32_t next = operand + 4 < at + size ? WordAt(m_bytes, operand + 4) : 0;
            std::string ignored;
            switch (kind) {
            case 'C':
                m_code.push_back(value);
                break;
            case 'J':
                m_data.push_back({RefKind::CodeTable, value, next});
                break;
            case 'W':
                m_data.push_back({RefKind::WordTable, value, next});
                break;
            case 'R':
                m_data.push_back({RefKind::Record, value, 2});
                break;
            case 'S':
                m_strings.push_back(value);
                break;
            case 'F':
                if (!FloatText(value, ignored)) {
                    // The float has no exact text, so the whole instruction will be printed as hex
                    // words. Its other operands are still followed.
                    item.asWords = true;
                }
                break;
            case 'T':
                if (value == 1) {
                    m_data.push_back({RefKind::DataWord, next, 1});
                }
                if (value <= 3) {
                    operand += 4;
                }
                break;
            default:
                break;
            }
            operand += 4;
        }
        Claim(item);
        at += size;
        uint32_t number = row->number;
        // Core instructions 3, 5, 9 and 33 end the run, as the words behind them need not be code.
        // The machine is tested too, so the same numbers in another machine's rows run on.
        bool fallsThrough = row->machine != VmMachine::Core ||
                            (number != 3 && number != 5 && number != 9 && number != 33);
        if (!fallsThrough) {
            return;
        }
    }
}

void Disassembler::ClaimData(const Ref& ref) {
    // Entry i of a table is read at the rounded base plus 4 i; an index past the count reads
    // entry 0, so a table of 0 entries still has one.
    uint64_t base = ref.address & ~3u;
    uint64_t count = ref.count == 0 ? 1 : ref.count;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = base + 4 * i;
        // The count comes from the file and may be far too large; the end of the words bounds the
        // loop.
        if (at + 4 > m_wordsEnd) {
            return;
        }
        if (m_owner[at / 4] != -1) {
            continue;
        }
        uint32_t value = WordAt(m_bytes, uint32_t(at));
        Item item{ItemKind::Words, uint32_t(at), 4};
        if (ref.kind == RefKind::CodeTable) {
            item.reference = true;
            m_code.push_back(value);
        } else if (ref.kind == RefKind::Record && i == 1) {
            item.reference = true;
            m_strings.push_back(value);
        }
        Claim(item);
    }
}

void Disassembler::ClaimString(uint32_t address) {
    uint32_t at = address & ~3u;
    if (uint64_t(at) + 4 > m_wordsEnd || m_owner[at / 4] != -1) {
        return;
    }
    const void* nul = std::memchr(m_bytes.data() + at, 0, m_size - at);
    if (nul == nullptr) {
        return;
    }
    uint32_t length = uint32_t(static_cast<const unsigned char*>(nul) - (m_bytes.data() + at));
    // Text, NUL and padding up to a full word: 3 characters take 4 bytes, 4 characters take 8.
    uint64_t size = (uint64_t(length) + 1 + 3) & ~uint64_t(3);
    if (!Free(at, size)) {
        return;
    }
    // The padding must be zero, because only the text is printed and other bytes there would be
    // lost. Such a range stays unclaimed and ends up as plain words.
    for (uint64_t i = length; i < size; ++i) {
        if (m_bytes[at + i] != 0) {
            return;
        }
    }
    Claim({ItemKind::String, at, uint32_t(size)});
}

// Writes an address as a label, plus an offset when it points inside an item: 0x24 within a string
// at 0x20 gives "L_00000020+4". Values beyond the file stay hex. Needs every word to have an
// owner, as m_owner is used as an index without a test for -1.
std::string Disassembler::Reference(uint32_t value) const {
    if (value > m_size) {
        return Hex(value);
    }
    uint32_t start;
    if (value >= m_wordsEnd) {
        // The tail's bytes, or the end of the file.
        start = value == m_size && m_size == m_wordsEnd ? m_size : m_wordsEnd;
    } else {
        start = m_items[m_owner[value / 4]].start;
    }
    char buffer[32];
    if (value == start) {
        std::snprintf(buffer, sizeof(buffer), "L_%08X", start);
    } else {
        std::snprintf(buffer, sizeof(buffer), "L_%08X+%u", start, value - start);
    }
    return buffer;
}

std::string Disassembler::Instruction(const Item& item) const {
    const OpRow& row = *item.row;
    std::string line = "    " + std::string(row.mnemonic);
    uint32_t at = item.start + 4;
    for (size_t i = 0; i < row.operands.size(); ++i) {
        line += i == 0 ? " " : ", ";
        uint32_t value = WordAt(m_bytes, at);
        at += 4;
        switch (row.operands[i]) {
        case 'I':
            line += std::to_string(int32_t(value));
            break;
        case 'F': {
            std::string text;
            // The result can be ignored: FollowCode set asWords for floats without text, and those
            // items never get here.
            FloatText(value, text);
            line += text;
            break;
        }
        case 'T': {
            static constexpr const char* kPrefixes[] = {"imm:", "code:", "param:", "cfg:"};
            // A selector above 3 has no second word and is printed itself: 7 gives "raw:7", while
            // the words 0 and 5 give "imm:5".
            if (value > 3) {
                line += "raw:" + std::to_string(int32_t(value));
                break;
            }
            uint32_t operand = WordAt(m_bytes, at);
            at += 4;
            line += kPrefixes[value];
            line += value == 1 ? Reference(operand) : std::to_string(int32_t(operand));
            break;
        }
        default:
            line += Reference(value);
            break;
        }
    }
    return line;
}

std::string Disassembler::Run() {
    if (m_wordsEnd >= 4) {
        m_code.push_back(0);
    }
    // Code first, then what code names as data, then the strings, then whatever is left.
    while (!m_code.empty() || !m_data.empty()) {
        while (!m_code.empty()) {
            uint32_t address = m_code.front();
            m_code.pop_front();
            FollowCode(address);
        }
        std::vector<Ref> data;
        data.swap(m_data);
        for (const Ref& ref : data) {
            ClaimData(ref);
        }
    }
    for (size_t i = 0; i < m_strings.size(); ++i) {
        ClaimString(m_strings[i]);
    }
    // Gives every remaining word an owner, which the label marking and Reference rely on.
    for (uint32_t at = 0; at < m_wordsEnd; at += 4) {
        if (m_owner[at / 4] == -1) {
            Claim({ItemKind::Words, at, 4});
        }
    }

    // Every address that is written as a label marks the start of its item.
    m_labelled.assign(m_wordsEnd / 4 + 2, false);
    // Must choose the same start as Reference, or the output would name a label that is never
    // defined.
    auto mark = [this](uint32_t value) {
        if (value > m_size) {
            return;
        }
        uint32_t start = value >= m_wordsEnd ? m_wordsEnd : m_items[m_owner[value / 4]].start;
        m_labelled[start / 4] = true;
    };
    for (const Item& item : m_items) {
        if (item.kind == ItemKind::Words && item.reference) {
            mark(WordAt(m_bytes, item.start));
        }
        // Instructions printed as hex words name no labels, so their operands need none.
        if (item.kind != ItemKind::Instruction || item.asWords) {
            continue;
        }
        uint32_t at = item.start + 4;
        for (char kind : item.row->operands) {
            uint32_t value = WordAt(m_bytes, at);
            at += 4;
            if (kind == 'T') {
                if (value <= 3) {
                    if (value == 1) {
                        mark(WordAt(m_bytes, at));
                    }
                    at += 4;
                }
            } else if (kind != 'I' && kind != 'F') {
                mark(value);
            }
        }
    }

    // Items were stored in the order they were found; this sorts them by address. The pointers
    // stay valid because nothing is claimed from here on. Words inside a longer item keep nullptr
    // and are skipped below.
    std::vector<const Item*> order(m_wordsEnd / 4, nullptr);
    for (const Item& item : m_items) {
        order[item.start / 4] = &item;
    }
    std::string out = "; " + std::to_string(m_size) + " bytes, " +
                      std::string(MachineName(m_machine)) + " machine\n";
    char label[32];
    for (uint32_t at = 0; at < m_wordsEnd; at += 4) {
        const Item* item = order[at / 4];
        if (item == nullptr) {
            continue;
        }
        if (m_labelled[at / 4]) {
            std::snprintf(label, sizeof(label), "L_%08X:\n", at);
            out += label;
        }
        switch (item->kind) {
        case ItemKind::Instruction:
            if (!item->asWords) {
                out += Instruction(*item) + "\n";
                break;
            }
            out += "    .word ";
            for (uint32_t w = 0; w < item->size; w += 4) {
                out += (w == 0 ? "" : ", ") + Hex(WordAt(m_bytes, item->start + w));
            }
            out += "  ; " + std::string(item->row->mnemonic) + "\n";
            break;
        case ItemKind::Words: {
            uint32_t value = WordAt(m_bytes, at);
            out += "    .word " + (item->reference ? Reference(value) : Hex(value)) + "\n";
            break;
        }
        case ItemKind::String:
            // strlen stops at the NUL that ClaimString found, so the zero padding is not printed.
            out += "    .string " +
                   Escaped(m_bytes.data() + at,
                           std::strlen(reinterpret_cast<const char*>(m_bytes.data() + at))) +
                   "\n";
            break;
        case ItemKind::Bytes:
            break;
        }
    }
    if (m_labelled[m_wordsEnd / 4]) {
        std::snprintf(label, sizeof(label), "L_%08X:\n", m_wordsEnd);
        out += label;
    }
    if (m_size > m_wordsEnd) {
        out += "    .byte ";
        for (uint32_t at = m_wordsEnd; at < m_size; ++at) {
            out += (at == m_wordsEnd ? "" : ", ") + std::to_string(m_bytes[at]);
        }
        out += "\n";
    }
    return out;
}

} // namespace

// The disassembler lives only for this call, so its reference to bytes cannot outlast the caller's
// vector.
std::string DisassembleScenario(const std::vector<unsigned char>& bytes, VmMachine machine) {
    return Disassembler(bytes, machine).Run();
}

} // namespace qztools
