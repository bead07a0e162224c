// The records of the scenario screen's layers: one BackgroundLayer per page and the sprite
// slots of the three slot groups. The frame owns both pages' records for its whole life and
// reaches them through per-page pointers, which a page exchange swaps, so that the record of
// what is shown always belongs to page 0. Game thread only.
#pragma once

#include <cstdint>

#include "graphics/image/image.h"

class QadAnimation;
class Sprite;

struct BackgroundLayer {
    static constexpr std::size_t kNameSize = 32;

    // Image file name, empty = no image; at most 31 characters.
    char name[kNameSize] = {};
    // QAD file name of the background animation, empty = none.
    char animeName[kNameSize] = {};
    // 0 none, 1 or 2: the tint class the background list gives the name.
    std::int32_t tintClass = 0;
    // What the canvas shows where there is no image (0xRRGGBB).
    std::uint32_t colour = 0;
    std::uint8_t frozen = 0;
    std::uint8_t filter = 0;
    std::uint8_t flipH = 0;
    std::uint8_t flipV = 0;
    std::uint8_t letterbox = 0;
    std::uint8_t blur = 0;
    // Source offset of the image, or the centre of a rotation.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Source rectangle shown scaled to the screen; left -1 = none.
    std::int32_t rect[4] = {-1, 0, 0, 0};
    // Zoom of a rotation, 0 = no rotation; angle in 1/512 of a turn.
    float zoom = 0.0f;
    std::int32_t angle = 0;
    std::int32_t animePlaying = 0;
    std::int32_t animeRange = 0;
    std::int32_t animeFrame = 0;
    // The decoded background; may be the same object as the other page's image.
    Image* image = nullptr;  // held: own
    // 1024 x 576, made on the first freeze.
    Image snapshot;
    // Effect handles: a live effect or null; the effect clears its handle when it ends.
    void* effect = nullptr;  // held: owner-slot
    void* quakeEffect = nullptr;  // held: owner-slot
    void* animeEffect = nullptr;  // held: owner-slot
    QadAnimation* anime = nullptr;  // held: own
};

struct SpriteSlot {
    static constexpr std::size_t kNameSize = 32;
    static constexpr std::size_t kAnimationNameSize = 48;

    // Upper-cased image file name; empty = none.
    char name[kNameSize] = {};
    // -1 empty; 0-6 a character of the voice table; 7 an image that is no character.
    std::int32_t character = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // 512 - origin x and 576 - origin y of the image.
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::uint32_t z = 0;
    std::uint8_t filter = 0;
    std::uint8_t flipH = 0;
    std::uint8_t flipV = 0;
    std::uint8_t blur = 0;
    std::uint8_t alpha = 255;
    // End state of a sprite effect: zoom (0 none), angle, pivot x, pivot y.
    float effectZoom = 0.0f;
    std::int32_t effectAngle = 0;
    std::int32_t effectPivotX = 0;
    std::int32_t effectPivotY = 0;
    // 0 none, 1 a persistent sp_panime, 2 a persistent sp_parts.
    std::int32_t animation = 0;
    std::int32_t animationArg = 0;
    char animationName[kAnimationNameSize] = {};
    Image* image = nullptr;  // held: own
    Sprite* sprite = nullptr;  // held: own
    void* effect = nullptr;  // held: owner-slot
};

// A slot group: its slots for both pages (the first half page 0, the second page 1).
struct SlotGroup {
    static constexpr std::int32_t kMaxSlots = 5;
    std::int32_t count = 0;
    std::uint32_t zBase = 0;
    SpriteSlot slots[2 * kMaxSlots];
    SpriteSlot* pages[2 * kMaxSlots] = {};  // held: same-owner
};
