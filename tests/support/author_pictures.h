// Pictures as an author's drawing program saves them, for the tests of make-game's picture
// conversion: a PNG with its alpha (written by stb_image_write, not by the tool's reader) and
// a BMP with the 124-byte header and an alpha mask, the form drawing programs give a 32-bit
// picture with transparency. Pixels are 0xAARRGGBB, top row first.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

std::vector<std::uint8_t> AuthorPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& argb);

// `topDown`: rows stored top row first (a negative height).
std::vector<std::uint8_t> AuthorBmpV5(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint32_t>& argb, bool topDown = false);

}  // namespace testsupport
