/*
 * Checks the arithmetic of time lengths and clock readings at their limits: words turned into
 * spans, spans multiplied, added and divided into shares, and elapsed time measured against spans.
 * The word and product cases are table rows, each fed to one parameterised body that checks for
 * refusal first and reads the value only when there is one. The remaining cases are plain tests
 * with worked numbers. Two limits run through them: a finite span is at most one day, and clock
 * readings wrap at 32 bits.
 */
#include "framework/runtime/time_span.h"
#include "framework/runtime/time_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Endless = TimeSpan::Endless;

// Lets a row give a word by its bits: 0x80000000 becomes -2147483648, the lowest word.
constexpr std::int32_t WordOf(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// What a word must become: refused, a number of milliseconds, or until stopped.
struct SpanRow {
    // Also the test's name in GoogleTest, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* what;
    std::int32_t word;
    Endless endless;
    // When this is set the test body returns before it looks at the two fields below, so their
    // values in such rows are fillers.
    bool refused;
    bool untilStopped;
    // An endless span reports 0 here as well, so only untilStopped tells it from a span of no
    // time.
    std::uint32_t ms;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as the row
// type; otherwise failures would print raw bytes.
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

// 86,400,000 ms, which still fits a signed word: kDay + 1 is refused for its length and not for
// its sign.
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
    // Both report 0 ms, so equality has to take the endless state into account too.
    EXPECT_NE(TimeSpan::Zero(), TimeSpan::UntilStopped());
    // Each share is rounded down before it is counted: 4 of 6 shares of 11 ms is 4, not 7.
    EXPECT_EQ(4u, TimeSpan::FromWord(11)->Share(4, 6).Ms());
    // 800 / 8 is 100, times 5 is 500.
    EXPECT_EQ(TimeSpan::Of<500>(), TimeSpan::Of<800>().Share(5, 8));
    // The share of a day stays a span of at most a day.
    EXPECT_EQ(kDay, TimeSpan::Of<kDay>().Share(8, 8).Ms());
    EXPECT_TRUE(TimeSpan::UntilStopped().Share(1, 2).IsEndless());
}

// A count times a span: refused past a day, whatever the count's bits, and never wrapped.
struct ProductRow {
    const char* what;
    TimeSpan span;
    std::uint32_t count;
    bool refused;
    bool untilStopped;
    std::uint32_t ms;
};

void PrintTo(const ProductRow& row, std::ostream* os) { *os << row.what; }

class TimeSpanTimes : public ::testing::TestWithParam<ProductRow> {};

TEST_P(TimeSpanTimes, IsASpanOnlyWithinADay) {
    const ProductRow& row = GetParam();
    const std::optional<TimeSpan> product = row.span.Times(row.count);
    ASSERT_EQ(row.refused, !product.has_value());
    if (!product) return;
    EXPECT_EQ(row.untilStopped, product->IsEndless());
    EXPECT_EQ(row.ms, product->Ms());
}

// The edge is inclusive: 1000 ms x 86,400 is exactly a day and passes. A count of 0 gives an empty
// span, not a refusal, and an endless span stays endless when multiplied.
INSTANTIATE_TEST_SUITE_P(
    Products, TimeSpanTimes,
    ::testing::Values(
        ProductRow{"NoTimes", TimeSpan::Of<1000>(), 0, false, false, 0},
        ProductRow{"Once", TimeSpan::Of<1000>(), 1, false, false, 1000},
        ProductRow{"ADayExactly", TimeSpan::Of<1000>(), kDay / 1000, false, false, kDay},
        ProductRow{"PastADayByAMillisecond", TimeSpan::Of<kDay>(), 2, true, false, 0},
        ProductRow{"ASecondForEveryWordBit", TimeSpan::Of<1000>(), 0x7FFFFFFFu, true, false, 0},
        // 0x40000000 x 4 is 2^32: wrapped in 32 bits it would be an empty cycle.
        ProductRow{"WrapsTo0In32Bits", TimeSpan::Of<kDay>(), 0x40000000u, true, false, 0},
        ProductRow{"CountOfAllBits", TimeSpan::Of<1>(), 0xFFFFFFFFu, true, false, 0},
        ProductRow{"ZeroSpanAnyCount", TimeSpan::Zero(), 0xFFFFFFFFu, false, false, 0},
        ProductRow{"UntilStoppedStaysSo", TimeSpan::UntilStopped(), 3, false, true, 0}),
    [](const ::testing::TestParamInfo<ProductRow>& info) { return info.param.what; });

// The limit applies to the sum, not just to the parts: a day plus 1 ms is refused although each
// part is valid. One endless part makes the whole sum endless.
TEST(TimeSpan, ASumOfPartsIsBoundedLikeAProduct) {
    EXPECT_EQ(TimeSpan::Of<1500>(), *TimeSpan::Of<500>().Plus(TimeSpan::Of<1000>()));
    EXPECT_EQ(kDay, TimeSpan::Of<kDay - 1>().Plus(TimeSpan::Of<1>())->Ms());
    EXPECT_FALSE(TimeSpan::Of<kDay>().Plus(TimeSpan::Of<1>()).has_value());
    EXPECT_TRUE(TimeSpan::Of<5>().Plus(TimeSpan::UntilStopped())->IsEndless());
}

TEST(TimePoint, ElapsedTimeMeetsOnlySpansAcrossTheClocksWrap) {
    const TimePoint start = TimePoint::FromClock(0xFFFFFF00u);
    const TimePoint later = TimePoint::FromClock(0x00000100u);  // 512 ms on, past the wrap
    // The later reading is the smaller number, so comparing the raw values would put these two
    // points in the wrong order.
    EXPECT_TRUE(start.IsBefore(later));
    EXPECT_TRUE(later.HasReached(start));
    EXPECT_EQ(512u, later.Since(start).Ms());
    EXPECT_TRUE(start.Since(later).IsNone());  // a point before its start has no elapsed time
    // Adding wraps as well: 0xFFFFFF00 + 512 gives 0x00000100.
    EXPECT_EQ(later, start.After(TimeSpan::FromWord(512).value()));

    const Elapsed elapsed = later.Since(start);
    // The end counts as reached: 512 ms reaches a span of 512 but not one of 513.
    EXPECT_TRUE(elapsed.Reached(TimeSpan::FromWord(512).value()));
    EXPECT_FALSE(elapsed.Reached(TimeSpan::FromWord(513).value()));
    EXPECT_FALSE(elapsed.Reached(TimeSpan::UntilStopped()));
    // 512 x 256 / 1024 is 128.
    EXPECT_EQ(128, elapsed.Fraction(TimeSpan::Of<1024>(), 256));
    // Held at full scale once the span is over; unclamped it would be 1310.
    EXPECT_EQ(256, elapsed.Fraction(TimeSpan::Of<100>(), 256));
    // A span of no time counts as complete, which also keeps its length from being a divisor.
    EXPECT_EQ(256, elapsed.Fraction(TimeSpan::Zero(), 256));
    // An endless span has no end to approach, so its fraction stays at 0.
    EXPECT_EQ(0, elapsed.Fraction(TimeSpan::UntilStopped(), 256));
    // 512 ms is five whole cycles of 100, with 12 ms spent in the sixth.
    EXPECT_EQ(5u, elapsed.Cycles(TimeSpan::Of<100>()));
    EXPECT_EQ(12u, elapsed.Within(TimeSpan::Of<100>()).Ms());
    EXPECT_EQ(TimeSpan::Of<88>(), elapsed.Left(TimeSpan::Of<600>()));
    // Time past the end leaves nothing, where an unsigned 100 - 512 would wrap to a huge
    // remainder.
    EXPECT_TRUE(elapsed.Left(TimeSpan::Of<100>()).IsZero());
}

TEST(TimePoint, AFractionOfADayDoesNotOverflow) {
    // Five hours of a 256-step fade: 32 bits would wrap at about 4.66 h.
    const TimeSpan fiveHours = TimeSpan::Of<5u * 3600u * 1000u>();
    const TimePoint start = TimePoint::FromClock(1000);
    // 18,000,000 ms x 256 is 4,608,000,000, above the 32-bit limit of 4,294,967,295, so the
    // product needs a wider type.
    EXPECT_EQ(256, start.After(fiveHours).Since(start).Fraction(fiveHours, 256));
    EXPECT_EQ(128, start.After(fiveHours.Share(1, 2)).Since(start).Fraction(fiveHours, 256));
    // A whole day of elapsed time still converts back to a span, since the limit includes the day
    // itself.
    EXPECT_EQ(kDay, TimePoint::FromClock(0).After(TimeSpan::Of<kDay>()).Since(TimePoint::FromClock(0)).AsSpan().Ms());
}

}  // namespace
