/*
 * Changes a layer's pixels in place and keeps the caller's record bytes in step. The filter record
 * decides whether a later filter is let in. Flips toggle their own records and are never refused.
 */
#include "scenario/screens/layer_filters.h"

#include "graphics/image/image.h"

namespace {

constexpr std::int32_t kInvert = 3;
// Image::ApplyBrightness levels: 255 keeps, below darkens.
constexpr std::uint16_t kDarker = 150;

}  // namespace

std::int32_t ApplyLayerFilter(Image& image, std::int32_t filter, std::uint8_t* recorded, LayerKind kind) {
    if (filter <= 0) return 0;
    // Only a repeated 3 gets past a standing filter: 1 on a recorded 1 returns 2.
    if (*recorded != 0 && !(filter == kInvert && *recorded == kInvert)) return 2;
    switch (filter) {
    case 1:
        image.Greyscale(nullptr);
        break;
    case 2:
        image.Greyscale(nullptr);
        image.ColourBalance(152, 128, 107, 24, 0, -4, nullptr);
        break;
    case kInvert:
        image.Invert(0, nullptr);
        // The second inversion restores the colours and lets another filter in.
        *recorded = *recorded == kInvert ? 0 : kInvert;
        // Leaves early, as the shared store below would write 3 over a record just cleared.
        return 0;
    case 5:
        if (kind == LayerKind::kSlot) image.ColourBalance(132, 132, 126, 8, 8, -9, nullptr);
        break;
    case 6:
        if (kind == LayerKind::kSlot) image.ColourBalance(125, 120, 131, -13, 2, 0, nullptr);
        break;
    // Takes 4 and 7 upward. The cap below keeps 256 from becoming 0 in a byte, which would read as
    // no filter.
    default:
        image.ApplyBrightness(kDarker, nullptr);
        break;
    }
    *recorded = static_cast<std::uint8_t>(filter > 255 ? 255 : filter);
    return 0;
}

void ApplyLayerFlips(Image& image, std::int32_t flipH, std::int32_t flipV, std::uint8_t* recordedH,
                     std::uint8_t* recordedV) {
    if (flipH) {
        *recordedH ^= 1;
        image.FlipHorizontal(nullptr);
    }
    if (flipV) {
        *recordedV ^= 1;
        image.FlipVertical(nullptr);
    }
}

std::int32_t LayerBlurRadius(std::int32_t radius) { return radius < 1 ? 1 : radius > 255 ? 255 : radius; }
