// TimePoint and Elapsed: readings of the millisecond clock and the time between two of them.
//
// The clock (CurrentTimeMs) gives unsigned milliseconds that wrap after 49.7 days, so two
// readings are compared by their signed difference. What the clock gives is a TimePoint; a point
// minus an earlier point is an Elapsed; an Elapsed is compared, divided and taken modulo only
// with a TimeSpan. Neither converts from or compares with a plain integer, so a length that never
// became a TimeSpan (and so was never checked) cannot meet the clock. Words that cross a module
// boundary (a task's Step, a plug-in's pause) stay words; the engine's own code makes a point of
// them at once.
#pragma once

#include <cstdint>

#include "framework/runtime/time_span.h"

class Elapsed;

class TimePoint {
public:
    // A word of the millisecond clock: the clock's reading, a task's `now`, a saved time.
    static constexpr TimePoint FromClock(std::uint32_t word) { return TimePoint(word); }
    // The word again, for a slot or a file that keeps words.
    constexpr std::uint32_t ClockWord() const { return m_word; }

    // The time from `earlier` to this point; none when `earlier` is later than this point.
    Elapsed Since(TimePoint earlier) const;
    // Whether this point comes before `other` (by signed difference, so across the clock's wrap).
    constexpr bool IsBefore(TimePoint other) const {
        return static_cast<std::int32_t>(m_word - other.m_word) < 0;
    }
    // Whether `other` has come by this point.
    constexpr bool HasReached(TimePoint other) const { return !IsBefore(other); }

    // The point a span after this one; a span that runs until stopped never ends, and the caller
    // asks IsEndless before it asks for an end point.
    TimePoint After(TimeSpan span) const;
    TimePoint After(Elapsed elapsed) const;
    // The point `elapsed` before this one (a time base kept across a pause).
    TimePoint Before(Elapsed elapsed) const;

    constexpr bool operator==(TimePoint other) const { return m_word == other.m_word; }
    constexpr bool operator!=(TimePoint other) const { return m_word != other.m_word; }

private:
    explicit constexpr TimePoint(std::uint32_t word) : m_word(word) {}

    std::uint32_t m_word;
};

// The time between two readings: never negative, at most half the clock's range.
class Elapsed {
public:
    static constexpr Elapsed None() { return Elapsed(0); }

    // Whether the span has passed: never for a span that runs until stopped.
    bool Reached(TimeSpan span) const { return !span.IsEndless() && m_ms >= span.Ms(); }
    bool IsNone() const { return m_ms == 0; }

    // How much of `span` has passed, on a scale of `scale`: 0 at the start, `scale` at the end and
    // after it, in 64 bits so that no span of up to a day overflows. A zero span has passed at once
    // (`scale`); one that runs until stopped never has (0).
    std::int64_t Fraction(TimeSpan span, std::int64_t scale) const;
    // The same as a real, for a curve or a scale drawn along the span (no scale in 64 bits holds
    // a product of a count and a day): 0.0 at the start, 1.0 at the end and after it; a zero
    // span has passed at once, one that runs until stopped never has.
    double Part(TimeSpan span) const;
    // Whole spans that have passed (the span ends), and where the present one has come to.
    std::uint32_t Cycles(TimeSpan span) const;
    Elapsed Within(TimeSpan span) const;
    // The rest of `span` (none once it passed; a span that runs until stopped stays so).
    TimeSpan Left(TimeSpan span) const;
    // The elapsed time as a span (bounded like any span: a day at most).
    TimeSpan AsSpan() const;

    // Milliseconds, for a log line or for a script that reads the clock: never compared with a
    // length (compare with a TimeSpan above).
    constexpr std::uint32_t Ms() const { return m_ms; }

    constexpr bool operator==(Elapsed other) const { return m_ms == other.m_ms; }
    constexpr bool operator!=(Elapsed other) const { return m_ms != other.m_ms; }
    constexpr bool operator<(Elapsed other) const { return m_ms < other.m_ms; }

private:
    friend class TimePoint;
    explicit constexpr Elapsed(std::uint32_t ms) : m_ms(ms) {}

    std::uint32_t m_ms;
};

// Inline, so that a plug-in built from the task header (whose default slots meet the clock) needs
// none of the host's code.
inline Elapsed TimePoint::Since(TimePoint earlier) const {
    const std::int32_t difference = static_cast<std::int32_t>(m_word - earlier.m_word);
    return Elapsed(difference > 0 ? static_cast<std::uint32_t>(difference) : 0u);
}

inline TimePoint TimePoint::After(TimeSpan span) const { return TimePoint(m_word + span.Ms()); }

inline TimePoint TimePoint::After(Elapsed elapsed) const { return TimePoint(m_word + elapsed.Ms()); }

inline TimePoint TimePoint::Before(Elapsed elapsed) const { return TimePoint(m_word - elapsed.Ms()); }
