/*
 * Turns operand lists written as text into signatures, prints operands back in the same form, and
 * converts source text to Shift-JIS without loss. Parsing walks the comma-separated items, maps
 * the first word of each to a kind and keeps the rest as name and default. The kind spellings live
 * in one switch that serves both directions. A malformed list ends in std::logic_error, while a
 * character that cannot be converted becomes a SourceError carrying its source line.
 */
#include "tools/content/operand_signature.h"

#include <windows.h>

#include <stdexcept>

#include "tools/content/source_error.h"

namespace testsupport {
namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Compares against OperandKindName, so a new kind needs its case there and an entry in this loop
// as well; the list is passed for the message alone.
OperandKind KindNamed(const std::string& name, const char* list) {
    for (const OperandKind kind :
         {OperandKind::kNumber, OperandKind::kText, OperandKind::kTarget, OperandKind::kAddress, OperandKind::kAny})
        if (name == OperandKindName(kind)) return kind;
    throw std::logic_error(std::string("operand list with an unknown kind: ") + list);
}

// One UTF-16 character (a pair counts as one) of code page 932, or false.
bool Representable(const wchar_t* text, int length) {
    // WC_NO_BEST_FIT_CHARS turns a look-alike substitution into use of the default character,
    // which this flag then reports.
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr, &usedDefault);
    return bytes > 0 && !usedDefault;
}

}  // namespace

OperandSignature ParseOperandSignature(const char* text) {
    OperandSignature signature;
    std::string rest = text ? text : "";
    while (!Trim(rest).empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item = Trim(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        // Checked before the item is looked at, so "..." has to come last: even a second "..." is
        // refused.
        if (signature.open) throw std::logic_error(std::string("operands after \"...\": ") + text);
        if (item == "...") {
            signature.open = true;
            continue;
        }
        const std::size_t space = item.find(' ');
        if (space == std::string::npos) throw std::logic_error(std::string("an operand without a name: ") + text);
        OperandSpec expected{KindNamed(item.substr(0, space), text), Trim(item.substr(space + 1))};
        // For "number ms=1000" the text after the kind is "ms=1000", split here into name "ms" and
        // fallback "1000". The first '=' decides, so a default may hold further ones.
        const std::size_t equals = expected.name.find('=');
        if (equals != std::string::npos) {
            expected.hasDefault = true;
            expected.fallback = expected.name.substr(equals + 1);
            expected.name = expected.name.substr(0, equals);
        }
        signature.operands.push_back(expected);
    }
    return signature;
}

const char* OperandKindName(OperandKind kind) {
    switch (kind) {
    case OperandKind::kNumber: return "number";
    case OperandKind::kText: return "text";
    case OperandKind::kTarget: return "target";
    case OperandKind::kAddress: return "address";
    case OperandKind::kAny: return "any";
    }
    return "?";
}

std::string DescribeOperand(const OperandSpec& operand) {
    return std::string(OperandKindName(operand.kind)) + " " + operand.name + (operand.hasDefault ? "=" + operand.fallback : "");
}

bool ShiftJisExact(const std::string& utf8, std::string& out, std::string& refused) {
    out = utf8;
    if (utf8.empty()) return true;
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    // Invalid UTF-8 yields no length here, and out already holds the input bytes unchanged.
    if (wide <= 0) return true;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], wide);
    for (int i = 0; i < wide;) {
        // A surrogate pair is tested as one unit, so that refused receives a whole character
        // rather than half of one.
        const int length = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < wide) ? 2 : 1;
        if (!Representable(&text[i], length)) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, &text[i], length, nullptr, 0, nullptr, nullptr);
            refused.assign(static_cast<std::size_t>(bytes), '\0');
            WideCharToMultiByte(CP_UTF8, 0, &text[i], length, &refused[0], bytes, nullptr, nullptr);
            return false;
        }
        i += length;
    }
    const int bytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), wide, nullptr, 0, nullptr, nullptr);
    out.assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), wide, &out[0], bytes, nullptr, nullptr);
    return true;
}

std::string ShiftJisOfLine(int line, const std::string& utf8) {
    std::string out;
    std::string refused;
    if (!ShiftJisExact(utf8, out, refused)) throw SourceError(line, "Shift-JIS has no character for '" + refused + "'");
    return out;
}

}  // namespace testsupport
