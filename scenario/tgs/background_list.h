// The background list (DATA/BG.TXT): which background numbers take a tint class. Lines of at
// most 1023 characters (CR LF or the end between them); leading blanks skipped; empty lines and
// "//" comments ignored. "[word n": a header (word at most 64 bytes, ignored) giving entry -n,
// n not 0; "*": the previous entry again, which must be a header; anything else a number
// (decimal, 0x, 0b). The list ends with 0, so a number 0 would end it early: it is refused as a
// header with 0 is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 0 with the entries and the closing 0 in out; 2 no entry line; 3 a header with 0, or a 0;
// 4 '*' as the first entry; 5 '*' after a number; -1 a line too long, a header without a
// word or number, or a line that is no number. On a failure out is empty.
std::int32_t ParseBackgroundList(const std::uint8_t* data, std::size_t size, std::vector<std::int32_t>* out);

// The tint class of a background file name under the list: 0 none, 1 (section A) or 2 (B, C).
// The file-name part must be "bg" (either case), a number with an optional sign, then a letter
// A-C (either case). Section k matches its positive entries equal to the number, and every
// number when it opens with its own header twice (the "*" line). A number that does not fit
// 32 bits matches nothing.
std::int32_t BackgroundTintClass(const std::vector<std::int32_t>& list, const char* name);
