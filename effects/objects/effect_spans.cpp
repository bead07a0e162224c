#include "effects/objects/effect_spans.h"

#include <cstdint>

std::optional<TimeSpan> EffectPeriod(std::int32_t word) {
    if (word == 0) return TimeSpan::Of<1>();
    // The magnitude of the lowest word leaves 32 bits: it is refused as any span past a day.
    if (word == INT32_MIN) return std::nullopt;
    return TimeSpan::FromWord(word < 0 ? -word : word);
}

std::optional<TimeSpan> EffectCycles(TimeSpan period, std::int32_t cycles) {
    if (cycles <= 0) return TimeSpan::UntilStopped();
    return period.Times(static_cast<std::uint32_t>(cycles));
}

TimePoint PresentCycleStart(TimePoint start, TimePoint now, Elapsed elapsed, TimeSpan period) {
    const std::optional<TimeSpan> whole = period.Times(elapsed.Cycles(period));
    // More than a day of whole cycles passed unstepped: the present cycle starts now.
    return whole ? start.After(*whole) : now;
}
