#include "tools/scenario/ScenarioAssembler.h"

#include "tools/scenario/Cp932Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace qztools {

namespace {

struct Constant {
    std::string_view name;
    int64_t value;
};

constexpr Constant kConstants[] = {
    // Yield codes: what the novel scene waits for.
    {"Y_NONE", 0},
    {"Y_CLICK", 1},
    {"Y_TIMED", 2},
    {"Y_TEXT", 3},
    {"Y_CHOICE", 4},
    {"Y_END", 5},
    {"Y_LOAD", 6},
    {"Y_RETURN", 7},
    {"Y_DIALOG", 8},
    {"Y_DIRECTION", 9},
    {"Y_MOVIE", 10},
    // Config indices.
    {"CFG_VOLUME_BGM", 0},
    {"CFG_VOLUME_SE", 1},
    {"CFG_VOLUME_VOICE", 2},
    {"CFG_CHAR_DRAW_INTERVAL", 3},
    {"CFG_AUTOMODE_WAIT_FRAME", 4},
    {"CFG_ENABLE_FAST_SKIP", 5},
    {"CFG_STOP_VOICE", 6},
    {"USER_CFG_INDEX", 7},
    // Novel system commands.
    {"CMD_SKIP", 0},
    {"CMD_AUTO", 1},
    {"CMD_LOG", 2},
    {"CMD_REPLAY", 3},
    {"CMD_SYS1", 4},
    {"CMD_CG", 5},
    {"CMD_SYS2", 6},
    {"CMD_SYS3", 7},
    {"CMD_SCROLL_NEWER", 8},
    {"CMD_SCROLL_OLDER", 9},
    // Button mask bits.
    {"BTN_CG", 0x001},
    {"BTN_SKIP", 0x002},
    {"BTN_LOG", 0x008},
    {"BTN_SYS2", 0x010},
    {"BTN_SYS3", 0x020},
    {"BTN_SYS1", 0x200},
    // Scene record kinds.
    {"SCENE_NOVEL", 0},
    {"SCENE_MOVIE", 1},
};

enum class Tok { Ident, Directive, Number, String, Comma, Colon, Plus, Minus };

struct Token {
    Tok kind = Tok::Comma;
    int column = 0;
    std::string text; // identifiers, directives and numbers as written
    bool isFloat = false;
    // String literals: the code page 932 bytes, the UTF-8 text, and whether \x was used.
    std::string bytes;
    std::string utf8;
    bool rawBytes = false;
};

using Tokens = std::vector<Token>;

struct Term {
    bool negative = false;
    bool isName = false;
    int64_t number = 0;
    std::string name;
    int column = 0;
};

struct Expr {
    std::vector<Term> terms;
    int column = 0;
};

struct Operand {
    char kind = 'I';
    int column = 0;
    Expr expr;
    // S operands and .word items given as a literal: its index in the file's pool.
    int literal = -1;
    float value = 0.0f;
    // T operands: the kind word; raw operands carry their kind in expr instead.
    int typedKind = 0;
    bool raw = false;
};

enum class StatementType { Instruction, Yield, Word, Float, String, Byte, Align };

struct Statement {
    StatementType type;
    int line = 0;
    int column = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    const OpRow* row = nullptr;
    std::vector<Operand> operands;
    std::string bytes; // .string
};

struct FileUnit {
    std::string name;
    std::string hostPath;
    VmMachine machine = VmMachine::Core;
    int line = 0;
    std::vector<Statement> statements;
    std::map<std::string, uint32_t, std::less<>> labels;
    std::vector<std::string> pool;
    std::map<std::string, int, std::less<>> poolIndex;
    std::vector<uint32_t> poolOffsets;
    uint32_t size = 0;
    uint64_t end = 0; // offset after the last statement, in 64 bits to catch overflow
};

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

void PutWord(std::vector<unsigned char>& out, uint32_t offset, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        out[offset + i] = static_cast<unsigned char>(word >> (8 * i));
    }
}

uint32_t PaddedStringSize(uint64_t offset, size_t length) {
    uint64_t end = offset + length + 1;
    return uint32_t(((end + 3) & ~uint64_t(3)) - offset);
}

