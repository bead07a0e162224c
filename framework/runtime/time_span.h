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

#include <cstdint>
#include <optional>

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
