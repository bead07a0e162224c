// The one Shift-JIS rule that text and path code share: a lead byte starts a two-byte
// character, and the byte after it is never read as a character of its own.
#pragma once

#include <cstddef>
#include <cstring>

// True for the first byte of a two-byte Shift-JIS character.
inline bool IsShiftJisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes of the character at `text`: 2 for a lead byte followed by a byte other than the zero
// (a lead byte at the text's end stands alone), else 1.
inline std::size_t ShiftJisCharacterBytes(const char* text) {
    return IsShiftJisLeadByte(static_cast<unsigned char>(text[0])) && text[1] != 0 ? 2 : 1;
}

// Calls `visit(at, bytes)` for each character of the zero-ended `text` (null: none), in order;
// bytes is what ShiftJisCharacterBytes answers there.
template <typename Visit>
void ForEachShiftJisCharacter(const char* text, Visit visit) {
    for (const char* at = text; at && *at != 0;) {
        const std::size_t bytes = ShiftJisCharacterBytes(at);
        visit(at, bytes);
        at += bytes;
    }
}

// How many bytes the first `count` characters of the zero-ended `text` (null: none) take.
inline std::size_t ShiftJisBytesOfCharacters(const char* text, std::size_t count) {
    std::size_t bytes = 0;
    for (; text && text[bytes] != 0 && count > 0; --count) bytes += ShiftJisCharacterBytes(text + bytes);
    return bytes;
}

// How many of the first `length` bytes of `text`, at most `limit`, make whole characters: a cut
// there never keeps a lead byte without the byte after it.
inline std::size_t ShiftJisWholePrefix(const char* text, std::size_t length, std::size_t limit) {
    const std::size_t end = length < limit ? length : limit;
    std::size_t at = 0;
    while (at < end) {
        const std::size_t width = IsShiftJisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        if (at + width > end) break;
        at += width;
    }
    return at;
}

// How many bytes of the zero-ended `text` (null: none), at most `limit`, make whole characters.
inline std::size_t ShiftJisWholeWithin(const char* text, std::size_t limit) {
    return text ? ShiftJisWholePrefix(text, strnlen(text, limit), limit) : 0;
}

// In place: a fixed field of `size` bytes that should end with its zero and has none (a damaged
// file) ends at its last whole character that leaves room for the zero, the bytes from there
// zeroed. A field with its zero is left as it is.
inline void EndFixedFieldText(char* field, std::size_t size) {
    if (size == 0 || std::memchr(field, 0, size)) return;
    const std::size_t length = ShiftJisWholePrefix(field, size, size - 1);
    std::memset(field + length, 0, size - length);
}
