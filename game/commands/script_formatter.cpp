/*
 * Turns a printf-style format and a block of 32-bit argument words into text, under the limits of
 * a 1024-byte buffer. FormatScriptText walks the format; at a '%' it has Parse fill a Conversion,
 * takes the words that kind needs, lets MeasureBody build the bytes and their measures, and writes
 * padding and body through Output. Two counters run side by side: Output caps what is stored by
 * the string's size, while left drives the loop and the answer, so bytes written must also be
 * taken from left. A missing word or unreadable string empties the text and refuses the call.
 */
#include "game/commands/script_formatter.h"

#include <windows.h>

#include <cstring>

#include "game/commands/script_string_writer.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"

namespace {

// wvsprintfA writes into a buffer of this many bytes, its terminator included.
constexpr std::int32_t kBufferSize = 1024;

// The order matters: the kinds from kSigned on are the numbers, and FormatScriptText tests with >=
// whether an I64 size takes two words.
enum class Kind { kUnknown, kChar, kWideChar, kString, kWideString, kSigned, kUnsigned, kHex };

struct Conversion {
    bool left = false;
    bool prefix = false;
    bool zero = false;
    bool upper = false;
    bool wide = false;
    bool i64 = false;
    std::uint32_t width = 0;
    std::uint32_t precision = 0;
    Kind kind = Kind::kUnknown;
};

// Reads a decimal count as wvsprintfA does: wrapping at 32 bits (the width is then bounded by
// the room left).
std::uint32_t Count(const char*& at) {
    // Without digits the count is 0, so "%.s" and "%.0s" are the same, and a precision of 0 later
    // means none was given.
    std::uint32_t value = 0;
    while (*at >= '0' && *at <= '9') value = value * 10 + static_cast<std::uint32_t>(*at++ - '0');
    return value;
}

// Parses the conversion after a '%'; answers where the text goes on. An unknown type character
// is left to be read again as text.
const char* Parse(const char* at, Conversion& c) {
    const char* p = at;
    // Each flag is looked for once and in this order. In "%0-5d" the '-' comes too late: it is met
    // as an unknown type, and "-5d" prints as text.
    if (*p == '-') c.left = true, ++p;
    if (*p == '#') c.prefix = true, ++p;
    if (*p == '0') c.zero = true, ++p;
    c.width = Count(p);
    if (*p == '.') {
        ++p;
        c.precision = Count(p);
    }
    bool longSize = false;
    bool shortSize = false;
    if (*p == 'l') {
        longSize = true;
        ++p;
    } else if (*p == 'h') {
        shortSize = true;
        ++p;
    } else if (*p == 'w') {
        c.wide = true;
        ++p;
    } else if (*p == 'I') {
        // p[2] is read only after p[1] has matched, so a format that ends after the 'I' is not
        // read past its terminator.
        if (p[1] == '6' && p[2] == '4') {
            c.i64 = true;
            p += 3;
        } else if (p[1] == '3' && p[2] == '2') {
            p += 3;
        } else {
            ++p;
        }
    }
    switch (*p) {
    case 'c': c.kind = longSize ? Kind::kWideChar : Kind::kChar; break;
    case 'C': c.kind = shortSize ? Kind::kChar : Kind::kWideChar; break;
    case 'd':
    case 'i': c.kind = Kind::kSigned; break;
    case 's': c.kind = longSize || c.wide ? Kind::kWideString : Kind::kString; break;
    case 'S': c.kind = shortSize || c.wide ? Kind::kString : Kind::kWideString; break;
    case 'u': c.kind = Kind::kUnsigned; break;
    case 'p':
        // A pointer's size, whatever size was written.
        c.i64 = false;
        c.width = 8;
        c.zero = true;
        c.upper = true;
        c.kind = Kind::kHex;
        break;
    case 'X':
        c.upper = true;
        c.kind = Kind::kHex;
        break;
    case 'x': c.kind = Kind::kHex; break;
    // p still points at the unknown character, which may be the terminator; stepping over it would
    // run the caller's loop past the end of the format.
    default: return p;
    }
    return p + 1;
}

bool WideToText(const wchar_t* wide, std::size_t length, std::string& text) {
    text.clear();
    if (length == 0) return true;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    // Text that cannot be converted prints as nothing and is not a refusal. The size holds no
    // terminator, because the length was passed explicitly.
    if (size <= 0) return true;
    text.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), &text[0], size, nullptr, nullptr);
    return true;
}

