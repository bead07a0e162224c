/*
 * Compiles the text of scene conditions and assignments into small blocks of script code.
 * SceneCondition and SceneAssignment split their text at an operator, read a variable on the left
 * and a number or variable on the right, write a few lines of SOB source from them and have
 * Assembled turn these into a TobCode. A bare variable as a condition needs no code and becomes an
 * element condition. Mistakes leave as a SourceError with the scene's line.
 */
#include "tools/content/scene_branches.h"

#include <cctype>

#include "tools/content/sob_assembler.h"
#include "tools/content/source_error.h"

namespace testsupport {

namespace {

// Marked noreturn so that a function such as Assembled may end in a Fail without a return after
// it.
[[noreturn]] void Fail(int line, const std::string& what) { throw SourceError(line, what); }

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// An empty text counts as no match, so "-" alone or "var:" without digits is refused by the
// callers.
bool AllOf(const std::string& digits, int (*is)(int)) {
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!is(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A signed 32-bit number: decimal (no leading 0 but 0 itself) or 0x hexadecimal, either after
// an optional '-'.
std::int32_t Value(int line, const std::string& word) {
    const bool negative = !word.empty() && word[0] == '-';
    const std::string digits = word.substr(negative ? 1 : 0);
    unsigned long long magnitude = 0;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const std::string body = hex ? digits.substr(2) : digits;
    const bool wellFormed = hex ? AllOf(body, std::isxdigit) : AllOf(body, std::isdigit) && (body == "0" || body[0] != '0');
    // The length limit also keeps std::stoull within its range: ten hexadecimal digits still fit
    // 64 bits, and the real 32-bit limit is checked after it.
    if (!wellFormed || body.size() > 10) Fail(line, "not a number: " + word);
    magnitude = std::stoull(body, nullptr, hex ? 16 : 10);
    // The negative side reaches one further: -2147483648 passes and 2147483648 does not.
    // Hexadecimal follows the same limits, so 0xFFFFFFFF is refused and has to be written as -1.
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) Fail(line, "a number past 32 bits: " + word);
    return static_cast<std::int32_t>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
}

// A value: a number, or a variable (then `variable` is true and the value its number).
struct Operand {
    bool variable = false;
    std::int64_t value = 0;
};

Operand ValueOrVariable(int line, const std::string& word, const AuthorChecks* checks) {
    Operand operand;
    std::uint32_t number = 0;
    if (SceneVariable(line, word, &number, checks)) {
        operand.variable = true;
        operand.value = number;
    } else {
        operand.value = Value(line, word);
    }
    return operand;
}

std::string Var(std::int64_t number) { return "var:" + std::to_string(number); }

// `left OP right` split at the first of `operators` found, longest first; false when none is.
bool Split(const std::string& text, const char* const* operators, std::string& left, std::string& op,
           std::string& right) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The leftmost place wins, and at one place the order of the list decides. In "var:1<=5"
        // both "<=" and "<" match at the same character, so "<=" has to stand before "<" in the
        // list, or the right side would become "=5".
        for (const char* const* candidate = operators; *candidate; ++candidate) {
            if (text.compare(at, std::string(*candidate).size(), *candidate) == 0) {
                left = Trim(text.substr(0, at));
                op = *candidate;
                right = Trim(text.substr(at + op.size()));
                return true;
            }
        }
    }
    return false;
}

std::uint32_t TargetVariable(int line, const std::string& word, const char* form, const AuthorChecks* checks) {
    std::uint32_t number = 0;
    if (!SceneVariable(line, word, &number, checks))
        Fail(line, std::string(form) + " names a variable first (var:N), not '" + word + "'");
    return number;
}

TobCode Assembled(int line, const std::string& source) {
    try {
        // The variables were already held against the checks by SceneVariable, so the generated
        // source is assembled without them.
        return TobCode::FromSob(AssembleSob(source));
    } catch (const SourceError& error) {
        // The line in the caught error counts within the generated source, so its message is
        // thrown again with the scene's own line.
        Fail(line, error.message);
    }
}

}  // namespace

