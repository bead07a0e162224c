// The captions the stock pictures of the scenario screen carry, so that a player sees what each
// button of the bar and each item of the system menu does: short English words in capitals,
// drawn in a 5 x 7 pixel font (letters, digits, '.', '-' and the space), one pixel between
// letters. The engine's tooltips (in Japanese) still come with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

constexpr int kStockBarButtons = 10;
constexpr int kStockMenuItems = 12;
constexpr std::int32_t kCaptionHeight = 7;

// The caption of bar button n (0-9) and of menu item n (0-11), in the engine's order.
const char* StockBarCaption(int n);
const char* StockMenuCaption(int n);

// Width in pixels of `text` drawn by DrawCaption.
std::int32_t CaptionWidth(const std::string& text);

// Draws `text` with its top-left corner at (x, y) into 0xAARRGGBB pixels `width` wide, in
// `argb`; pixels outside the picture are left out. A character the font has none for throws
// std::invalid_argument.
void DrawCaption(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t x, std::int32_t y,
                 const std::string& text, std::uint32_t argb);

}  // namespace testsupport
