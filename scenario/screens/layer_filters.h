// The colour filters and mirrors the frame applies in place to a background or a slot image.
// Only one filter stands on an image at a time; filter 3 (inverted colours) is undone by a
// second filter 3, which also frees the image for another filter.
#pragma once

#include <cstdint>

class Image;

enum class LayerKind { kBackground, kSlot };

// Applies `filter` to the image and records it. 0: done, or filter 0 (or below), which applies
// nothing; 2: refused because another filter stands (nothing changes). Filters 5 and 6 only
// record themselves on a background; values 7 and above darken as 4 does and record the value
// (at most 255).
std::int32_t ApplyLayerFilter(Image& image, std::int32_t filter, std::uint8_t* recorded, LayerKind kind);

// A non-zero request toggles the recorded flag and mirrors the image.
void ApplyLayerFlips(Image& image, std::int32_t flipH, std::int32_t flipV, std::uint8_t* recordedH,
                     std::uint8_t* recordedV);

// The box-blur radius a request stands for: below 1 becomes 1, above 255 becomes 255.
std::int32_t LayerBlurRadius(std::int32_t radius);
