// TimeSpan: a length of time that a script, a saved state or a setting gives (a wait, a fade, a
// delay, a period), in milliseconds, or "until stopped" where the word has that meaning.
//
// A word becomes a span only through FromWord, which refuses a negative word and one past the
// longest span (or reads it as "until stopped" where the caller says so); there is no way from a
// raw integer besides it and the program's own constants (Of). Whatever takes a length takes a
// TimeSpan, so no word reaches the millisecond clock unchecked: a negative word read as unsigned
// would wait for weeks. Words that cross a module boundary stay words; the span begins where the
// engine reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

class TimeSpan {
public:
    // What a word means beside a number of milliseconds.
    enum class Endless : std::uint8_t {
        kNever,       // every word is a number of milliseconds
        kAtZero,      // 0: until stopped
        kBelowZero,   // any negative word: until stopped
    };

    // A day. The clock wraps after 49.7 days and compares times by their signed difference, so a
    // span must stay well under half of that; no script waits or fades for a day, and a word past
    // it is a mistake (a negative number taken unsigned, a flag in the wrong operand).
    static constexpr std::uint32_t kLongestMs = 24u * 60u * 60u * 1000u;

    // The one way from a word: empty when the word is refused.
    static std::optional<TimeSpan> FromWord(std::int32_t word, Endless endless = Endless::kNever);

    // The program's own lengths.
    template <std::uint32_t kMs>
    static constexpr TimeSpan Of() {
        static_assert(kMs <= kLongestMs, "a span of at most a day");
        return TimeSpan(kMs, false);
    }
    static constexpr TimeSpan Zero() { return TimeSpan(0, false); }
    static constexpr TimeSpan UntilStopped() { return TimeSpan(0, true); }

    constexpr bool IsEndless() const { return m_endless; }
    // The milliseconds of a span that ends (0 for one that runs until stopped).
    constexpr std::uint32_t Ms() const { return m_ms; }
    constexpr bool IsZero() const { return !m_endless && m_ms == 0; }
    // `count` times the span: the one way from a count and a span to a longer span. Empty when the
    // product passes the longest span; a span that runs until stopped stays so, and a count that
    // means "until stopped" is the caller's to read before it asks.
    std::optional<TimeSpan> Times(std::uint32_t count) const;
    // The sum of two spans (a length made of parts: a fade-in, a hold and a fade-out): empty past
    // the longest span; until stopped when either part is.
    std::optional<TimeSpan> Plus(TimeSpan other) const;

    // `parts` of the `whole` equal shares of an ending span, each share rounded down (parts at
    // most whole, so the result is no longer than the span).
    TimeSpan Share(std::uint32_t parts, std::uint32_t whole) const;

    constexpr bool operator==(const TimeSpan& other) const {
        return m_endless == other.m_endless && m_ms == other.m_ms;
    }
    constexpr bool operator!=(const TimeSpan& other) const { return !(*this == other); }

private:
    constexpr TimeSpan(std::uint32_t ms, bool endless) : m_ms(ms), m_endless(endless) {}

    std::uint32_t m_ms;
    bool m_endless;
};

// One length kept as its parts, in the order they run (a delay and a run; a fade-in, a hold and a
// fade-out). Parts that are each within a day could otherwise hold a wait for longer together:
// a length in parts is made only through Of, which adds the parts with Plus and refuses a sum past
// the longest span, so whatever keeps a length in parts keeps one of these and meets the clock
// with its checked parts and sums.
template <std::size_t kParts>
class SpanInParts {
public:
    static_assert(kParts >= 2, "a length of one part is a TimeSpan");

    // Empty when the parts together pass the longest span; until stopped when any part is.
    static std::optional<SpanInParts> Of(const std::array<TimeSpan, kParts>& parts) {
        std::array<TimeSpan, kParts> ends = parts;
        for (std::size_t i = 1; i < kParts; ++i) {
            const std::optional<TimeSpan> sum = ends[i - 1].Plus(parts[i]);
            if (!sum) return std::nullopt;
            ends[i] = *sum;
        }
        return SpanInParts(parts, ends);
    }
    // Every part zero: a length that takes no time.
    static constexpr SpanInParts Zero() { return SpanInParts(); }

    TimeSpan Part(std::size_t i) const { return m_parts[i]; }
    // The first `count` parts together (1 to kParts): a share of the checked whole.
    TimeSpan Through(std::size_t count) const { return m_ends[count - 1]; }
    TimeSpan Whole() const { return m_ends[kParts - 1]; }

private:
    constexpr SpanInParts() : SpanInParts(Zeros(std::make_index_sequence<kParts>())) {}
    constexpr explicit SpanInParts(const std::array<TimeSpan, kParts>& zeros) : m_parts(zeros), m_ends(zeros) {}
    SpanInParts(const std::array<TimeSpan, kParts>& parts, const std::array<TimeSpan, kParts>& ends)
        : m_parts(parts), m_ends(ends) {}
    template <std::size_t... kIndex>
    static constexpr std::array<TimeSpan, kParts> Zeros(std::index_sequence<kIndex...>) {
        return {{((void)kIndex, TimeSpan::Zero())...}};
    }

    std::array<TimeSpan, kParts> m_parts;
    std::array<TimeSpan, kParts> m_ends;
};
