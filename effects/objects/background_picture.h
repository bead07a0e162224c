// The picture an effect draws from: the canvas's background when it is a software image of 32-bit
// pixels that can be reached. Any other background is refused, and the look-up watch hears it.
#pragma once

#include <cstdint>

class Canvas;
class Image;

// Null for no canvas, no background or a background of another kind; the offsets are the
// canvas's background offsets when not null.
Image* BackgroundPicture(Canvas* canvas, std::int32_t* offsetX, std::int32_t* offsetY);
