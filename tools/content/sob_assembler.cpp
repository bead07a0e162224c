/*
 * Assembles the source text of game scripts into modules and writes the files the modules and
 * their variables are stored in. AssembleSob works in passes: Expand first writes named commands
 * and compare-and-branch statements out as plain statements, the main loop then appends words and
 * data to the image, and ResolveWord fills in numbers or records fixups once the label offsets are
 * final. Operand words are noted as PendingWord until then, since a label may be defined after its
 * use. The tail is gathered in a buffer of its own and joined to the image before words are
 * resolved. The resulting SobModule writes itself as SOB0 or SOB2, while SobUserVar and
 * SobInitFile make the variable and start files.
 */
#include "tools/content/sob_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>

#include "game/script/command_table.h"
#include "tools/content/operand_signature.h"
#include "tools/content/source_error.h"

namespace testsupport {

// Each row gives the mnemonic, the opcode, the operand form and a description. The operand form is
// not just for reading: SobOperandCount derives the number of operands the assembler demands from
// it, so a changed comma changes what sources are accepted. The opcode is written into the image
// as it stands here.
const SobStatement kSobInstructions[] = {
    {"stop", 0, "", "ends this step of the script: the game draws a frame and goes on after it"},
    {"ret", 1, "", "returns to the address on the stack; a 0 there (the module's start) ends the module"},
    {"retv", 2, "a", "returns as `ret` does, with a in the accumulator"},
    {"sta", 3, "a", "[a] = the accumulator"},
    {"call", 4, "a", "pushes the address of the next instruction and goes on at a"},
    {"cmd", 5, "a, b, c", "[c] = the answer of command a called with the argument block at b"},
    {"jmp", 6, "a", "goes on at a"},
    {"jtab", 7, "a, targets...",
     "goes on at target number a (from 0); a is not checked against the list, whose end the assembler marks"},
    {"push", 8, "a", "pushes a"},
    {"pushm", 9, "a", "pushes [a]"},
    {"pop", 10, "a", "pops a word into [a]"},
    {"addsp", 11, "a", "the stack pointer goes up by a bytes"},
    {"subsp", 12, "a", "the stack pointer goes down by a bytes"},
    {"add", 13, "a, b, c", "[c] = a + b"},
    {"sub", 14, "a, b, c", "[c] = a - b"},
    {"mul", 15, "a, b, c", "[c] = a x b (signed, the low 32 bits)"},
    {"div", 16, "a, b, c", "[c] = a / b (signed, toward 0)"},
    {"rem", 17, "a, b, c", "[c] = the remainder of a / b (with the sign of a)"},
    {"mod", 18, "a, b, c", "[c] = the remainder of a / b, plus b when it is below 0"},
    {"and", 19, "a, b, c", "[c] = a AND b (bitwise)"},
    {"or", 20, "a, b, c", "[c] = a OR b"},
    {"xor", 21, "a, b, c", "[c] = a XOR b"},
    {"not", 22, "a, b", "[b] = NOT a (bitwise)"},
    {"lnot", 23, "a, b", "[b] = 1 when a is 0, else 0"},
    {"sar", 24, "a, b, c", "[c] = a shifted right by b bits, the sign kept"},
    {"shl", 25, "a, b, c", "[c] = a shifted left by b bits"},
    {"inc", 26, "a", "[a] = [a] + 1"},
    {"dec", 27, "a", "[a] = [a] - 1"},
    {"incs", 28, "a", "S(a) = S(a) + 1"},
    {"decs", 29, "a", "S(a) = S(a) - 1"},
    {"jz", 30, "a, b", "goes on at b when a is 0"},
    {"mov", 31, "a, b", "[b] = a"},
    {"copy", 32, "a, b", "[b] = [a]"},
    {"stptr", 33, "a, b", "[[b]] = a (through the address the word at b holds)"},
    {"sets", 34, "a, b", "S(b) = a"},
    {"gets", 35, "a, b", "[b] = S(a)"},
    {"copys", 36, "a, b", "S(b) = [a]"},
    {"movs", 37, "a, b", "S(b) = S(a)"},
    {"getsptr", 38, "a, b", "[b] = [S(a)]"},
    {"copyptr", 39, "a, b", "[b] = [[a]]"},
    {"lea", 40, "a, b", "[b] = the stack pointer - a (the address of a stack word)"},
    {"lt", 41, "a, b, c", "[c] = 1 when a < b (signed), else 0"},
    {"le", 42, "a, b, c", "[c] = 1 when a <= b, else 0"},
    {"gt", 43, "a, b, c", "[c] = 1 when a > b, else 0"},
    {"ge", 44, "a, b, c", "[c] = 1 when a >= b, else 0"},
    {"eq", 45, "a, b, c", "[c] = 1 when a = b, else 0"},
    {"ne", 46, "a, b, c", "[c] = 1 when a is not b, else 0"},
};
const std::size_t kSobInstructionCount = sizeof kSobInstructions / sizeof kSobInstructions[0];

// `compare` in the opcode's place: the branch (jz) is taken when the flag is 0, so each writes
// its flag with the opposite compare.
const SobStatement kSobBranches[] = {
    {"jeq", 46, "v, x, label", "goes to label when [v] = x"},
    {"jne", 45, "v, x, label", "goes to label when [v] is not x"},
    {"jlt", 44, "v, x, label", "goes to label when [v] < x (signed)"},
    {"jle", 43, "v, x, label", "goes to label when [v] <= x"},
    {"jgt", 42, "v, x, label", "goes to label when [v] > x"},
    {"jge", 41, "v, x, label", "goes to label when [v] >= x"},
};
const std::size_t kSobBranchCount = sizeof kSobBranches / sizeof kSobBranches[0];

// The opcode column has no use for directives. A name in this table gets past the check for
// unknown directives, but the work is done by a branch of AssembleSob: a row added without one
// would end there as an unknown mnemonic.
const SobStatement kSobDirectives[] = {
    {".data", 0, "",
     "the instructions end here, the data starts (without it, the whole module counts as instructions)"},
    {".word", 0, "values...", "words of data: numbers, labels (their address) or var:N, cmd:N, sym:N, lib:N"},
    {".text", 0, "\"text\"",
     "a text and its zero, stored as Shift-JIS (escapes `\\\"` `\\\\` `\\n` `\\0` `\\xHH`); one text a line"},
    {".scene", 0, "\"NAME\"", "a .text that names one of the game's scenes (NAME.tgs.txt, listed in TGS_INIT.txt)"},
    {".script", 0, "\"NAME\"", "a .text that names one of the game's scripts (NAME.sob.txt)"},
    {".space", 0, "n", "n bytes of zero (0 to 16 MiB)"},
    {".tail", 0, "", "the lines up to .endtail go to the module's very end, after the blocks of the named commands"},
    {".endtail", 0, "", "ends a .tail"},
    {".msgtext", 0, "kind, index, \"text\"",
     "a message block: the read-flag kind byte, a 16-bit read-flag number, the message; `%{k:operand}` in it "
     "shows the text at the operand's address (k 0) or at the address the word there holds (k not 0)"},
    {".choices", 0, "kind, base, \"choices\"...",
     "a choice block: the choice-flag kind byte, a 16-bit first choice flag, then the choices (`%{k:operand}` as in .msgtext)"},
};
const std::size_t kSobDirectiveCount = sizeof kSobDirectives / sizeof kSobDirectives[0];

// Counts the commas of the operand form: "a, b, c" has two and gives 3, an empty form gives 0, and
// a form that ends in "..." gives -1 for an open list.
int SobOperandCount(const SobStatement& statement) {
    const std::string operands = statement.operands;
    if (operands.empty()) return 0;
    if (operands.size() >= 3 && operands.compare(operands.size() - 3, 3, "...") == 0) return -1;
    return static_cast<int>(std::count(operands.begin(), operands.end(), ',')) + 1;
}

namespace {

// A word whose value is known only after every label is placed.
struct PendingWord {
    // An offset into the buffer being written; for a word in the tail it counts from the tail's
    // start until AssembleSob joins the two.
    std::uint32_t at;
    std::string text;
    int line;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw SourceError(line, what);
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Cuts a ';' comment that is not inside a quoted text.
std::string StripComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Inside quotes a backslash takes the next character with it, so an escaped quote does not
        // end the text and a ';' after it stays part of the text.
        if (line[i] == '\\' && quoted) {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ';' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Commas and blanks separate alike and empty pieces vanish, so "1, ,2" gives two operands and no
// operand is ever empty. An offset must therefore stand without blanks: "table+4" is one operand
// and "table + 4" is three.
std::vector<std::string> SplitOperands(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char ch : text) {
        if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
            if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
        } else {
            current += ch;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

bool ParseInteger(const std::string& text, std::uint32_t& value) {
    return ReadWord(text, value);
}

// The most bytes one `.space` reserves: far more than a script needs, and bounded so that a slip
// of the finger cannot ask for gigabytes.
constexpr std::int64_t kMaxSpace = 16 * 1024 * 1024;

// Keeps whatever follows on a multiple of four: 5 bytes grow to 8, and 8 stay 8.
void PadToWord(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

// One quoted text, escapes decoded; anything after its closing quote is refused (two texts on
// one line would otherwise be stored as one with the quotes between them).
std::string ParseText(const std::string& text, int line) {
    if (text.empty() || text.front() != '"') {
        Fail(line, "a text must be in double quotes");
    }
    std::string out;
    std::size_t i = 1;
    // The loop ends with i on the closing quote, and the check after it relies on that to look at
    // what follows.
    for (;; ++i) {
        if (i >= text.size()) {
            Fail(line, "a text without its closing quote");
        }
        char ch = text[i];
        if (ch == '"') {
            break;
        }
        if (ch == '\\' && i + 1 < text.size()) {
            const char escaped = text[++i];
            // Two hexadecimal digits are required: "\x41" gives "A". Without them the escape falls
            // to the other case, where a letter with no meaning of its own stands for itself, so
            // "\xZ" gives "xZ".
            if (escaped == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                ch = static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                ch = escaped == 'n' ? '\n' : escaped == '0' ? '\0' : escaped;
            }
        }
        out += ch;
    }
    if (!Trim(text.substr(i + 1)).empty()) {
        Fail(line, "one text a line: " + Trim(text.substr(i + 1)) + " follows the text's closing quote");
    }
    return out;
}

// A word inside an encoded block: its offset from the block's start and its operand.
struct BlockWord {
    std::size_t at;
    std::string operand;
};

// Appends a message or choice text with its inline variables ("%{k:operand}") laid out as "%",
// the kind byte and a word to fill; the text's zero is not appended. Answers whether it held one.
bool EncodeMessageText(const std::string& text, std::vector<std::uint8_t>& out, std::vector<BlockWord>& words,
                       int line) {
    bool variables = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without "{" behind it is an ordinary character and is copied.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '{') {
            const std::size_t close = text.find('}', i);
            const std::size_t colon = text.find(':', i);
            if (close == std::string::npos || colon == std::string::npos || colon > close) {
                Fail(line, "an inline variable is %{kind:operand}");
            }
            std::uint32_t kind = 0;
            if (!ParseInteger(text.substr(i + 2, colon - i - 2), kind) || kind > 255) {
                Fail(line, "bad inline variable kind");
            }
            out.push_back('%');
            out.push_back(static_cast<std::uint8_t>(kind));
            // Noted after the "%" and the kind byte were appended, so the offset is that of the
            // word itself. "Hi %{0:name}" puts "%" at 3, the kind at 4 and the word at 5.
            words.push_back({out.size(), Trim(text.substr(colon + 1, close - colon - 1))});
            AppendWord(out, 0);
            variables = true;
            // Moves to the closing brace, and the loop's own step then goes past it.
            i = close;
        } else {
            out.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return variables;
}

std::vector<std::uint8_t> EncodeTextBlock(std::uint32_t kind, std::uint32_t index, const std::string& markup,
                                          std::vector<BlockWord>& words, int line) {
    // The text is encoded straight into the block behind three header bytes, so the offsets in
    // `words` already count from the block's start. The variable of "Hi %{0:name}" has its word at
    // 3 + 5 = 8.
    std::vector<std::uint8_t> block;
    block.push_back(static_cast<std::uint8_t>(kind));
    AppendHalf(block, index);
    EncodeMessageText(markup, block, words, line);
    block.push_back(0);
    return block;
}

std::vector<std::uint8_t> EncodeChoiceBlock(std::uint32_t kind, std::uint32_t base,
                                            const std::vector<std::string>& choices, std::vector<BlockWord>& words,
                                            int line) {
    // The number of choices is stored in a single byte.
    if (choices.size() > 255) {
        Fail(line, "more than 255 choices");
    }
    std::vector<std::uint8_t> block;
    block.push_back(static_cast<std::uint8_t>(kind));
    AppendHalf(block, base);
    block.push_back(static_cast<std::uint8_t>(choices.size()));
    // Holds the place of byte 4, which says whether any choice has an inline variable and is
    // filled in after the loop.
    block.push_back(0);
    bool anyVariables = false;
    for (const std::string& choice : choices) {
        std::vector<std::uint8_t> text;
        std::vector<BlockWord> textWords;
        const bool variables = EncodeMessageText(choice, text, textWords, line);
        // The size byte counts the whole entry: itself, the variable flag, the text and its zero.
        // "Yes" is stored as 6, 0, the three letters and 0.
        const std::size_t entrySize = text.size() + 3;
        if (entrySize > 255) {
            Fail(line, "a choice entry over 255 bytes");
        }
        for (BlockWord& word : textWords) {
            // The offsets count from the text's start, and must be moved before the entry is
            // appended, while block.size() is still the entry's start; the 2 skips the size and
            // flag bytes. In the first choice the text begins at 5 + 2 = 7.
            word.at += block.size() + 2;
            words.push_back(word);
        }
        block.push_back(static_cast<std::uint8_t>(entrySize));
        block.push_back(variables ? 1 : 0);
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
        anyVariables = anyVariables || variables;
    }
    block[4] = anyVariables ? 1 : 0;
    return block;
}

// Fills the words of a block made outside a module: numbers only.
std::vector<std::uint8_t> FillNumericWords(std::vector<std::uint8_t> block, const std::vector<BlockWord>& words) {
    for (const BlockWord& word : words) {
        std::uint32_t value = 0;
        if (!ParseInteger(word.operand, value)) {
            // There is no source line to name here, so the error is not a SourceError, and labels
            // cannot be used because no module gives them an offset.
            throw std::invalid_argument("an inline variable outside a module needs an address: " + word.operand);
        }
        PutWord(block, word.at, value);
    }
    return block;
}

// The operands of a block directive: the plain ones before the first quoted text, then the
// quoted texts (escapes decoded), separated by commas or blanks.
void SplitBlockOperands(const std::string& rest, std::vector<std::string>& plain, std::vector<std::string>& texts,
                        int line) {
    // Without a quote the whole rest is plain operands and the loop below does not run, which
    // leaves `texts` empty for the caller to judge.
    const std::size_t quote = rest.find('"');
    plain = SplitOperands(rest.substr(0, quote));
    std::size_t i = quote;
    while (i != std::string::npos && i < rest.size()) {
        if (rest[i] == ',' || std::isspace(static_cast<unsigned char>(rest[i]))) {
            ++i;
            continue;
        }
        if (rest[i] != '"') {
            Fail(line, "texts of a block must be quoted");
        }
        std::size_t end = i + 1;
        // Steps over an escaped character as a pair, so the scan stops at the same closing quote
        // ParseText will find; a backslash at the very end runs past the size and is caught by the
        // check below.
        while (end < rest.size() && rest[end] != '"') {
            end += rest[end] == '\\' ? 2 : 1;
        }
        if (end >= rest.size()) {
            Fail(line, "a text without its closing quote");
        }
        texts.push_back(ParseText(rest.substr(i, end - i + 1), line));
        i = end + 1;
    }
}

// Takes a leading "name:" off the line (but not "var:3", which has something right after the
// colon); false when the line starts with none.
bool TakeLabel(std::string& line, std::string& label) {
    // Expects a trimmed line with its comment removed. The first colon decides: "again: push
    // var:3" gives the label "again" and leaves "push var:3", which holds no further label because
    // "3" follows its colon directly.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || (colon + 1 < line.size() && !std::isspace(static_cast<unsigned char>(line[colon + 1])))) {
        return false;
    }
    label = Trim(line.substr(0, colon));
    // Refuses blanks and quotes in the name, so a colon inside a text is not taken for a label:
    // `.text "Note: stop"` would give the name `.text "Note`.
    if (label.empty() || label.find_first_of(" \t\"") != std::string::npos) {
        return false;
    }
    line = Trim(line.substr(colon + 1));
    return true;
}

// A line of the source as the assembler reads it, with the line of the file it comes from.
struct ExpandedLine {
    std::string text;
    int line;
};

// "[x]": the word at x, read when the statement runs; `inner` gets x.
bool IsValueOf(const std::string& operand, std::string& inner) {
    if (operand.size() < 3 || operand.front() != '[' || operand.back() != ']') {
        return false;
    }
    inner = Trim(operand.substr(1, operand.size() - 2));
    return true;
}

// Splits at commas outside quoted texts; "->" outside them starts the result.
std::vector<std::string> SplitArguments(const std::string& text, std::string& result, int line) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        // Escapes are copied undecoded, because the argument is written into a .text line and
        // ParseText decodes it there.
        if (quoted && ch == '\\' && i + 1 < text.size()) {
            current += ch;
            current += text[++i];
            continue;
        }
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == '-' && i + 1 < text.size() && text[i + 1] == '>') {
            break;
        } else if (!quoted && ch == ',') {
            parts.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += ch;
    }
    if (quoted) {
        Fail(line, "a text without its closing quote");
    }
    // A comma at the end leaves an empty last part, which is pushed so that the loop below refuses
    // it. A rest with nothing in it gives no arguments at all.
    if (!Trim(current).empty() || !parts.empty()) {
        parts.push_back(Trim(current));
    }
    for (const std::string& part : parts) {
        if (part.empty()) {
            Fail(line, "an empty argument");
        }
    }
    // When the loop stopped at "->", i stands on its first character and the result begins two
    // further on; otherwise the result is empty and the caller chooses a place for it.
    result = i < text.size() ? Trim(text.substr(i + 2)) : std::string();
    if (i < text.size() && (result.empty() || result.find_first_of(" \t,\"") != std::string::npos)) {
        Fail(line, "one word where the result goes is expected after '->'");
    }
    return parts;
}

// The opcode a statement's head names: "cmd:N" or a command's name; -1 for neither.
int CommandOfHead(const std::string& head, int line) {
    if (head.compare(0, 4, "cmd:") == 0) {
        std::uint32_t opcode = 0;
        if (!ParseInteger(head.substr(4), opcode) || opcode >= kCommandCount) {
            Fail(line, "unknown command " + head.substr(4));
        }
        return static_cast<int>(opcode);
    }
    // An upper-case first letter is what marks a command, since the mnemonics in the tables are in
    // lower case. A misspelt command is thus reported as one instead of as an unknown mnemonic.
    if (!std::isupper(static_cast<unsigned char>(head[0]))) {
        return -1;
    }
    const int opcode = FindCommandByName(head.c_str());
    if (opcode < 0) {
        Fail(line, "unknown command " + head);
    }
    return opcode;
}

// A named command (or "cmd:N" with arguments): its arguments checked against the command
// table, written into a block of the tail; "[x]" arguments copied there before the call.
// The names the written-out statements give their own words go to `made`.
void ExpandCommand(int opcode, const std::string& head, const std::string& rest, const std::string& labels, int line,
                   int serial, std::vector<ExpandedLine>& lines, std::vector<ExpandedLine>& tail,
                   std::set<std::string>& made) {
    // With serial 1 and the arguments `5, [var:2]`, command N becomes `copy var:2, __args1+4` and
    // `cmd cmd:N, __args1, __result`, while the tail gets `__args1: .word 5, 0`. The copy runs
    // before the call and replaces the 0.
    const CommandTableEntry& entry = kCommandTable[opcode];
    // Messages leave out the first three characters of the table's name.
    const std::string title = std::string(entry.name + 3) + " (" + std::to_string(opcode) + ")";
    if (!entry.operands) {
        Fail(line, "the arguments of " + title + " are not described; call it as `cmd " + head + ", block, result`");
    }
    const OperandSignature signature = ParseOperandSignature(entry.operands);
    std::string result;
    const std::vector<std::string> arguments = SplitArguments(rest, result, line);
    const std::size_t count = signature.operands.size();
    // More arguments than described need an open list. With fewer, the first one left out must
    // have a default; the others are not looked at, so defaults have to stand together at the end
    // of a signature.
    if ((arguments.size() > count && !signature.open) ||
        (arguments.size() < count && !signature.operands[arguments.size()].hasDefault)) {
        Fail(line, title + " takes " + std::to_string(count) + " arguments (" + entry.operands + "), not " +
                       std::to_string(arguments.size()));
    }
    const std::string block = "__args" + std::to_string(serial);
    made.insert(block);
    std::string words;
    // The statement's own labels go before the first line written out, be it a copy or the call. A
    // jump to such a label then runs the copies too, instead of calling with the arguments of an
    // earlier pass.
    std::string prefix = labels;
    // The words after an open list's last described one are of any kind.
    const OperandSpec further{OperandKind::kAny, "further", false, ""};
    for (std::size_t k = 0; k < std::max(count, arguments.size()); ++k) {
        const OperandSpec& expected = k < count ? signature.operands[k] : further;
        std::string word;
        std::string inner;
        std::uint32_t number = 0;
        std::string written;
        if (k >= arguments.size()) {
            word = expected.fallback;
        } else if (arguments[k].front() == '"') {
            // The text gets a label made from the block and the argument's place, such as
            // __args1_0, and that label becomes the argument's word, so the command receives the
            // text's address.
            word = block + "_" + std::to_string(k);
            made.insert(word);
            // A text the command takes as a scene's or a script's name must name one of the game's.
            const bool text = expected.kind == OperandKind::kText;
            const char* const directive = text && expected.name == "scene"    ? ": .scene "
                                          : text && expected.name == "module" ? ": .script "
                                                                              : ": .text ";
            tail.push_back({word + directive + arguments[k], line});
            if (expected.kind == OperandKind::kNumber || expected.kind == OperandKind::kAddress) written = "a text";
        } else if (IsValueOf(arguments[k], inner)) {
            // Only a place holder: the copy fills this word each time the statement runs. Argument
            // k lies 4 * k bytes into the block.
            word = "0";
            lines.push_back({prefix + "copy " + inner + ", " + block + "+" + std::to_string(4 * k), line});
            // Used up by the first copy; put on a later line again, the labels would count as
            // defined twice.
            prefix.clear();
        } else if (ParseInteger(arguments[k], number)) {
            word = arguments[k];
            // A 0 is let through for a text or an address, while any other plain number is refused
            // there.
            if (number != 0 && (expected.kind == OperandKind::kText || expected.kind == OperandKind::kAddress)) written = "a number";
        } else {
            word = arguments[k];
            // A name such as a label or var:N stands for an address, so where a number is wanted
            // the brackets are asked for.
            if (expected.kind == OperandKind::kNumber) written = "an address (write [" + arguments[k] + "] for its value)";
        }
        if (!written.empty()) {
            Fail(line, title + " argument " + std::to_string(k + 1) + " (" + DescribeOperand(expected) + ") is " + written);
        }
        words += (k ? ", " : "") + word;
    }
    if (result.empty()) {
        // Calls that name no result share this one word. Expand defines it once, however many
        // calls put its name into `made`.
        result = "__result";
        made.insert(result);
    }
    lines.push_back({prefix + "cmd cmd:" + std::to_string(opcode) + ", " + block + ", " + result, line});
    // A command without arguments still gets one zero word, so that its block label has a word of
    // its own.
    tail.push_back({block + ": .word " + (words.empty() ? "0" : words), line});
}

const SobStatement* Find(const SobStatement* table, std::size_t count, const std::string& name) {
    for (std::size_t i = 0; i < count; ++i) {
        if (name == table[i].name) {
            return &table[i];
        }
    }
    return nullptr;
}

// Searches by opcode, not by place in the table, so rows may be moved. A miss means the tables
// disagree, not that the source is wrong, hence the logic_error.
const SobStatement& Instruction(std::uint32_t opcode) {
    for (std::size_t i = 0; i < kSobInstructionCount; ++i) {
        if (kSobInstructions[i].opcode == opcode) {
            return kSobInstructions[i];
        }
    }
    throw std::logic_error("no instruction " + std::to_string(opcode));
}

// jeq a, v, target: copies the word at a into the compare's first operand (and [x] into its
// second), the compare writes its flag into the branch's operand, and the branch is taken on 0.
void ExpandBranch(const SobStatement& branch, const std::string& rest, const std::string& labels, int line, int serial,
                  std::vector<ExpandedLine>& lines, std::set<std::string>& made) {
    const std::vector<std::string> operands = SplitOperands(rest);
    if (operands.size() != 3) {
        Fail(line, std::string(branch.name) + " takes a variable, a value and a label");
    }
    // `jlt var:2, 10, again` with serial 3 gives `copy var:2, __cmp3+4`, `__cmp3: ge 0, 10,
    // __br3+4` and `__br3: jz 0, again`. When var:2 holds 7, `ge` leaves 0 in the jump's operand,
    // and `jz` goes to `again`.
    const std::string compare = "__cmp" + std::to_string(serial);
    const std::string jump = "__br" + std::to_string(serial);
    made.insert(compare);
    made.insert(jump);
    std::string value = operands[1];
    std::string inner;
    lines.push_back({labels + "copy " + operands[0] + ", " + compare + "+4", line});
    if (IsValueOf(value, inner)) {
        // A second operand in brackets is read when the branch runs, so it too is copied into the
        // compare; its 0 in the statement is replaced.
        lines.push_back({"copy " + inner + ", " + compare + "+8", line});
        value = "0";
    }
    lines.push_back({compare + ": " + Instruction(branch.opcode).name + " 0, " + value + ", " + jump + "+4", line});
    lines.push_back({jump + ": jz 0, " + operands[2], line});
}

// The source's lines with the named commands and compare-and-branch statements written out as
// plain statements; the blocks and texts they need follow in a tail.
std::vector<ExpandedLine> Expand(const std::string& source) {
    std::vector<ExpandedLine> lines;
    std::vector<ExpandedLine> tail;
    std::set<std::string> made;
    std::map<std::string, int> authored;  // the source's own labels and their lines
    // Counted up for commands and branches together, so the numbered names of two statements
    // differ.
    int serial = 0;
    int number = 0;
    int firstUse = 0;  // the line of the first statement written out: where its tail comes from
    for (std::size_t position = 0; position < source.size();) {
        std::size_t end = source.find('\n', position);
        if (end == std::string::npos) {
            end = source.size();
        }
        const std::string raw = source.substr(position, end - position);
        position = end + 1;
        // Counts blank and comment lines too, since errors name lines of the source as written.
        ++number;
        std::string rest = Trim(StripComment(raw));
        std::string labels;
        std::string label;
        while (TakeLabel(rest, label)) {
            labels += label + ": ";
            // Keeps the first line of a repeated label; the repetition itself is refused later, in
            // AssembleSob.
            authored.emplace(label, number);
        }
        const std::size_t space = rest.find_first_of(" \t");
        const std::string head = rest.substr(0, space);
        const std::string operands = space == std::string::npos ? std::string() : Trim(rest.substr(space));
        const SobStatement* branch = Find(kSobBranches, kSobBranchCount, head);
        const int command = head.empty() ? -1 : CommandOfHead(head, number);
        if (branch) {
            ExpandBranch(*branch, operands, labels, number, ++serial, lines, made);
        } else if (command >= 0) {
            ExpandCommand(command, head, operands, labels, number, ++serial, lines, tail, made);
        } else {
            // Plain lines go on as they were read, with labels and comment, because AssembleSob
            // takes these off itself.
            lines.push_back({raw, number});
            continue;
        }
        if (firstUse == 0) {
            firstUse = number;
        }
    }
    // A label of the source's own that a written-out statement also gives its words would be
    // "defined twice" at a line the source does not have: named here at the source's line.
    for (const auto& [name, line] : authored) {
        // Compared after the whole source is read, since a label may stand below the statement
        // whose names it meets. A name like __args9 is refused only when a statement with that
        // number was written out.
        if (made.count(name)) {
            Fail(line, "the label " + name + " is a name the tool gives its own words (of the commands and "
                       "branches it writes out): choose another");
        }
    }
    if (made.count("__result")) {
        // Placed at the first written-out statement, as the word belongs to no single line of the
        // source.
        tail.push_back({"__result: .word 0", firstUse});
    }
    // Ahead of the source's own tail, which stays the image's very end.
    if (!tail.empty()) {
        std::size_t at = 0;
        // With no .tail in the source this runs to the end and the generated tail is appended.
        // Otherwise it goes ahead of the first one, and the two follow each other without being
        // nested.
        while (at < lines.size() && Trim(StripComment(lines[at].text)) != ".tail") {
            ++at;
        }
        tail.insert(tail.begin(), {".tail", firstUse});
        tail.push_back({".endtail", firstUse});
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), tail.begin(), tail.end());
    }
    return lines;
}

void ResolveWord(SobModule& module, const PendingWord& word, const AuthorChecks* checks) {
    std::uint32_t value = 0;
    if (ParseInteger(word.text, value)) {
        // A plain number is final and needs no fixup. The other forms leave the word in the image
        // at 0 and put the value into one of the module's fixup lists.
        PutWord(module.image, word.at, value);
        return;
    }
    std::int64_t read = 0;
    if (ReadNumber(word.text, read) != NumberRead::kNotNumber) {
        WordOfLine(word.line, word.text);  // a number, but not one of 32 bits: says so
    }
    const std::size_t colon = word.text.find(':');
    if (colon != std::string::npos) {
        const std::string kind = word.text.substr(0, colon);
        const std::string number = word.text.substr(colon + 1);
        // "cmd:" takes a number or a name. For the other kinds the second test below is what
        // parses the number into `value`.
        if (kind == "cmd" && !ParseInteger(number, value)) {
            const int opcode = FindCommandByName(number.c_str());
            if (opcode < 0) {
                Fail(word.line, "unknown command " + number);
            }
            value = static_cast<std::uint32_t>(opcode);
        } else if (!ParseInteger(number, value)) {
            Fail(word.line, "bad number in " + word.text);
        }
        if (kind == "cmd" && value >= kCommandCount) {
            Fail(word.line, "unknown command " + number);
        }
        SobFixupKind list;
        if (kind == "var") {
            CheckVariable(word.line, value, checks);
            list = kSobFixVariable;
        } else if (kind == "cmd") {
            list = kSobFixCommand;
        } else if (kind == "sym") {
            list = kSobFixSymbol;
        } else if (kind == "lib") {
            list = kSobFixLibrary;
        } else {
            Fail(word.line, "unknown fixup kind " + kind);
        }
        // The entry holds the word's offset and the number itself, as the address is not known to
        // the assembler.
        module.fixups[list].push_back({word.at, value});
        return;
    }
    // The name ends at the first "+" or "-", so a label that is to be referred to must contain
    // neither.
    std::size_t sign = word.text.find_first_of("+-");
    const std::string name = word.text.substr(0, sign);
    std::uint32_t offset = 0;
    if (sign != std::string::npos) {
        if (!ParseInteger(word.text.substr(sign + 1), offset)) {
            Fail(word.line, "bad offset in " + word.text);
        }
        if (word.text[sign] == '-') {
            // Negative offsets rely on unsigned wrap-around: a label at 16 with "-4" gives 16 +
            // 0xFFFFFFFC, which is 12.
            offset = 0u - offset;
        }
    }
    const auto found = module.labels.find(name);
    if (found == module.labels.end()) {
        Fail(word.line, "unknown label " + name);
    }
    module.fixups[kSobFixInternal].push_back({word.at, found->second + offset});
}

}  // namespace