// The bytes a string conversion prints before precision; false for a word that is no readable
// text.
bool StringArgument(bool wide, std::uint32_t word, std::string& text) {
    // The precision cuts this text too: "%.3s" with word 0 prints "(nu".
    if (word == 0) {
        text = "(null)";
        return true;
    }
    std::size_t length = 0;
    if (!wide) {
        if (!script_memory::TextLength(word, &length)) return false;
        text.assign(PointerAt<const char>(word), length);
        return true;
    }
    if (!script_memory::WideTextLength(word, &length)) return false;
    return WideToText(PointerAt<const wchar_t>(word), length, text);
}

// The digits of a number, with its sign.
std::string NumberText(const Conversion& c, std::uint64_t value) {
    bool negative = false;
    if (c.kind == Kind::kSigned) {
        const std::int64_t signedValue =
            c.i64 ? static_cast<std::int64_t>(value) : static_cast<std::int64_t>(static_cast<std::int32_t>(value));
        negative = signedValue < 0;
        // Negating as unsigned gives even the smallest 64-bit value its magnitude, where signed
        // negation would overflow.
        value = negative ? 0 - static_cast<std::uint64_t>(signedValue) : static_cast<std::uint64_t>(signedValue);
    } else if (!c.i64) {
        value &= 0xFFFFFFFFu;
    }
    const std::uint32_t base = c.kind == Kind::kHex ? 16 : 10;
    const char* digits = c.upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // Digits come out lowest first and go in at the front; the loop runs at least once, so 0 gives
    // "0" and the text is never empty.
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    if (negative) text.insert(text.begin(), '-');
    return text;
}

// Appends up to the buffer's last byte before its terminator.
class Output {
public:
    explicit Output(std::string& out) : m_out(out) {}
    void Append(const char* bytes, std::size_t length) {
        // Cannot wrap below zero: the string starts empty and neither method lets it pass 1023
        // bytes.
        const std::size_t room = kBufferSize - 1 - m_out.size();
        m_out.append(bytes, length < room ? length : room);
    }
    void Repeat(char c, std::int64_t count) {
        const std::size_t room = kBufferSize - 1 - m_out.size();
        if (count > 0) m_out.append(static_cast<std::size_t>(count) < room ? static_cast<std::size_t>(count) : room, c);
    }

private:
    std::string& m_out;
};

// A conversion's body and its measures, as the room left bounds them: false when a string
// argument cannot be read.
bool MeasureBody(const Conversion& c, std::uint64_t value, std::int64_t room, std::int64_t width, std::string& body,
                 std::int64_t& precision, std::int64_t& length) {
    // For a known kind, length becomes the bytes taken from body and precision the columns they
    // fill with zeros included; the caller pads from precision up to width.
    switch (c.kind) {
    case Kind::kChar:
        body.assign(1, static_cast<char>(value & 0xFF));
        precision = length = 1;
        break;
    case Kind::kWideChar: {
        const wchar_t character = static_cast<wchar_t>(value & 0xFFFF);
        WideToText(&character, 1, body);
        precision = length = static_cast<std::int64_t>(body.size());
        break;
    }
    case Kind::kString:
    case Kind::kWideString:
        if (!StringArgument(c.kind == Kind::kWideString, static_cast<std::uint32_t>(value), body)) return false;
        length = static_cast<std::int64_t>(body.size());
        if (precision != 0 && precision < length) length = precision;
        if (length > room) length = room;
        precision = length;
        break;
    case Kind::kSigned:
    case Kind::kUnsigned:
    case Kind::kHex:
        body = NumberText(c, value);
        length = static_cast<std::int64_t>(body.size());
        if (length > room) length = room;
        if (precision < length) precision = length;
        if (precision > room) precision = room;
        // For "%05d" and -42, length is 3 and precision rises to 5; AppendNumber then writes '-',
        // two zeros and "42", giving "-0042".
        if (c.zero && width > precision) precision = width;
        break;
    case Kind::kUnknown: break;
    }
    return true;
}

