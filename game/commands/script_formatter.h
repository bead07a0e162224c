// The script's printf: our own formatter over the argument words a command was given, so that
// a format can neither take more words than there are nor write past the room it is given, and
// otherwise the text and the answer of the platform's wvsprintfA.
//
// A conversion is %[-][#][0][width][.precision][size]type, the three flags only in that order.
//   - Sizes: h, l, w, I, I32, I64. On numbers only I64 counts (a 64-bit value from two words, the
//     low one first); on c, C, s and S they choose a byte or a 16-bit character or string.
//   - Types: c C d i u x X s S, and p (eight upper-case hex digits with zeros). Any other
//     character ends the conversion before it and is then read as text (%f prints "f"); such a
//     conversion takes no word but still pads to its width. A '%' after %% is plain text.
//   - The width counts bytes and pads with spaces ('-' on the right); '0' fills numbers with
//     zeros after the sign and the hex prefix. '#' puts 0x / 0X before every x / X / p value
//     (0 too) and is not counted in the width; on decimal types it does nothing.
//   - Precision: for numbers the least count of characters (the sign counted); for strings the
//     most bytes taken (0: all), cut where the count ends even inside a double-byte character;
//     16-bit strings and characters are converted to the program's code page first.
//   - A null string word prints "(null)"; a character word 0 puts a zero byte into the text.
//   - The text stops at 1023 bytes, as wvsprintfA's 1024-byte buffer does; the answer is then
//     1024, else the bytes of the text.
// Refused (kFormatRefused): a conversion needing a word past the block, or a string word that
// is no readable text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int32_t kFormatRefused = -1;

// Formats into out, which ends up with the first `limit` bytes at most of the text (possibly
// in the middle of a character; callers cut with WholeCharacterPrefix). Answers as
// wvsprintfA answers for the whole text, or kFormatRefused with out empty.
std::int32_t FormatScriptText(const char* format, const std::uint32_t* words, std::size_t wordCount,
                              std::size_t limit, std::string& out);
