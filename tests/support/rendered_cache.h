// Whether a turned or zoomed sprite's rendered cache shows its picture as it is now: the cache
// is compared byte for byte with a fresh render of the picture by a sprite of the same filter,
// pivot, angle and zoom. A cache that missed a change of the picture shows the old pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"

namespace testsupport {

inline void ExpectCacheShowsThePicture(const Sprite& shown, Image* picture) {
    Sprite reference;
    ASSERT_EQ(0, reference.SetImage(picture, nullptr, 0, 0));
    reference.SetFilter(shown.Filter());
    reference.SetPivot(-1, shown.Pivot().x, shown.Pivot().y);
    ASSERT_EQ(1, reference.SetRotationZoom(shown.Angle(), shown.Zoom()));
    auto* const cache = const_cast<Image*>(shown.Cache());
    auto* const expected = const_cast<Image*>(reference.Cache());
    ASSERT_NE(nullptr, cache);
    ASSERT_EQ(expected->Width(), cache->Width());
    ASSERT_EQ(expected->Height(), cache->Height());
    for (std::int32_t y = 0; y < cache->Height(); ++y) {
        ASSERT_EQ(0, std::memcmp(expected->Row(y), cache->Row(y), 4 * static_cast<std::size_t>(cache->Width())))
            << "row " << y;
    }
}

}  // namespace testsupport
