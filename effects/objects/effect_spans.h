// The lengths the screen effects read from their set-up words, checked where they are read: a
// word past the longest span is refused (the effect's Setup fails), so no effect keeps a length
// that would hold a wait on it for weeks.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/runtime/time_point.h"
#include "framework/runtime/time_span.h"

// A period word of a layer effect: 0 counts as 1 ms, and a negative word is read as its
// magnitude (the effects that run a wave read its sign as the direction it travels). Empty when
// the magnitude passes the longest span.
std::optional<TimeSpan> EffectPeriod(std::int32_t word);

// The whole length of `cycles` periods (0 or less: until stopped), through the one checked
// product: empty when it passes the longest span.
std::optional<TimeSpan> EffectCycles(TimeSpan period, std::int32_t cycles);

// The start of the present cycle of `period` at `now`, `elapsed` after a cycle began at `start`:
// whole cycles passed at once move the start on together.
TimePoint PresentCycleStart(TimePoint start, TimePoint now, Elapsed elapsed, TimeSpan period);