bool SceneVariable(int line, const std::string& word, std::uint32_t* number, const AuthorChecks* checks) {
    if (word.compare(0, 4, "var:") != 0) return false;
    const std::string digits = word.substr(4);
    // The digit count is tested before std::stoull runs, which keeps a very long number from
    // leaving as std::out_of_range instead of a SourceError.
    if (!AllOf(digits, std::isdigit) || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
        std::stoull(digits) > 0xFFFFFFFFull)
        Fail(line, "a variable is var: and its number (var:0 the first), not " + word);
    *number = static_cast<std::uint32_t>(std::stoull(digits));
    CheckVariable(line, *number, checks);
    return true;
}

TobCondition SceneCondition(int line, const std::string& text, const AuthorChecks* checks) {
    // "=" is listed so that "var:1 = 5" is split and gets its own message below; unlisted, the
    // whole text would be read as a badly written variable.
    static const char* const kCompares[] = {"==", "!=", "<=", ">=", "<", ">", "=", nullptr};
    std::string left, op, right;
    if (!Split(text, kCompares, left, op, right)) {
        const std::string word = Trim(text);
        if (word.empty()) Fail(line, "[if] without a condition");
        return TobCondition::Element(TargetVariable(line, word, "[if]", checks), 0);
    }
    if (op == "=") Fail(line, "[if] compares with ==, not =");
    const std::uint32_t variable = TargetVariable(line, left, "[if]", checks);
    if (right.empty()) Fail(line, "[if] without a value after " + op);
    const Operand value = ValueOrVariable(line, right, checks);
    const char* compare = op == "==" ? "eq" : op == "!=" ? "ne" : op == "<" ? "lt" : op == "<=" ? "le" : op == ">" ? "gt" : "ge";
    // The machine's compares take their operands from the code itself: the words are copied
    // into them first, and the flag goes to the named symbol the executor reads.
    std::string source = "copy " + Var(variable) + ", compare+4\n";
    if (value.variable) source += "copy " + Var(value.value) + ", compare+8\n";
    source += "compare: " + std::string(compare) + " 0, " + std::to_string(value.variable ? 0 : value.value) + ", sym:0\n";
    source += "ret\n";
    return TobCondition::Expression(Assembled(line, source));
}

TobCode SceneAssignment(int line, const std::string& text, const AuthorChecks* checks) {
    static const char* const kAssignments[] = {"+=", "-=", "=", nullptr};
    std::string left, op, right;
    if (!Split(text, kAssignments, left, op, right)) Fail(line, "[set var:N = value] expected");
    const std::uint32_t variable = TargetVariable(line, left, "[set]", checks);
    if (right.empty()) Fail(line, "[set] without a value after " + op);
    const Operand value = ValueOrVariable(line, right, checks);
    std::string source;
    // A plain assignment needs one statement: "var:2 = 7" becomes `mov 7, var:2`, and "var:2 =
    // var:5" becomes `copy var:5, var:2`.
    if (op == "=") {
        source = value.variable ? "copy " + Var(value.value) + ", " + Var(variable) + "\n"
                                : "mov " + std::to_string(value.value) + ", " + Var(variable) + "\n";
    } else {
        // The old value is copied into the operand first and the result goes back to the same
        // variable: "var:2 -= 3" gives `copy var:2, change+4` and `change: sub 0, 3, var:2`.
        source = "copy " + Var(variable) + ", change+4\n";
        if (value.variable) source += "copy " + Var(value.value) + ", change+8\n";
        source += "change: " + std::string(op == "+=" ? "add" : "sub") + " 0, " +
                  std::to_string(value.variable ? 0 : value.value) + ", " + Var(variable) + "\n";
    }
    return Assembled(line, source + "ret\n");
}

}  // namespace testsupport
