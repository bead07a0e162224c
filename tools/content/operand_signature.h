// The operand lists of the engine's tables (the TGS op table, the command table) read for the
// compilers, which check sources against them, and for the reference that game_content writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class OperandKind { kNumber, kText, kTarget, kAddress, kAny };

struct OperandSpec {
    OperandKind kind;
    std::string name;
    bool hasDefault = false;
    std::string fallback;  // the default as written
};

struct OperandSignature {
    std::vector<OperandSpec> operands;
    bool open = false;  // "...": further operands, not checked
};

// Throws std::logic_error for a list the tables should never hold.
OperandSignature ParseOperandSignature(const char* text);
const char* OperandKindName(OperandKind kind);
// "number ms=1000".
std::string DescribeOperand(const OperandSpec& operand);

// UTF-8 as Shift-JIS (code page 932) with no character replaced by a look-alike or a default:
// false, with the first character it cannot hold in `refused` (UTF-8), for text that code page
// has no character for. Text that is not UTF-8 (already Shift-JIS) passes as it stands.
bool ShiftJisExact(const std::string& utf8, std::string& out, std::string& refused);
// The same for a text of a source's line: throws SourceError for a character it cannot hold.
std::string ShiftJisOfLine(int line, const std::string& utf8);

}  // namespace testsupport
