#include "scenario/tgs/background_list.h"

#include <cctype>
#include <cstring>

#include "framework/files/path_utilities.h"
#include "framework/util/arg_tokenizer.h"
#include "framework/util/byte_cursor.h"

namespace {

constexpr std::size_t kLineRoom = 1024;
constexpr std::uint32_t kHeaderRoom = 65;

// The next line (without CR LF) into line; false at the end. *tooLong when it does not fit.
bool NextLine(ByteCursor& cursor, char (&line)[kLineRoom], bool* tooLong) {
    *tooLong = false;
    if (cursor.Remaining() == 0) return false;
    const std::uint8_t* start = cursor.Position();
    const std::size_t remaining = cursor.Remaining();
    std::size_t length = 0;
    while (length < remaining && !(start[length] == '\r' && length + 1 < remaining && start[length + 1] == '\n')) {
        ++length;
    }
    const std::size_t passed = length + (length < remaining ? 2 : 0);
    cursor.Skip(passed);
    if (length > 0 && start[length - 1] == 0x1A) --length;
    if (length >= kLineRoom) {
        *tooLong = true;
        return true;
    }
    std::memcpy(line, start, length);
    line[length] = 0;
    // A NUL inside the line ends it, as a text line read into a buffer would.
    return true;
}

}  // namespace

std::int32_t ParseBackgroundList(const std::uint8_t* data, std::size_t size, std::vector<std::int32_t>* out) {
    out->clear();
    std::vector<std::int32_t> list;
    ByteCursor cursor(static_cast<const void*>(data), data ? size : 0);
    char line[kLineRoom];
    bool tooLong = false;
    std::int32_t result = 0;
    while (result == 0 && NextLine(cursor, line, &tooLong)) {
        if (tooLong) {
            result = -1;
            break;
        }
        ArgTokenizer tokens(line);
        const char first = tokens.SkipBlanks();
        if (first == 0 || (first == '/' && tokens.Cursor()[1] == '/')) continue;
        if (first == '[') {
            char header[kHeaderRoom];
            std::int32_t n = 0;
            if (tokens.ReadWord(header, sizeof header) != 0 || tokens.ReadInteger(&n) != 0) {
                result = -1;
            } else if (n == 0) {
                result = 3;
            } else {
                list.push_back(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(n)));
            }
        } else if (first == '*') {
            if (list.empty()) {
                result = 4;
            } else if (list.back() > 0) {
                result = 5;
            } else {
                list.push_back(list.back());
            }
        } else {
            std::int32_t value = 0;
            if (tokens.ReadInteger(&value) != 0) {
                result = -1;
            } else if (value == 0) {
                result = 3;
            } else {
                list.push_back(value);
            }
        }
    }
    if (result != 0) return result;
    if (list.empty()) return 2;
    list.push_back(0);
    *out = std::move(list);
    return 0;
}

std::int32_t BackgroundTintClass(const std::vector<std::int32_t>& list, const char* name) {
    if (!name || list.empty()) return 0;
    const char* file = FilePart(name);
    if (!StartsWithIgnoringCase(file, "bg")) return 0;
    const char* p = file + 2;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    std::int64_t number = 0;
    bool tooLong = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (number <= INT32_MAX) number = number * 10 + (*p - '0');
        if (number > INT32_MAX) tooLong = true;
        ++p;
    }
    // A number no 32-bit entry can hold names no background of the list, not even under '*'.
    if (tooLong) return 0;
    if (negative) number = -number;
    // name bytes: the byte after the digits starts a character, and only ASCII letters pass.
    const int letter = std::toupper(static_cast<unsigned char>(*p));
    if (letter < 'A' || letter > 'C') return 0;
    const std::int32_t k = letter - 'A' + 1;
    bool inSection = false;
    std::int32_t previous = 0;
    for (std::size_t i = 0; i < list.size() && list[i] != 0; ++i) {
        const std::int32_t entry = list[i];
        if (!inSection) {
            inSection = entry == -k;
        } else if (entry > 0) {
            if (entry == number) return k == 1 ? 1 : 2;
        } else {
            // A negative entry straight after the opening one (the "*" line, or the next header
            // of a section left empty) makes the section match every number.
            return previous < 0 ? (k == 1 ? 1 : 2) : 0;
        }
        previous = entry;
    }
    return 0;
}