// A number's prefix, sign, zeros and digits; left loses what they take beyond the digits.
void AppendNumber(Output& output, const Conversion& c, const std::string& body, std::int64_t precision,
                  std::int64_t length, std::int64_t& left) {
    // The prefix is not counted in the width; it needs room for itself and one digit.
    if (c.kind == Kind::kHex && c.prefix && left > 3) {
        output.Append(c.upper ? "0X" : "0x", 2);
        // The room was measured without the prefix, so left can end below zero and must stay
        // signed; Output still caps the bytes.
        left -= 2;
    }
    std::int64_t sign = 0;
    // The sign goes out before the zeros and is then skipped in the digits. length counts it, so
    // the caller's last subtraction covers it.
    if (body[0] == '-') {
        output.Append("-", 1);
        sign = 1;
    }
    output.Repeat('0', precision - length);
    if (precision > length) left -= precision - length;
    output.Append(body.data() + sign, static_cast<std::size_t>(length - sign));
}

}  // namespace

std::int32_t FormatScriptText(const char* format, const std::uint32_t* words, std::size_t wordCount,
                              std::size_t limit, std::string& out) {
    out.clear();
    Output output(out);
    std::size_t next = 0;
    // The bytes left in the buffer, its terminator included.
    std::int64_t left = kBufferSize;
    const char* at = format;
    while (*at != '\0' && left > 1) {
        if (*at != '%') {
            output.Append(at++, 1);
            --left;
            continue;
        }
        ++at;
        if (*at == '%') {
            output.Append(at++, 1);
            --left;
            continue;
        }
        Conversion c;
        at = Parse(at, c);
        std::uint64_t value = 0;
        std::string body;
        const std::size_t wordsTaken = c.kind == Kind::kUnknown ? 0 : (c.i64 && c.kind >= Kind::kSigned ? 2 : 1);
        // next never exceeds wordCount, so the subtraction cannot wrap.
        if (wordCount - next < wordsTaken) {
            out.clear();
            return kFormatRefused;
        }
        if (wordsTaken != 0) value = words[next];
        if (wordsTaken == 2) value |= static_cast<std::uint64_t>(words[next + 1]) << 32;
        next += wordsTaken;

        // The field's measures, as the room left bounds them.
        const std::int64_t room = left - 1;
        // '-' wins over '0': "%-05d" with 42 gives "42" and three spaces.
        if (c.left) c.zero = false;
        std::int64_t width = c.width > room ? room : c.width;
        std::int64_t precision = c.precision;
        std::int64_t length = 0;
        if (!MeasureBody(c, value, room, width, body, precision, length)) {
            out.clear();
            return kFormatRefused;
        }
        if (!c.left) {
            output.Repeat(' ', width - precision);
            if (width > precision) left -= width - precision;
        }
        switch (c.kind) {
        case Kind::kUnknown: continue;
        case Kind::kChar:
        case Kind::kWideChar:
        case Kind::kString:
        case Kind::kWideString: output.Append(body.data(), static_cast<std::size_t>(length)); break;
        default: AppendNumber(output, c, body, precision, length, left); break;
        }
        if (c.left) {
            output.Repeat(' ', width - precision);
            if (width > precision) left -= width - precision;
        }
        // AppendNumber took only the prefix and the fill zeros from left, so the body, sign
        // included, is taken here.
        left -= length;
    }
    // Worked out before the cut to limit, so the answer describes the whole text. Exactly 1023
    // bytes bring left to 1 and answer 1024.
    const std::int32_t answer = left > 1 ? static_cast<std::int32_t>(out.size()) : kBufferSize;
    if (out.size() > limit) out.resize(limit);
    return answer;
}
