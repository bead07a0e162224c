// The words TimeSpan::FromWord refuses where a length has no endless meaning, each named for a
// table's trace: a negative word read unsigned would wait for weeks, and one past a day is no
// script's or setting's length.
#pragma once

#include <cstdint>

#include "framework/runtime/time_span.h"

namespace testsupport {

struct RefusedSpanWord {
    const char* what;
    std::uint32_t word;
};

inline constexpr RefusedSpanWord kRefusedSpanWords[] = {
    {"-1", 0xFFFFFFFFu},
    {"the lowest word", 0x80000000u},
    {"the highest word", 0x7FFFFFFFu},
    {"a day and a millisecond", TimeSpan::kLongestMs + 1},
};

}  // namespace testsupport
