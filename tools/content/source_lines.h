// What every compiler of the content tool shares about an author's source file: its text as the
// compilers read it, its numbers, and the line map a compiler writes beside a module.
//
// The line map: for each source line that makes code, the code offset where that code starts, in
// the unit the engine holds for the running instruction (a SOB module: the byte offset in its
// image; a TOB scene: the offset in its text, where the instruction's '[' lies). The game reads
// it only in author mode, to name a fault's line (framework/files/author_log.h reads the file).
//
// The file, text: `source <the source file as given>`, then one `<offset> <line>` a line,
// decimal, offsets ascending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SourceLine {
    std::uint32_t offset;
    int line;
};

// The map's file, its pairs sorted by offset.
std::string SourceLinesFile(const std::string& source, std::vector<SourceLine> lines);

// A source file's bytes as the compilers read them: UTF-8, a leading byte-order mark dropped,
// every line ended by '\n' whether the file ends its lines with "\r\n", '\n' or a lone '\r'.
// A NUL byte or a byte that is not UTF-8 (a file saved as Shift-JIS) throws SourceError at its
// line: stored as it stands it would end the text early or eat the character after it.
std::string SourceText(const std::vector<std::uint8_t>& bytes);

// A number as sources write it: decimal (leading zeros are decimal too: 010 is ten) or 0x and
// hex digits, either after an optional '-'.
enum class NumberRead { kNumber, kNotNumber, kTooWide };
NumberRead ReadNumber(const std::string& text, std::int64_t& value);
// A 32-bit word: a number from -2^31 to 2^32 - 1, negative ones stored as two's complement.
// False for anything else (text that is no number, or a number past 32 bits).
bool ReadWord(const std::string& text, std::uint32_t& value);
// The same, where a number must stand: throws SourceError at `line` naming what is wrong.
std::uint32_t WordOfLine(int line, const std::string& text);
// A number from `low` to `high`: throws SourceError at `line` otherwise, naming `what`.
std::int64_t NumberOfLine(int line, const std::string& text, std::int64_t low, std::int64_t high,
                          const std::string& what);

}  // namespace testsupport
