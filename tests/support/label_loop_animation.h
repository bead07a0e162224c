// A page's animation data with a label after its first picture and a loop back to it, its two
// pictures in the game's ANIME folder: what the frame's label and end waits (71, 73) wait on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/animation_file_writer.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"

namespace testsupport {

// Writes LABEL.QAD into `gameFolder` (ending in a backslash) and ANIME\A.ELG, ANIME\B.ELG.
inline void WriteLabelLoopAnimation(const std::string& gameFolder) {
    const std::vector<std::uint32_t> red(4 * 3, 0xFFFF0000u);
    const std::vector<std::uint32_t> blue(4 * 3, 0xFF0000FFu);
    const std::uint16_t labelHeader[6] = {32, 24, 0, 1, 4, 8};
    const char labelNames[] = "A.ELG\0B.ELG";
    WriteFile(gameFolder + "LABEL.QAD",
              WriteQad(labelHeader, std::vector<char>(labelNames, labelNames + sizeof labelNames),
                       {{0, 40, 0, 0, 0}, {-1, 1, 0, 0, 0}, {1, 40, 0, 0, 6}, {-1, 2, 0, 0, 0}, {-1, 0, 0, 0, 0}},
                       {})
                  .bytes);
    CreateDirectoryA((gameFolder + "ANIME").c_str(), nullptr);
    WriteFile(gameFolder + "ANIME\\A.ELG", EncodeElgPicture(32, 4, 3, red));
    WriteFile(gameFolder + "ANIME\\B.ELG", EncodeElgPicture(32, 4, 3, blue));
}

}  // namespace testsupport