// Gives the offset in the finished image, tail included, and throws for an unknown name so that a
// misspelt one in a test does not pass as offset 0.
std::uint32_t SobModule::Label(const std::string& name) const {
    const auto found = labels.find(name);
    if (found == labels.end()) {
        throw std::invalid_argument("unknown label " + name);
    }
    return found->second;
}

std::vector<std::uint8_t> SobModule::Body() const {
    std::vector<std::uint8_t> section;
    // The lists are written in the order of the fixups array, an empty one as a bare count of 0.
    // The reader can tell the kinds apart only by this order.
    for (const auto& list : fixups) {
        AppendWord(section, static_cast<std::uint32_t>(list.size()));
        for (const SobFixup& fixup : list) {
            AppendWord(section, fixup.at);
            AppendWord(section, fixup.value);
        }
    }
    AppendWord(section, terminator);
    std::vector<std::uint8_t> body;
    // The size covers the counts, the entries and the terminator, but not itself. A field that is
    // not negative replaces the computed size and leaves the data alone, which makes damaged
    // modules for tests.
    AppendWord(body, fixupSectionSizeField >= 0 ? static_cast<std::uint32_t>(fixupSectionSizeField)
                                                : static_cast<std::uint32_t>(section.size()));
    body.insert(body.end(), section.begin(), section.end());
    AppendWord(body, instructionSize);
    AppendWord(body, imageSizeField >= 0 ? static_cast<std::uint32_t>(imageSizeField)
                                         : static_cast<std::uint32_t>(image.size()));
    body.insert(body.end(), image.begin(), image.end());
    return body;
}

