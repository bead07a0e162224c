/*
 * Measures elapsed time against a span; the early returns settle endless and zero spans, so no
 * division or modulo meets a zero.
 */
#include "framework/runtime/time_point.h"

std::int64_t Elapsed::Fraction(TimeSpan span, std::int64_t scale) const {
    if (span.IsEndless()) return 0;
    if (m_ms >= span.Ms()) return scale;
    return static_cast<std::int64_t>(m_ms) * scale / static_cast<std::int64_t>(span.Ms());
}

double Elapsed::Part(TimeSpan span) const {
    if (span.IsEndless()) return 0.0;
    if (m_ms >= span.Ms()) return 1.0;
    return static_cast<double>(m_ms) / static_cast<double>(span.Ms());
}

std::uint32_t Elapsed::Cycles(TimeSpan span) const {
    if (span.IsEndless() || span.Ms() == 0) return 0;
    return m_ms / span.Ms();
}

Elapsed Elapsed::Within(TimeSpan span) const {
    if (span.IsEndless() || span.Ms() == 0) return *this;
    return Elapsed(m_ms % span.Ms());
}

TimeSpan Elapsed::Left(TimeSpan span) const {
    if (span.IsEndless() || m_ms >= span.Ms()) return span.IsEndless() ? span : TimeSpan::Zero();
    // Here m_ms is below span.Ms(), so the difference lies between 1 and a day and FromWord cannot
    // come back empty: 400 of 1000 ms leaves 600.
    return *TimeSpan::FromWord(static_cast<std::int32_t>(span.Ms() - m_ms));
}

TimeSpan Elapsed::AsSpan() const {
    const std::uint32_t ms = m_ms > TimeSpan::kLongestMs ? TimeSpan::kLongestMs : m_ms;
    return *TimeSpan::FromWord(static_cast<std::int32_t>(ms));
}
