/*
 * Builds spans from words and from other spans; a finite result past kLongestMs comes back empty
 * instead of being clamped or wrapped.
 */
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
    // Dividing first keeps the product at or below m_ms, so 32 bits are enough; the remainder is
    // lost, and 3 of 3 shares of 1000 ms give 999.
    return TimeSpan(parts * (m_ms / whole), false);
}

std::optional<TimeSpan> TimeSpan::Times(std::uint32_t count) const {
    if (m_endless) return *this;
    const std::uint64_t ms = static_cast<std::uint64_t>(m_ms) * count;
    if (ms > kLongestMs) return std::nullopt;
    return TimeSpan(static_cast<std::uint32_t>(ms), false);
}

std::optional<TimeSpan> TimeSpan::Plus(TimeSpan other) const {
    if (m_endless || other.m_endless) return UntilStopped();
    const std::uint64_t ms = static_cast<std::uint64_t>(m_ms) + other.m_ms;
    if (ms > kLongestMs) return std::nullopt;
    return TimeSpan(static_cast<std::uint32_t>(ms), false);
}
