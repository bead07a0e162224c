// The line map a compiler writes beside a module: for each source line that makes code, the
// code offset where that code starts, in the unit the engine holds for the running instruction
// (a SOB module: the byte offset in its image; a TOB scene: the offset in its text, where the
// instruction's '[' lies). The game reads it only in author mode, to name a fault's line
// (framework/files/author_log.h reads the file).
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

}  // namespace testsupport
