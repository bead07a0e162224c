#include "tools/content/source_lines.h"

#include <algorithm>

namespace testsupport {

std::string SourceLinesFile(const std::string& source, std::vector<SourceLine> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SourceLine& a, const SourceLine& b) { return a.offset < b.offset; });
    std::string file = "source " + source + "\n";
    for (const SourceLine& line : lines) file += std::to_string(line.offset) + " " + std::to_string(line.line) + "\n";
    return file;
}

}  // namespace testsupport
