// The page-transition state of the scenario frame: whether a transition the frame started may
// still run, whether the slot arrays change with the pages, and the cached rule image. The rule
// mirroring switches and the endless quake filter's record live in the scenario state block,
// which the frame state keeps. Game thread only.
#pragma once

#include <cstdint>

#include "graphics/image/image.h"

struct TgsTransitionState {
    // 1 while a transition the frame started may still run on the front screen buffer.
    std::uint8_t running = 0;
    // 1 for every layer transition: the slot arrays change with the pages.
    std::uint8_t mode = 0;
    // The number of the rule picture in ruleImage; -1 none.
    std::int32_t ruleNumber = -1;
    // 8 bits per pixel; a running "rule" transition reads it, so it changes only after the
    // transition was finished.
    Image ruleImage;
};
