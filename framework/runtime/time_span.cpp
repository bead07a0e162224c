#include "framework/runtime/time_span.h"

std::optional<TimeSpan> TimeSpan::FromWord(std::int32_t word, Endless endless) {
    if (word == 0 && endless == Endless::kAtZero) return UntilStopped();
    if (word < 0) {
        if (endless == Endless::kBelowZero) return UntilStopped();
        return std::nullopt;
    }
    const std::uint32_t ms = static_cast<std::uint32_t>(word);
    if (ms > kLongestMs) return std::nullopt;
    return TimeSpan(ms, false);
}

TimeSpan TimeSpan::Share(std::uint32_t parts, std::uint32_t whole) const {
    if (m_endless || whole == 0 || parts > whole) return *this;
    return TimeSpan(parts * (m_ms / whole), false);
}