// A .file name is relative and stays inside the output folder.
const char* FileNameProblem(std::string_view name) {
    if (name.empty()) {
        return "an empty .file name";
    }
    if (name.front() == '\\' || name.front() == '/') {
        return "a .file name must be relative";
    }
    if (name.find(':') != std::string_view::npos) {
        return "a .file name must not hold ':'";
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return "a .file name must not hold empty, '.' or '..' parts";
        }
        start = end + 1;
    }
    return nullptr;
}

class Assembler {
public:
    Assembler(std::string_view text, const AssembleOptions& options)
        : m_text(text), m_options(options) {}

    AssembleResult Run();

private:
    void Error(int line, int column, std::string message) {
        m_result.diagnostics.push_back({m_options.sourceName, line, column, std::move(message)});
    }

    bool Lex(std::string_view line, Tokens& tokens);
    bool LexString(std::string_view line, size_t& i, Token& token);
    void ParseLine(const Tokens& tokens);
    void ParseFileDirective(const Tokens& tokens, size_t at);
    void ParseStatement(const Tokens& tokens, size_t at);
    bool ParseOperand(const Tokens& group, char kind, int column, Operand& operand);
    bool WholeNumber(const Token& number, int64_t& value);
    bool ParseExpr(const Tokens& group, size_t from, Expr& expr);
    bool ParseFloat(const Tokens& group, float& value);
    int PoolLiteral(const std::string& bytes);
    uint32_t OperandWords(const Operand& operand) const;
    void Place(Statement statement, bool needsAlignment);

    FileUnit& Unit() { return m_files.empty() ? m_implicit : m_files.back(); }
    std::optional<int64_t> Evaluate(const FileUnit& unit, const Expr& expr);
    void Emit(FileUnit& unit, std::vector<unsigned char>& bytes);
    void EmitOperand(FileUnit& unit, const Operand& operand, std::vector<unsigned char>& out,
                     uint32_t& at, int line);

    std::string_view m_text;
    const AssembleOptions& m_options;
    AssembleResult m_result;
    FileUnit m_implicit;
    std::vector<FileUnit> m_files;
    int m_line = 0;
    int m_firstImplicitLine = 0;
};

bool Assembler::LexString(std::string_view line, size_t& i, Token& token) {
    int column = int(i) + 1;
    ++i;             // the opening quote
    std::string run; // UTF-8 text waiting for conversion
    auto flush = [&]() {
        if (run.empty()) {
            return true;
        }
        std::string bad;
        if (!Utf8ToCp932Exact(run, token.bytes, bad)) {
            Error(m_line, column,
                  bad.empty() ? "invalid UTF-8 in a string literal"
                              : "'" + bad + "' cannot be written in code page 932");
            return false;
        }
        run.clear();
        return true;
    };
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            ++i;
            return flush();
        }
        if (c == '\\') {
            if (i + 1 >= line.size()) {
                break;
            }
            char e = line[i + 1];
            if (e == '\\' || e == '"') {
                run += e;
                token.utf8 += e;
                i += 2;
            } else if (e == 'n') {
                run += '\n';
                token.utf8 += '\n';
                i += 2;
            } else if (e == 'x' && i + 3 < line.size() && IsHexDigit(line[i + 2]) &&
                       IsHexDigit(line[i + 3])) {
                int byte = HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]);
                if (byte == 0) {
                    Error(m_line, int(i) + 1, "a NUL in a string literal");
                    return false;
                }
                if (!flush()) {
                    return false;
                }
                token.bytes += char(byte);
                token.rawBytes = true;
                i += 4;
            } else {
                Error(m_line, int(i) + 1, "unknown escape in a string literal");
                return false;
            }
            continue;
        }
        if (c == '\0') {
            Error(m_line, int(i) + 1, "a NUL in a string literal");
            return false;
        }
        run += c;
        token.utf8 += c;
        ++i;
    }
    Error(m_line, column, "unterminated string literal");
    return false;
}

