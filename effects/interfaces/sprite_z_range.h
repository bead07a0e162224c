// The priority range of the sprite group a sprite effect works in: the front end (the smallest
// priority, where "bring to front" puts a sprite) and the back end. The scenario frame publishes
// its slot group's range right before it makes "sp_panime" or "sp_change", which read it when
// they are set up. One pair for the whole program; game thread only.
#pragma once

#include <cstdint>

namespace sprite_z_range {

struct Range {
    std::int32_t front = 0;
    std::int32_t back = 0;
};

inline Range& Current() {
    static Range range;
    return range;
}

}  // namespace sprite_z_range

inline void PublishSpriteZRange(std::int32_t front, std::int32_t back) {
    sprite_z_range::Current().front = front;
    sprite_z_range::Current().back = back;
}
inline std::int32_t SpriteZRangeFront() { return sprite_z_range::Current().front; }
inline std::int32_t SpriteZRangeBack() { return sprite_z_range::Current().back; }
