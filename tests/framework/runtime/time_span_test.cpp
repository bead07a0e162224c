#include "framework/runtime/time_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Endless = TimeSpan::Endless;

constexpr std::int32_t WordOf(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// What a word must become: refused, a number of milliseconds, or until stopped.
struct SpanRow {
    const char* what;
    std::int32_t word;
    Endless endless;
    bool refused;
    bool untilStopped;
    std::uint32_t ms;
};

void PrintTo(const SpanRow& row, std::ostream* os) { *os << row.what; }

class TimeSpanFromWord : public ::testing::TestWithParam<SpanRow> {};

TEST_P(TimeSpanFromWord, ReadsTheWordByItsKind) {
    const SpanRow& row = GetParam();
    const std::optional<TimeSpan> span = TimeSpan::FromWord(row.word, row.endless);
    ASSERT_EQ(!row.refused, span.has_value());
    if (!span) return;
    EXPECT_EQ(row.untilStopped, span->IsEndless());
    EXPECT_EQ(row.ms, span->Ms());
}

constexpr std::uint32_t kDay = 24u * 60u * 60u * 1000u;

// Waits, fades, delays and periods (no endless meaning); the quake's and the screen effects'
// lengths, where 0 runs until stopped; the loops', where any negative word does.
INSTANTIATE_TEST_SUITE_P(
    Words, TimeSpanFromWord,
    ::testing::Values(
        SpanRow{"PlainMinusOneIsRefused", -1, Endless::kNever, true, false, 0},
        SpanRow{"PlainLowestIsRefused", WordOf(0x80000000u), Endless::kNever, true, false, 0},
        SpanRow{"PlainHighestIsRefused", 0x7FFFFFFF, Endless::kNever, true, false, 0},
        SpanRow{"PlainPastADayIsRefused", WordOf(kDay + 1), Endless::kNever, true, false, 0},
        SpanRow{"PlainZeroIsNoTime", 0, Endless::kNever, false, false, 0},
        SpanRow{"PlainOne", 1, Endless::kNever, false, false, 1},
        SpanRow{"PlainADay", WordOf(kDay), Endless::kNever, false, false, kDay},
        SpanRow{"AtZeroZeroRunsUntilStopped", 0, Endless::kAtZero, false, true, 0},
        SpanRow{"AtZeroMinusOneIsRefused", -1, Endless::kAtZero, true, false, 0},
        SpanRow{"AtZeroLowestIsRefused", WordOf(0x80000000u), Endless::kAtZero, true, false, 0},
        SpanRow{"AtZeroHighestIsRefused", 0x7FFFFFFF, Endless::kAtZero, true, false, 0},
        SpanRow{"AtZeroOne", 1, Endless::kAtZero, false, false, 1},
        SpanRow{"BelowZeroMinusOneRunsUntilStopped", -1, Endless::kBelowZero, false, true, 0},
        SpanRow{"BelowZeroLowestRunsUntilStopped", WordOf(0x80000000u), Endless::kBelowZero, false, true, 0},
        SpanRow{"BelowZeroHighestIsRefused", 0x7FFFFFFF, Endless::kBelowZero, true, false, 0},
        SpanRow{"BelowZeroZeroIsNoTime", 0, Endless::kBelowZero, false, false, 0},
        SpanRow{"BelowZeroADay", WordOf(kDay), Endless::kBelowZero, false, false, kDay}),
    [](const ::testing::TestParamInfo<SpanRow>& info) { return info.param.what; });

TEST(TimeSpan, TheProgramsOwnSpansAndTheirShares) {
    static_assert(TimeSpan::Of<TimeSpan::kLongestMs>().Ms() == TimeSpan::kLongestMs, "a day is a span");
    EXPECT_TRUE(TimeSpan::Zero().IsZero());
    EXPECT_FALSE(TimeSpan::UntilStopped().IsZero());
    EXPECT_TRUE(TimeSpan::UntilStopped().IsEndless());
    EXPECT_NE(TimeSpan::Zero(), TimeSpan::UntilStopped());
    // Each share is rounded down before it is counted: 4 of 6 shares of 11 ms is 4, not 7.
    EXPECT_EQ(4u, TimeSpan::FromWord(11)->Share(4, 6).Ms());
    EXPECT_EQ(TimeSpan::Of<500>(), TimeSpan::Of<800>().Share(5, 8));
    // The share of a day stays a span of at most a day.
    EXPECT_EQ(kDay, TimeSpan::Of<kDay>().Share(8, 8).Ms());
    EXPECT_TRUE(TimeSpan::UntilStopped().Share(1, 2).IsEndless());
}

}  // namespace