bool Assembler::Lex(std::string_view line, Tokens& tokens) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        int column = int(i) + 1;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') {
            break;
        }
        Token token;
        token.column = column;
        if (c == ',' || c == ':' || c == '+' || c == '-') {
            token.kind = c == ','   ? Tok::Comma
                         : c == ':' ? Tok::Colon
                         : c == '+' ? Tok::Plus
                                    : Tok::Minus;
            ++i;
        } else if (c == '"') {
            token.kind = Tok::String;
            if (!LexString(line, i, token)) {
                return false;
            }
        } else if (IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
            token.kind = Tok::Number;
            size_t start = i;
            if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                i += 2;
                while (i < line.size() && IsHexDigit(line[i])) {
                    ++i;
                }
                if (i == start + 2) {
                    Error(m_line, column, "a hexadecimal number needs digits");
                    return false;
                }
            } else {
                while (i < line.size() && IsDigit(line[i])) {
                    ++i;
                }
                if (i < line.size() && line[i] == '.') {
                    token.isFloat = true;
                    ++i;
                    while (i < line.size() && IsDigit(line[i])) {
                        ++i;
                    }
                }
                if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
                    size_t mark = i + 1;
                    if (mark < line.size() && (line[mark] == '+' || line[mark] == '-')) {
                        ++mark;
                    }
                    if (mark < line.size() && IsDigit(line[mark])) {
                        token.isFloat = true;
                        i = mark;
                        while (i < line.size() && IsDigit(line[i])) {
                            ++i;
                        }
                    }
                }
            }
            if (i < line.size() && IsIdentChar(line[i])) {
                Error(m_line, column, "malformed number");
                return false;
            }
            token.text = std::string(line.substr(start, i - start));
        } else if (IsIdentStart(c) || c == '.') {
            token.kind = c == '.' ? Tok::Directive : Tok::Ident;
            size_t start = i++;
            while (i < line.size() && IsIdentChar(line[i])) {
                ++i;
            }
            token.text = std::string(line.substr(start, i - start));
            if (token.text == ".") {
                Error(m_line, column, "a directive needs a name");
                return false;
            }
        } else {
            Error(m_line, column, std::string("unexpected character '") + c + "'");
            return false;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

int Assembler::PoolLiteral(const std::string& bytes) {
    FileUnit& unit = Unit();
    auto it = unit.poolIndex.find(bytes);
    if (it != unit.poolIndex.end()) {
        return it->second;
    }
    int index = int(unit.pool.size());
    unit.pool.push_back(bytes);
    unit.poolIndex.emplace(bytes, index);
    return index;
}

bool Assembler::WholeNumber(const Token& number, int64_t& value) {
    // Decimal, or hexadecimal after 0x; a leading 0 does not make it octal.
    bool hex = number.text.size() > 2 && (number.text[1] == 'x' || number.text[1] == 'X');
    errno = 0;
    unsigned long long parsed = std::strtoull(number.text.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE || parsed > 0xFFFFFFFFull) {
        Error(m_line, number.column, "integer " + number.text + " is outside 32 bits");
        return false;
    }
    value = int64_t(parsed);
    return true;
}

bool Assembler::ParseExpr(const Tokens& group, size_t from, Expr& expr) {
    if (from >= group.size()) {
        Error(m_line, group.empty() ? 1 : group.back().column, "missing value");
        return false;
    }
    expr.column = group[from].column;
    size_t i = from;
    bool first = true;
    while (i < group.size()) {
        Term term;
        if (!first) {
            if (group[i].kind != Tok::Plus && group[i].kind != Tok::Minus) {
                Error(m_line, group[i].column, "expected '+' or '-'");
                return false;
            }
            term.negative = group[i].kind == Tok::Minus;
            ++i;
        }
        if (i < group.size() && (group[i].kind == Tok::Minus || group[i].kind == Tok::Plus)) {
            term.negative = term.negative != (group[i].kind == Tok::Minus);
            ++i;
        }
        if (i >= group.size()) {
            Error(m_line, group.back().column, "missing value");
            return false;
        }
        const Token& atom = group[i];
        term.column = atom.column;
        if (atom.kind == Tok::Number) {
            if (atom.isFloat) {
                Error(m_line, atom.column, "expected an integer, not '" + atom.text + "'");
                return false;
            }
            if (!WholeNumber(atom, term.number)) {
                return false;
            }
        } else if (atom.kind == Tok::Ident) {
            term.isName = true;
            term.name = atom.text;
        } else {
            Error(m_line, atom.column, "expected a number, a constant or a label");
            return false;
        }
        expr.terms.push_back(std::move(term));
        first = false;
        ++i;
    }
    return true;
}

bool Assembler::ParseFloat(const Tokens& group, float& value) {
    size_t i = 0;
    bool negative = false;
    if (i < group.size() && (group[i].kind == Tok::Minus || group[i].kind == Tok::Plus)) {
        negative = group[i].kind == Tok::Minus;
        ++i;
    }
    if (i + 1 != group.size() || group[i].kind != Tok::Number) {
        Error(m_line, group.empty() ? 1 : group[0].column, "expected a float");
        return false;
    }
    const Token& number = group[i];
    if (number.isFloat) {
        std::string text = (negative ? "-" : "") + number.text;
        value = std::strtof(text.c_str(), nullptr);
        if (std::isinf(value)) {
            Error(m_line, number.column, "float " + text + " is out of range");
            return false;
        }
        return true;
    }
    int64_t whole;
    if (!WholeNumber(number, whole)) {
        return false;
    }
    value = negative ? -float(whole) : float(whole);
    return true;
}

bool Assembler::ParseOperand(const Tokens& group, char kind, int column, Operand& operand) {
    operand.kind = kind;
    operand.column = group.empty() ? column : group[0].column;
    if (group.empty()) {
        Error(m_line, column, "missing operand");
        return false;
    }
    switch (kind) {
    case 'F':
        return ParseFloat(group, operand.value);
    case 'S':
        if (group[0].kind == Tok::String) {
            if (group.size() != 1) {
                Error(m_line, group[1].column, "unexpected text after a string literal");
                return false;
            }
            operand.literal = PoolLiteral(group[0].bytes);
            return true;
        }
        return ParseExpr(group, 0, operand.expr);
    case 'T': {
        static constexpr std::string_view kPrefixes[] = {"imm", "code", "param", "cfg", "raw"};
        if (group.size() < 2 || group[0].kind != Tok::Ident || group[1].kind != Tok::Colon) {
            Error(m_line, group[0].column,
                  "expected a typed operand: imm:, code:, param:, cfg: or raw:");
            return false;
        }
        int prefix = -1;
        for (int i = 0; i < 5; ++i) {
            if (group[0].text == kPrefixes[i]) {
                prefix = i;
            }
        }
        if (prefix < 0) {
            Error(m_line, group[0].column, "unknown typed operand '" + group[0].text + ":'");
            return false;
        }
        operand.raw = prefix == 4;
        operand.typedKind = prefix;
        return ParseExpr(group, 2, operand.expr);
    }
    default:
        if (group[0].kind == Tok::String) {
            Error(m_line, group[0].column,
                  std::string("a string cannot be an operand of kind ") + kind);
            return false;
        }
        return ParseExpr(group, 0, operand.expr);
    }
}

uint32_t Assembler::OperandWords(const Operand& operand) const {
    return operand.kind == 'T' && !operand.raw ? 2 : 1;
}

void Assembler::Place(Statement statement, bool needsAlignment) {
    FileUnit& unit = Unit();
    if (needsAlignment && (unit.end & 3) != 0) {
        Error(statement.line, statement.column,
              "offset " + std::to_string(unit.end) + " is not a whole word: add .align 4");
    }
    statement.offset = uint32_t(unit.end);
    unit.end += statement.size;
    if (unit.end > 0xFFFFFFF0ull) {
        Error(statement.line, statement.column, "the code file grows past 4 GiB");
        unit.end = 0;
    }
    if (&unit == &m_implicit && m_firstImplicitLine == 0) {
        m_firstImplicitLine = statement.line;
    }
    unit.statements.push_back(std::move(statement));
}

void Assembler::ParseFileDirective(const Tokens& tokens, size_t at) {
    int column = tokens[at].column;
    ++at;
    if (at >= tokens.size() || tokens[at].kind != Tok::String) {
        Error(m_line, column, ".file needs a name in quotes");
        return;
    }
    const Token& name = tokens[at++];
    VmMachine machine = m_options.machine;
    if (at < tokens.size()) {
        if (tokens[at].kind != Tok::Comma || at + 2 != tokens.size() ||
            tokens[at + 1].kind != Tok::Ident || !ParseMachineName(tokens[at + 1].text, machine)) {
            Error(m_line, tokens[at].column, ".file takes a name and core, scene or novel");
            return;
        }
    }
    if (name.rawBytes) {
        Error(m_line, name.column, "a .file name takes no \\x escapes");
        return;
    }
    // Checked on the UTF-8 form: in code page 932 a '\' byte may be half of a character.
    if (const char* problem = FileNameProblem(name.utf8)) {
        Error(m_line, name.column, problem);
        return;
    }
    for (const FileUnit& other : m_files) {
        if (other.name == name.bytes) {
            Error(m_line, name.column,
                  ".file \"" + name.utf8 + "\" again (first on line " + std::to_string(other.line) +
                      ")");
            return;
        }
    }
    FileUnit unit;
    unit.name = name.bytes;
    unit.hostPath = name.utf8;
    for (char& c : unit.hostPath) {
        if (c == '\\') {
            c = '/';
        }
    }
    unit.machine = machine;
    unit.line = m_line;
    m_files.push_back(std::move(unit));
}

void Assembler::ParseStatement(const Tokens& tokens, size_t at) {
    const Token& head = tokens[at];
    // Operands: the tokens after the head, split at commas.
    std::vector<Tokens> groups;
    std::vector<int> groupColumns;
    if (at + 1 < tokens.size()) {
        groups.emplace_back();
        groupColumns.push_back(tokens[at + 1].column);
        for (size_t i = at + 1; i < tokens.size(); ++i) {
            if (tokens[i].kind == Tok::Comma) {
                groups.emplace_back();
                groupColumns.push_back(i + 1 < tokens.size() ? tokens[i + 1].column
                                                             : tokens[i].column + 1);
            } else {
                groups.back().push_back(tokens[i]);
            }
        }
    }

    Statement statement;
    statement.line = m_line;
    statement.column = head.column;
    FileUnit& unit = Unit();

    if (head.kind == Tok::Directive) {
        const std::string& name = head.text;
        if (name == ".word" || name == ".float" || name == ".byte") {
            if (groups.empty()) {
                Error(m_line, head.column, name + " needs at least one value");
                return;
            }
            statement.type = name == ".word"    ? StatementType::Word
                             : name == ".float" ? StatementType::Float
                                                : StatementType::Byte;
            for (size_t g = 0; g < groups.size(); ++g) {
                Operand operand;
                char kind = statement.type == StatementType::Float  ? 'F'
                            : statement.type == StatementType::Word ? 'S'
                                                                    : 'I';
                if (!ParseOperand(groups[g], kind, groupColumns[g], operand)) {
                    return;
                }
                operand.kind = statement.type == StatementType::Float ? 'F' : 'I';
                statement.operands.push_back(std::move(operand));
            }
            bool words = statement.type != StatementType::Byte;
            statement.size = uint32_t(statement.operands.size()) * (words ? 4 : 1);
            Place(std::move(statement), words);
            return;
        }
        if (name == ".string") {
            if (groups.size() != 1 || groups[0].size() != 1 || groups[0][0].kind != Tok::String) {
                Error(m_line, head.column, ".string takes one string literal");
                return;
            }
            statement.type = StatementType::String;
            statement.bytes = groups[0][0].bytes;
            statement.size = PaddedStringSize(unit.end, statement.bytes.size());
            Place(std::move(statement), false);
            return;
        }
        if (name == ".align") {
            Expr expr;
            if (groups.size() != 1 || !ParseExpr(groups[0], 0, expr) || expr.terms.size() != 1 ||
                expr.terms[0].isName || expr.terms[0].negative) {
                Error(m_line, head.column, ".align takes one number");
                return;
            }
            uint64_t n = uint64_t(expr.terms[0].number);
            if (n == 0 || (n & (n - 1)) != 0 || n > 4096) {
                Error(m_line, head.column, ".align takes a power of 2 up to 4096");
                return;
            }
            statement.type = StatementType::Align;
            statement.size = uint32_t((n - unit.end % n) % n);
            Place(std::move(statement), false);
            return;
        }
        Error(m_line, head.column, "unknown directive '" + name + "'");
        return;
    }

    if (head.kind != Tok::Ident) {
        Error(m_line, head.column, "expected a mnemonic, a directive or a label");
        return;
    }
    if (head.text == "yield") {
        statement.type = StatementType::Yield;
        Operand operand;
        if (groups.size() != 1) {
            Error(m_line, head.column, "yield takes 1 operand");
            return;
        }
        if (!ParseOperand(groups[0], 'I', groupColumns[0], operand)) {
            return;
        }
        statement.operands.push_back(std::move(operand));
        statement.size = 12;
        Place(std::move(statement), true);
        return;
    }
    const OpRow* row = FindOpByMnemonic(head.text);
    if (row == nullptr) {
        Error(m_line, head.column, "unknown mnemonic '" + head.text + "'");
        return;
    }
    if (!MachineHas(unit.machine, *row)) {
        Error(m_line, head.column,
              "'" + head.text + "' is not an instruction of the " +
                  std::string(MachineName(unit.machine)) + " machine");
        return;
    }
    if (groups.size() != row->operands.size()) {
        Error(m_line, head.column,
              "'" + head.text + "' takes " + std::to_string(row->operands.size()) + " operand" +
                  (row->operands.size() == 1 ? "" : "s") + ", not " +
                  std::to_string(groups.size()));
        return;
    }
    statement.type = StatementType::Instruction;
    statement.row = row;
    statement.size = 4;
    bool ok = true;
    for (size_t g = 0; g < groups.size(); ++g) {
        Operand operand;
        if (!ParseOperand(groups[g], row->operands[g], groupColumns[g], operand)) {
            ok = false;
            continue;
        }
        statement.size += 4 * OperandWords(operand);
        statement.operands.push_back(std::move(operand));
    }
    if (ok) {
        Place(std::move(statement), true);
    }
}

void Assembler::ParseLine(const Tokens& tokens) {
    size_t at = 0;
    if (tokens.size() >= 2 && tokens[0].kind == Tok::Ident && tokens[1].kind == Tok::Colon) {
        const std::string& label = tokens[0].text;
        int64_t ignored;
        if (FindScenarioConstant(label, ignored)) {
            Error(m_line, tokens[0].column, "label '" + label + "' has the name of a constant");
        } else if (Unit().labels.count(label) != 0) {
            Error(m_line, tokens[0].column, "duplicate label '" + label + "'");
        } else {
            Unit().labels.emplace(label, uint32_t(Unit().end));
            if (&Unit() == &m_implicit && m_firstImplicitLine == 0) {
                m_firstImplicitLine = m_line;
            }
        }
        at = 2;
    }
    if (at >= tokens.size()) {
        return;
    }
    if (tokens[at].kind == Tok::Directive && tokens[at].text == ".file") {
        if (at != 0) {
            Error(m_line, tokens[0].column, "a label cannot stand before .file");
        }
        ParseFileDirective(tokens, at);
        return;
    }
    ParseStatement(tokens, at);
}

std::optional<int64_t> Assembler::Evaluate(const FileUnit& unit, const Expr& expr) {
    int64_t total = 0;
    for (const Term& term : expr.terms) {
        int64_t value = term.number;
        if (term.isName) {
            if (!FindScenarioConstant(term.name, value)) {
                auto it = unit.labels.find(term.name);
                if (it == unit.labels.end()) {
                    Error(m_line, term.column, "undefined label '" + term.name + "'");
                    return std::nullopt;
                }
                value = it->second;
            }
        }
        total += term.negative ? -value : value;
        if (total < -(int64_t(1) << 40) || total > (int64_t(1) << 40)) {
            break;
        }
    }
    if (total < INT32_MIN || total > int64_t(UINT32_MAX)) {
        Error(m_line, expr.column, "integer " + std::to_string(total) + " is outside 32 bits");
        return std::nullopt;
    }
    return total;
}

void Assembler::EmitOperand(FileUnit& unit, const Operand& operand, std::vector<unsigned char>& out,
                            uint32_t& at, int line) {
    m_line = line;
    uint32_t word = 0;
    if (operand.kind == 'F') {
        std::memcpy(&word, &operand.value, 4);
    } else if (operand.literal >= 0) {
        word = unit.poolOffsets[operand.literal];
    } else {
        std::optional<int64_t> value = Evaluate(unit, operand.expr);
        if (!value) {
            return;
        }
        word = uint32_t(*value);
        if (operand.kind == 'T') {
            if (operand.raw) {
                if (word <= 3) {
                    Error(line, operand.column,
                          "raw:" + std::to_string(word) +
                              " is a kind with a value word: use imm:, code:, param: or cfg:");
                    return;
                }
                PutWord(out, at, word);
                at += 4;
                return;
            }
            PutWord(out, at, uint32_t(operand.typedKind));
            at += 4;
        }
    }
    PutWord(out, at, word);
    at += 4;
}

void Assembler::Emit(FileUnit& unit, std::vector<unsigned char>& bytes) {
    bytes.assign(unit.size, 0);
    for (const Statement& statement : unit.statements) {
        uint32_t at = statement.offset;
        switch (statement.type) {
        case StatementType::Instruction:
            PutWord(bytes, at, statement.row->number);
            at += 4;
            for (const Operand& operand : statement.operands) {
                EmitOperand(unit, operand, bytes, at, statement.line);
            }
            break;
        case StatementType::Yield:
            PutWord(bytes, at, 1);
            at += 4;
            EmitOperand(unit, statement.operands[0], bytes, at, statement.line);
            PutWord(bytes, at, 0);
            break;
        case StatementType::Word:
        case StatementType::Float:
            for (const Operand& operand : statement.operands) {
                EmitOperand(unit, operand, bytes, at, statement.line);
            }
            break;
        case StatementType::Byte:
            for (const Operand& operand : statement.operands) {
                m_line = statement.line;
                std::optional<int64_t> value = Evaluate(unit, operand.expr);
                if (value && (*value < -128 || *value > 255)) {
                    Error(statement.line, operand.column,
                          "byte " + std::to_string(*value) + " is outside -128 to 255");
                } else if (value) {
                    bytes[at] = static_cast<unsigned char>(*value);
                }
                ++at;
            }
            break;
        case StatementType::String:
            std::memcpy(bytes.data() + at, statement.bytes.data(), statement.bytes.size());
            break;
        case StatementType::Align:
            break;
        }
    }
    for (size_t i = 0; i < unit.pool.size(); ++i) {
        std::memcpy(bytes.data() + unit.poolOffsets[i], unit.pool[i].data(), unit.pool[i].size());
    }
}

AssembleResult Assembler::Run() {
    m_implicit.machine = m_options.machine;
    size_t start = 0;
    while (start <= m_text.size()) {
        size_t end = m_text.find('\n', start);
        if (end == std::string_view::npos) {
            end = m_text.size();
        }
        ++m_line;
        Tokens tokens;
        if (Lex(m_text.substr(start, end - start), tokens) && !tokens.empty()) {
            ParseLine(tokens);
        }
        start = end + 1;
    }
    if (!m_files.empty() && m_firstImplicitLine != 0) {
        Error(m_firstImplicitLine, 1, "statement before the first .file");
    }

    std::vector<FileUnit*> units;
    if (m_files.empty()) {
        units.push_back(&m_implicit);
    }
    for (FileUnit& unit : m_files) {
        units.push_back(&unit);
    }
    for (FileUnit* unit : units) {
        // Pooled strings follow the code, each on a word.
        uint64_t at = unit->end;
        if (!unit->pool.empty()) {
            at = (at + 3) & ~uint64_t(3);
        }
        for (const std::string& literal : unit->pool) {
            unit->poolOffsets.push_back(uint32_t(at));
            at += PaddedStringSize(at, literal.size());
        }
        if (at > 0xFFFFFFF0ull) {
            Error(unit->line, 1, "the code file grows past 4 GiB");
            continue;
        }
        unit->size = uint32_t(at);
        AssembledFile file;
        file.name = unit->name;
        file.hostPath = unit->hostPath;
        file.machine = unit->machine;
        Emit(*unit, file.bytes);
        m_result.files.push_back(std::move(file));
    }
    if (!m_result.diagnostics.empty()) {
        m_result.files.clear();
    }
    return std::move(m_result);
}

} // namespace

std::string AssembleResult::Report() const {
    std::string text;
    for (const ScenarioDiagnostic& diagnostic : diagnostics) {
        text += diagnostic.ToString() + "\n";
    }
    return text;
}

std::string ScenarioDiagnostic::ToString() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

AssembleResult AssembleScenario(std::string_view text, const AssembleOptions& options) {
    return Assembler(text, options).Run();
}

bool FindScenarioConstant(std::string_view name, int64_t& value) {
    for (const Constant& constant : kConstants) {
        if (constant.name == name) {
            value = constant.value;
            return true;
        }
    }
    return false;
}

bool ParseMachineName(std::string_view name, VmMachine& machine) {
    for (VmMachine m : {VmMachine::Core, VmMachine::Scene, VmMachine::Novel}) {
        if (MachineName(m) == name) {
            machine = m;
            return true;
        }
    }
    return false;
}

} // namespace qztools
