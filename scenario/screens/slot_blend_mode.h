// How a sprite of the frame's character slots draws its picture, on the page and in a history
// snapshot alike.
#pragma once

#include <cstdint>

#include "graphics/image/image.h"

// A picture with an alpha channel (a character drawn with transparency: a 32-bit ELG or BMP)
// blends by its alpha (mode 2), so its clear parts show what lies behind; any other picture is
// copied made opaque (mode 1). Below full opacity both blend with the sprite's opacity.
inline std::uint8_t SlotBlendMode(const Image& picture) { return picture.HasAlpha() ? 2 : 1; }
