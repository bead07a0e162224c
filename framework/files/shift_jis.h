// The one Shift-JIS rule that text and path code share: a lead byte starts a two-byte
// character, and the byte after it is never read as a character of its own.
#pragma once

#include <cstddef>
#include <cstring>

// True for the first byte of a two-byte Shift-JIS character.
inline bool IsShiftJisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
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

// In place: a fixed field of `size` bytes that should end with its zero and has none (a damaged
// file) ends at its last whole character that leaves room for the zero, the bytes from there
// zeroed. A field with its zero is left as it is.
inline void EndFixedFieldText(char* field, std::size_t size) {
    if (size == 0 || std::memchr(field, 0, size)) return;
    const std::size_t length = ShiftJisWholePrefix(field, size, size - 1);
    std::memset(field + length, 0, size - length);
}
