/*
 * Turns the raw bytes of a source file into checked text, reads the numbers written in it, and
 * builds the text of a line map. SourceText walks the bytes one character at a time and relies on
 * Utf8Length to accept or refuse each. ReadNumber is the one number parser: ReadWord and
 * NumberOfLine add their ranges to it, and WordOfLine goes through NumberOfLine. ReadNumber and
 * ReadWord report failure by their result, the two OfLine functions by throwing SourceError.
 */
#include "tools/content/source_lines.h"

#include <algorithm>
#include <cstdio>

#include "tools/content/source_error.h"

namespace testsupport {

std::string SourceLinesFile(const std::string& source, std::vector<SourceLine> lines) {
    // The sort is stable, so lines that share an offset stay in the order they were given.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SourceLine& a, const SourceLine& b) { return a.offset < b.offset; });
    std::string file = "source " + source + "\n";
    for (const SourceLine& line : lines) file += std::to_string(line.offset) + " " + std::to_string(line.line) + "\n";
    return file;
}

namespace {

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// The length of the UTF-8 character at `at`, or 0 when the bytes there are not one (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t Utf8Length(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms and 0xF5 upward only values past
    // U+10FFFF, so they fall through to 0. `least` is the smallest value that needs the chosen
    // length.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, least = 0x10000;
    else return 0;
    // Must come before the loop, which reads up to `length` bytes from `at`.
    if (at + length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[at + k] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (bytes[at + k] & 0x3F);
    }
    // E0 80 80 gives value 0, below 0x800, so it is overlong; ED A0 80 gives 0xD800, a surrogate.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string SourceText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
    int line = 1;
    while (at < bytes.size()) {
        const std::uint8_t byte = bytes[at];
        if (byte == '\r' || byte == '\n') {
            text += '\n';
            // A "\r\n" pair is consumed as one ending, so it counts as one line.
            at += byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
            ++line;
            continue;
        }
        if (byte == 0) throw SourceError(line, "a NUL byte: sources are text");
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0)
            throw SourceError(line, "the byte " + Hex(byte) + " is not UTF-8: save the file as UTF-8");
        text.append(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return text;
}

NumberRead ReadNumber(const std::string& text, std::int64_t& value) {
    std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const bool negative = at == 1;
    unsigned base = 10;
    // Needs a character after the prefix: a bare "0x" is read as decimal and fails at the 'x'.
    // "-0x10" gives -16.
    if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    // An empty text and a lone "-" end here.
    if (at == text.size()) return NumberRead::kNotNumber;
    std::uint64_t magnitude = 0;
    bool wide = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return NumberRead::kNotNumber;
        // Tests for overflow without causing it. The loop goes on after a wide number, so a bad
        // character later still makes the text kNotNumber.
        if (magnitude > (0x7FFFFFFFFFFFFFFFull - digit) / base) wide = true;
        else magnitude = magnitude * base + digit;
    }
    if (wide) return NumberRead::kTooWide;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return NumberRead::kNumber;
}

bool ReadWord(const std::string& text, std::uint32_t& value) {
    std::int64_t number = 0;
    if (ReadNumber(text, number) != NumberRead::kNumber || number < INT32_MIN || number > UINT32_MAX) return false;
    // "-1" and "4294967295" both become 0xFFFFFFFF.
    value = static_cast<std::uint32_t>(number);
    return true;
}

std::uint32_t WordOfLine(int line, const std::string& text) {
    return static_cast<std::uint32_t>(NumberOfLine(line, text, INT32_MIN, UINT32_MAX, "a 32-bit word"));
}

std::int64_t NumberOfLine(int line, const std::string& text, std::int64_t low, std::int64_t high,
                          const std::string& what) {
    std::int64_t value = 0;
    const NumberRead read = ReadNumber(text, value);
    if (read == NumberRead::kNotNumber) throw SourceError(line, "not a number: " + text);
    // kTooWide is tested first because ReadNumber leaves `value` unset in that case.
    if (read == NumberRead::kTooWide || value < low || value > high)
        throw SourceError(line, text + " does not fit " + what + " (" + std::to_string(low) + " to " +
                                    std::to_string(high) + ")");
    return value;
}

}  // namespace testsupport