std::vector<std::uint8_t> SobModule::Sob0() const {
    std::vector<std::uint8_t> file = {'S', 'O', 'B', '0'};
    const std::vector<std::uint8_t> body = Body();
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<std::uint8_t> SobModule::Sob2() const {
    std::vector<std::uint8_t> file = Sob0();
    // The two formats have the same body here and differ in the last character of the magic.
    file[3] = '2';
    return file;
}

SobModule AssembleSob(const std::string& source, const AuthorChecks* checks) {
    SobModule module;
    int tailOpened = 0;
    std::vector<PendingWord> pending;
    bool dataStarted = false;
    // While a tail is open the image being written is the tail, and `tail` holds the image.
    std::vector<std::uint8_t> tail;
    bool inTail = false;
    std::vector<std::string> tailLabels;
    // Indices into `pending`, and in tailLines into module.lines: what was recorded inside a tail
    // has offsets from the tail's start and must be moved at the end.
    std::vector<std::size_t> tailWords;
    std::vector<std::size_t> tailLines;
    int lineNumber = 0;
    // Appends a zero word and notes what belongs there. Statements that write operands go through
    // here, so the word keeps its place even when its label comes later.
    auto emit = [&](const std::string& text, int line) {
        if (inTail) {
            tailWords.push_back(pending.size());
        }
        pending.push_back({static_cast<std::uint32_t>(module.image.size()), text, line});
        AppendWord(module.image, 0);
    };
    for (const ExpandedLine& sourceLine : Expand(source)) {
        lineNumber = sourceLine.line;
        std::string line = Trim(StripComment(sourceLine.text));
        // Labels first.
        std::string label;
        while (TakeLabel(line, label)) {
            if (std::isdigit(static_cast<unsigned char>(label[0])) || label[0] == '-') {
                Fail(lineNumber, "a label cannot start with a digit or '-': " + label + " would read as a number");
            }
            // The offset is that of the next byte written, so several labels before one statement
            // share it.
            if (!module.labels.emplace(label, static_cast<std::uint32_t>(module.image.size())).second) {
                Fail(lineNumber, "label defined twice: " + label);
            }
            if (inTail) {
                tailLabels.push_back(label);
            }
        }
        if (line.empty()) {
            continue;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string head = line.substr(0, space);
        // Statements, not directives, enter the line table, which ties an offset in the image to
        // the source line it came from.
        if (head[0] != '.') {
            if (inTail) tailLines.push_back(module.lines.size());
            module.lines.push_back({static_cast<std::uint32_t>(module.image.size()), lineNumber});
        }
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        if (head[0] == '.' && !Find(kSobDirectives, kSobDirectiveCount, head)) {
            Fail(lineNumber, "unknown directive " + head);
        }
        if (head == ".tail" || head == ".endtail") {
            // True for a .tail inside a tail and for an .endtail outside one, as the two sides
            // then agree.
            if (inTail == (head == ".tail")) {
                Fail(lineNumber, head + " out of place");
            }
            // The swap lets the code below write to module.image in either state. A second .tail
            // gets the first one's bytes back and goes on behind them, which is how the generated
            // tail and the source's own become one.
            std::swap(module.image, tail);
            inTail = !inTail;
            tailOpened = lineNumber;
        } else if (head == ".data") {
            if (inTail) {
                Fail(lineNumber, ".data inside a tail");
            }
            // The first .data sets the end of the instructions; later ones change nothing.
            if (!dataStarted) {
                module.instructionSize = static_cast<std::uint32_t>(module.image.size());
                dataStarted = true;
            }
        } else if (head == ".word") {
            for (const std::string& operand : SplitOperands(rest)) {
                emit(operand, lineNumber);
            }
        } else if (head == ".text" || head == ".scene" || head == ".script") {
            const std::string text = ShiftJisOfLine(lineNumber, ParseText(rest, lineNumber));
            if (head == ".scene") {
                CheckScene(lineNumber, text, rest, checks);
            } else if (head == ".script") {
                CheckScript(lineNumber, text, rest, checks);
            }
            // The converted bytes are stored, so the length and the padding follow Shift-JIS: "AB"
            // and its zero take 3 bytes and are padded to 4.
            module.image.insert(module.image.end(), text.begin(), text.end());
            module.image.push_back(0);
            PadToWord(module.image);
        } else if (head == ".msgtext" || head == ".choices") {
            std::vector<std::string> plain;
            std::vector<std::string> texts;
            SplitBlockOperands(rest, plain, texts, lineNumber);
            // Converted before encoding, so the limit of 255 bytes for a choice entry counts the
            // bytes as stored.
            for (std::string& text : texts) {
                text = ShiftJisOfLine(lineNumber, text);
            }
            std::uint32_t kind = 0;
            std::uint32_t index = 0;
            if (plain.size() != 2 || !ParseInteger(plain[0], kind) || !ParseInteger(plain[1], index) || kind > 255 ||
                index > 0xFFFF) {
                Fail(lineNumber, head + " needs a flag kind byte and a 16-bit flag number");
            }
            if (head == ".msgtext" && texts.size() != 1) {
                Fail(lineNumber, ".msgtext takes one text");
            }
            std::vector<BlockWord> words;
            const std::vector<std::uint8_t> block = head == ".msgtext"
                                                        ? EncodeTextBlock(kind, index, texts[0], words, lineNumber)
                                                        : EncodeChoiceBlock(kind, index, texts, words, lineNumber);
            // The words' offsets count from the block, so its start is taken before the insert.
            // Such a word may lie at any byte, not just on a multiple of four.
            const std::size_t start = module.image.size();
            module.image.insert(module.image.end(), block.begin(), block.end());
            PadToWord(module.image);
            for (const BlockWord& word : words) {
                // These words do not pass through `emit`, so those of a tail have to be recorded
                // here as well, or they would keep their offsets from the tail's start.
                if (inTail) {
                    tailWords.push_back(pending.size());
                }
                pending.push_back({static_cast<std::uint32_t>(start + word.at), word.operand, lineNumber});
            }
        } else if (head == ".space") {
            const std::int64_t count = NumberOfLine(lineNumber, rest, 0, kMaxSpace, "a size of zero bytes or more");
            module.image.resize(module.image.size() + static_cast<std::size_t>(count), 0);
            PadToWord(module.image);
        } else if (head == "op") {
            // Writes an instruction as bare words, opcode first, without looking into the
            // instruction table: neither the opcode nor the number of operands is checked.
            const std::vector<std::string> operands = SplitOperands(rest);
            if (operands.empty()) {
                Fail(lineNumber, "op needs an opcode");
            }
            for (const std::string& operand : operands) {
                emit(operand, lineNumber);
            }
        } else {
            const SobStatement* found = Find(kSobInstructions, kSobInstructionCount, head);
            if (!found) {
                Fail(lineNumber, "unknown mnemonic " + head);
            }
            const int count = SobOperandCount(*found);
            std::vector<std::string> operands = SplitOperands(rest);
            // `cmd Name, block, result`: the command by its name in the command table.
            if (head == "cmd" && !operands.empty() && std::isupper(static_cast<unsigned char>(operands[0][0])) &&
                FindCommandByName(operands[0].c_str()) >= 0) {
                operands[0] = "cmd:" + operands[0];
            }
            // Applies when checks are given; without them the first operand may be any word, such
            // as a bare number.
            if (head == "cmd" && checks && !operands.empty() && operands[0].compare(0, 4, "cmd:") != 0) {
                Fail(lineNumber, "cmd calls a command, cmd:N or a command's name, not " + operands[0] +
                                     ": the game would call whatever lies at that address");
            }
            // A fixed form needs its exact count, and an open one at least its first operand.
            if (count >= 0 ? operands.size() != static_cast<std::size_t>(count) : operands.empty()) {
                Fail(lineNumber, std::string("wrong operand count for ") + found->name);
            }
            AppendWord(module.image, found->opcode);
            for (const std::string& operand : operands) {
                emit(operand, lineNumber);
            }
            if (count < 0) {
                // Ends the target list of `jtab`, the one instruction with an open form.
                AppendWord(module.image, 0xFFFFFFFFu);
            }
        }
    }
    if (inTail) {
        Fail(tailOpened, ".tail without .endtail");
    }
    // Measured before the tail is joined on, so the tail's bytes are outside the instruction size
    // with or without a .data.
    if (!dataStarted) {
        module.instructionSize = static_cast<std::uint32_t>(module.image.size());
    }
    // The statements above leave the image at a multiple of four, so joining keeps the tail's
    // words aligned.
    const std::uint32_t tailStart = static_cast<std::uint32_t>(module.image.size());
    module.image.insert(module.image.end(), tail.begin(), tail.end());
    // With an image of 40 bytes, a tail label at 8 moves to 48. Labels, pending words and line
    // entries all have to be moved before the words are resolved, because a fixup takes both its
    // place and its value from them.
    for (const std::string& label : tailLabels) {
        module.labels[label] += tailStart;
    }
    for (std::size_t index : tailWords) {
        pending[index].at += tailStart;
    }
    for (std::size_t index : tailLines) {
        module.lines[index].offset += tailStart;
    }
    for (const PendingWord& word : pending) {
        ResolveWord(module, word, checks);
    }
    return module;
}

std::vector<std::uint8_t> SobTextBlock(std::uint8_t kind, std::uint16_t index, const std::string& markup) {
    std::vector<BlockWord> words;
    std::vector<std::uint8_t> block = EncodeTextBlock(kind, index, markup, words, 0);
    return FillNumericWords(std::move(block), words);
}

std::vector<std::uint8_t> SobChoiceBlock(std::uint8_t kind, std::uint16_t base, const std::vector<std::string>& choices) {
    std::vector<BlockWord> words;
    std::vector<std::uint8_t> block = EncodeChoiceBlock(kind, base, choices, words, 0);
    return FillNumericWords(std::move(block), words);
}

std::uint32_t SobUserVar::Add(std::uint8_t kind, std::uint8_t attribute, std::uint32_t size,
                              const std::vector<std::uint8_t>& initial) {
    const std::uint32_t offset = static_cast<std::uint32_t>(area.size());
    // The space is rounded up to whole words while the definition keeps the size asked for: size 5
    // takes 8 bytes, and the next variable starts 8 further on.
    area.resize(offset + ((size + 3) & ~3u), 0);
    // Initial bytes past the size are dropped, and bytes not given stay 0.
    for (std::size_t i = 0; i < initial.size() && i < size; ++i) {
        area[offset + i] = initial[i];
    }
    definitions.push_back({kind, attribute, offset, size});
    // The place in the definitions is the number the sources use after "var:", so the order of the
    // Add calls matters.
    return static_cast<std::uint32_t>(definitions.size() - 1);
}

// A number is kind 0 with four bytes, stored as the bit pattern of the signed value.
std::uint32_t SobUserVar::AddNumber(std::uint8_t attribute, std::int32_t initial) {
    std::vector<std::uint8_t> bytes;
    AppendWord(bytes, static_cast<std::uint32_t>(initial));
    return Add(0, attribute, 4, bytes);
}

std::uint32_t SobUserVar::AddText(std::uint8_t kind, std::uint8_t attribute, std::uint32_t size,
                                  const std::string& initial) {
    // No terminating zero is added: a text shorter than its size is followed by the zeros of the
    // area, one of the same length by nothing.
    return Add(kind, attribute, size, std::vector<std::uint8_t>(initial.begin(), initial.end()));
}

std::vector<std::uint8_t> SobUserVar::Bytes() const {
    std::vector<std::uint8_t> file = {'S', 'O', 'B', '1'};
    // As in SobModule::Body, a field that is not negative replaces the true size or count without
    // changing the data behind it.
    AppendWord(file, areaSizeField >= 0 ? static_cast<std::uint32_t>(areaSizeField) : static_cast<std::uint32_t>(area.size()));
    file.insert(file.end(), area.begin(), area.end());
    AppendWord(file, definitionCountField >= 0 ? static_cast<std::uint32_t>(definitionCountField)
                                               : static_cast<std::uint32_t>(definitions.size()));
    // Each definition takes ten bytes: kind, attribute, then offset and size as words.
    for (const SobVariableDefinition& definition : definitions) {
        file.push_back(definition.kind);
        file.push_back(definition.attribute);
        AppendWord(file, definition.offset);
        AppendWord(file, definition.size);
    }
    AppendWord(file, relocationCountField >= 0 ? static_cast<std::uint32_t>(relocationCountField)
                                               : static_cast<std::uint32_t>(relocations.size()));
    for (const SobFixup& relocation : relocations) {
        AppendWord(file, relocation.at);
        AppendWord(file, relocation.value);
    }
    AppendWord(file, terminator);
    return file;
}

// Each line with content adds one variable, so the lines number the variables from 0; blank and
// comment lines take no number but do count for the line in an error.
SobUserVar ReadUserVar(const std::string& lines) {
    SobUserVar variables;
    int number = 0;
    for (std::size_t position = 0; position < lines.size();) {
        std::size_t end = lines.find('\n', position);
        if (end == std::string::npos) {
            end = lines.size();
        }
        const std::string text = Trim(StripComment(lines.substr(position, end - position)));
        position = end + 1;
        ++number;
        if (text.empty()) {
            continue;
        }
        std::istringstream split(text);
        std::vector<std::string> words;
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
        // Set anew for each line, so a variable without an initial value starts at 0 and not at
        // the value of the line before.
        std::uint32_t initial = 0;
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && !ParseInteger(words[2], initial))) {
            Fail(number, "`number CLASS` or `number CLASS INITIAL` expected");
        }
        if (words[0] != "number") {
            Fail(number, "unknown kind of variable " + words[0] + " (the kind is `number`)");
        }
        // The place in this list is the attribute stored in the file: 0 for ordinary, 1 for saved,
        // 2 for persistent. The 3 below means that no name matched.
        const char* const classes[] = {"ordinary", "saved", "persistent"};
        std::uint8_t attribute = 3;
        for (std::uint8_t k = 0; k < 3; ++k) {
            if (words[1] == classes[k]) {
                attribute = k;
            }
        }
        if (attribute == 3) {
            Fail(number, "unknown class " + words[1] + " (ordinary, saved or persistent)");
        }
        variables.AddNumber(attribute, static_cast<std::int32_t>(initial));
    }
    return variables;
}

std::vector<std::uint8_t> CompileUserVar(const std::string& lines) {
    return ReadUserVar(lines).Bytes();
}

std::vector<std::uint8_t> SobInitFile(const std::vector<SobInitRecord>& records, std::int32_t countField) {
    std::vector<std::uint8_t> file;
    const std::uint32_t count = countField >= 0 ? static_cast<std::uint32_t>(countField) : static_cast<std::uint32_t>(records.size());
    AppendHalf(file, count);
    for (const SobInitRecord& record : records) {
        // The length byte counts the terminating zero when there is one: "MAIN" gives 5 terminated
        // and 4 without.
        file.push_back(static_cast<std::uint8_t>(record.name.size() + (record.terminated ? 1 : 0)));
        file.insert(file.end(), record.name.begin(), record.name.end());
        if (record.terminated) {
            file.push_back(0);
        }
        AppendHalf(file, record.readFlags);
        AppendHalf(file, record.choiceFlags);
    }
    return file;
}

}  // namespace testsupport
