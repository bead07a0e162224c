// Compiled SOB text blocks as the script compiler lays them out: the read flag's array kind
// (one byte) and bit number (16 bits, little-endian), then the message markup and its zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> SobTextBlock(std::uint8_t flagKind, std::uint16_t flagIndex,
                                              const std::string& markup) {
    std::vector<std::uint8_t> block;
    block.push_back(flagKind);
    block.push_back(static_cast<std::uint8_t>(flagIndex & 0xFF));
    block.push_back(static_cast<std::uint8_t>(flagIndex >> 8));
    block.insert(block.end(), markup.begin(), markup.end());
    block.push_back(0);
    return block;
}

}  // namespace testsupport
