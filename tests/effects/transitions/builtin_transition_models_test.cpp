// The built-in transitions against per-pixel models written from their definitions, at the
// start, a quarter, half, three quarters and the end of the duration, drawn through Update and
// Draw as the present calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "effects/transitions/builtin_transitions.h"
#include "effects/transitions/transition_routines.h"
#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "tests/effects/transitions/transition_fixture.h"
#include "tools/content/elg_writer.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::PixelAt;
using transtest::Pixels;
using transtest::PixelsOf;
using transtest::TransitionFixture;

// The duration divides evenly by four, so the five sampled times below land on whole milliseconds.
// The first Update only sets the clock going: elapsed time is measured from kStart, which is far
// from 0 so that an absolute time taken for an elapsed one would show.
constexpr std::uint32_t kDuration = 400;
constexpr std::uint32_t kStart = 9000;
const std::uint32_t kTimes[] = {0, 100, 200, 300, 400};

// The plain mix of two pixels at ratio r: per colour channel a + floor((b - a) r / 256), alpha
// 0; ratio 0 and 255 are the pictures themselves.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t r) {
    // The ends return the whole pixel, top byte included, while ratios in between leave the top
    // byte 0.
    if (r == 0) return a;
    // Without this case the formula would stop short of b: from 0 to 255 at ratio 255 it gives
    // floor(255 * 255 / 256) = 254.
    if (r == 255) return b;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // The floor matters when the channel falls: from 200 to 100 at ratio 127 the change is
        // -49.6, which floors to -50 and gives 150, where truncation would give 151.
        const std::int32_t c = ca + static_cast<std::int32_t>(
                                        std::floor((cb - ca) * static_cast<double>(r) / 256));
        out |= static_cast<std::uint32_t>(c & 0xFF) << shift;
    }
    return out;
}

class ModelTest : public TransitionFixture {
protected:
    // Builds one transition from its parameter words and compares every pixel it draws with the
    // model at each of kTimes. The model is called after Update and Draw and also receives the
    // transition, so it can check the getters for that same moment.
    template <class Callback>
    void Run(const std::vector<std::int32_t>& words,
             const std::function<Pixels(std::uint32_t t, Callback&)>& model,
             const std::string& name) {
        auto t = Made<Callback>(words);
        // A failed ASSERT leaves only Run, not the test that called it, so the remaining
        // combinations of a loop still get their turn.
        ASSERT_NE(t, nullptr) << name;
        for (std::uint32_t at : kTimes) {
            // The same object goes through all the times in rising order, so state carried from
            // one frame to the next is tested too.
            t->Update(kStart + at);
            // The target is refilled with the sentinel before each draw; otherwise pixels left
            // from the previous frame could pass for drawn ones.
            ResetTarget();
            EXPECT_EQ(DrawWhole(*t), 0) << name << " at " << at;
            EXPECT_EQ(PixelsOf(m_target), model(at, *t)) << name << " at " << at;
        }
        // The status turns to -1 once the full duration has elapsed, and the last of kTimes is
        // exactly that moment.
        EXPECT_EQ(t->Status(), -1) << name;
    }
    // The coordinates are not checked here, so a model has to keep them inside the picture before
    // it asks for a pixel.
    std::uint32_t From(std::int32_t x, std::int32_t y) { return PixelAt(m_from, x, y); }
    std::uint32_t To(std::int32_t x, std::int32_t y) { return PixelAt(m_to, x, y); }
};

TEST_F(ModelTest, CrossMixesByTheProgress) {
    Run<CrossTransCallback>({kDuration}, [&](std::uint32_t at, CrossTransCallback&) {
        // The division truncates, giving the ratios 0, 63, 127, 191 and 255, so the first and last
        // frames are the unmixed pictures.
        const std::uint32_t r = at * 255 / kDuration;
        Pixels out;
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) out.push_back(Mix(From(x, y), To(x, y), r));
        return out;
    }, "cross");
}

// Where a scroll draws each picture: the upper one where it lies, else the lower one.
TEST_F(ModelTest, ScrollSlidesAndPushesInEveryDirection) {
    // Directions 0 to 3 move the pictures right, down, left and up. Style 0 slides the to picture
    // in over a still from picture, style 1 slides the from picture away from a still to picture,
    // and style 2 moves both together.
    for (std::int32_t direction : {0, 1, 2, 3})
        for (std::int32_t style : {0, 1, 2}) {
            const std::string name =
                "direction " + std::to_string(direction) + " style " + std::to_string(style);
            // The last word is the easing text; 0 stands for no text, which makes the progress
            // linear.
            Run<ScrollTransCallback>(
                {kDuration, direction, style, 0},
                [&](std::uint32_t at, ScrollTransCallback&) {
                    const std::int32_t range = (direction == 0 || direction == 2) ? m_width
                                                                                  : m_height;
                    // The progress is counted in pixels along the axis of movement, so a 16 pixel
                    // width gives 0, 4, 8, 12 and 16.
                    const std::int32_t p = static_cast<std::int32_t>(at * range / kDuration);
                    // The offset of the picture that slides in and of the one that slides out.
                    std::int32_t inX = 0, inY = 0, outX = 0, outY = 0;
                    // The two offsets differ by exactly one picture size, so the pictures meet
                    // without a gap: at p = 4 of 16 the incoming one lies at x = -12 and covers
                    // columns 0 to 3, and the outgoing one starts at column 4.
                    if (direction == 0) { inX = p - m_width; outX = p; }
                    else if (direction == 1) { inY = p - m_height; outY = p; }
                    else if (direction == 2) { inX = m_width - p; outX = -p; }
                    else { inY = m_height - p; outY = -p; }
                    const bool toMoves = style != 1, fromMoves = style != 0;
                    // A picture that does not move stays at offset 0 and covers the whole area.
                    const std::int32_t tx = toMoves ? inX : 0, ty = toMoves ? inY : 0;
                    const std::int32_t fx = fromMoves ? outX : 0, fy = fromMoves ? outY : 0;
                    auto inside = [&](std::int32_t x, std::int32_t y) {
                        return x >= 0 && y >= 0 && x < m_width && y < m_height;
                    };
                    Pixels out;
                    for (std::int32_t y = 0; y < m_height; ++y)
                        for (std::int32_t x = 0; x < m_width; ++x) {
                            // Subtracting a picture's offset turns a target position into a
                            // position in that picture. In these three styles at least one picture
                            // covers each pixel, so the sentinel branch below guards the model
                            // rather than describing a visible gap.
                            const bool onFrom = inside(x - fx, y - fy);
                            const bool onTo = inside(x - tx, y - ty);
                            // In style 1 the moving from picture is the upper one, so the to
                            // picture shows only where the other has already left: with direction
                            // 0 and p = 4, in columns 0 to 3.
                            const bool toOnTop = style != 1;
                            if (onTo && (toOnTop || !onFrom))
                                out.push_back(To(x - tx, y - ty));
                            else if (onFrom)
                                out.push_back(From(x - fx, y - fy));
                            else
                                out.push_back(transtest::kSentinel);
                        }
                    return out;
                },
                name);
        }
}

TEST_F(ModelTest, FadingScrollsBlendOnlyWhereTheUpperPictureLies) {
    // Styles 3 and 5 slide the to picture in fading, 4 slides the from picture out fading.
    for (std::int32_t style : {3, 4, 5}) {
        auto t = Made<ScrollTransCallback>({kDuration, 0, style, 0});
        ASSERT_NE(t, nullptr);
        t->Update(kStart);
        // A separate first Update at kStart is needed before this one, because the time of the
        // first call becomes the zero of the progress.
        t->Update(kStart + 200);  // p = 8 of 16
        ResetTarget();
        ASSERT_EQ(DrawWhole(*t), 0);
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                const std::uint32_t got = PixelAt(m_target, x, y);
                // In the faded half only a difference from the lower picture is required, not an
                // exact blend; the uncovered half must match to the pixel.
                if (style == 4) {
                    // The from picture lies at (8, 0) half faded over the to picture.
                    if (x < 8) EXPECT_EQ(got, To(x, y)) << x << "," << y;
                    else EXPECT_NE(got, To(x, y)) << x << "," << y;
                } else {
                    // The to picture lies at (-8, 0) half faded in over the from picture.
                    if (x >= 8) EXPECT_EQ(got, From(x, y)) << style << " " << x << "," << y;
                    else EXPECT_NE(got, From(x, y)) << style << " " << x << "," << y;
                }
            }
    }
}

// The progress runs over the 16 pixel width, so half the range is 8. The times for exponent 2 fit
// 16 * (t / 1000)^2, which is 7.998 at 707 ms and 8.02 at 708 ms; those for -2 fit the mirrored
// curve 16 * (1 - (1 - t / 1000)^2), which passes 8 between 292 and 293 ms.
TEST_F(ModelTest, ScrollEasingReachesHalfTheRangeLateWithTwoAndEarlyWithMinusTwo) {
    struct Case {
        const char* exponent;
        // The last millisecond with progress 7 and the first with progress 8; testing both sides
        // pins the curve to one millisecond.
        std::uint32_t before, reached;  // ms of 1000
    } cases[] = {{"2", 707, 708}, {"  +2.0e0x", 707, 708}, {"-2", 292, 293}, {"abc", 499, 500},
                 {nullptr, 499, 500},
                 // Digits, a point and an exponent only: "0x2" is 0 (linear), and the words
                 // a C library would take for infinity and not-a-number are no number at all.
                 {"0x2", 499, 500}, {"inf", 499, 500}, {"nan", 499, 500}, {"-nan", 499, 500},
                 {"2e", 707, 708}};
    for (const Case& c : cases) {
        // The word carries the address of the text, not a number. The texts are string literals,
        // so they stay valid for as long as the transition may read them.
        const std::int32_t text =
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(c.exponent));
        auto t = Made<ScrollTransCallback>({1000, 0, 0, text});
        ASSERT_NE(t, nullptr);
        t->Update(50);
        t->Update(50 + c.before);
        EXPECT_EQ(t->Progress(), 7) << (c.exponent ? c.exponent : "null");
        t->Update(50 + c.reached);
        EXPECT_EQ(t->Progress(), 8) << (c.exponent ? c.exponent : "null");
    }
}

TEST_F(ModelTest, MosaicFillsBlocksFromTheirTopLeftPixelByAlignment) {
    // Neither 13 nor 7 is a multiple of the block sizes 2 and 4, so partial blocks appear and the
    // alignments can be told apart.
    Make(13, 7);
    for (std::int32_t alignment : {0, 1, 2, 3, 4, 5})
        for (std::int32_t keep : {0, 1}) {
            const std::string name =
                "alignment " + std::to_string(alignment) + " keep " + std::to_string(keep);
            Run<MosaicTransCallback>(
                {kDuration, alignment, 4, keep},
                [&](std::uint32_t at, MosaicTransCallback&) {
                    // The range is twice the largest block of 4, so the sampled times give p = 0,
                    // 2, 4, 6 and 8.
                    const std::int32_t p = static_cast<std::int32_t>(at * 8 / kDuration);
                    const bool first = p < 4;
                    // The block grows on the from picture and shrinks on the to picture: the sizes
                    // are 0, 2, 4, 2 and 0, and the pictures change over at p = 4, where the
                    // blocks are coarsest.
                    const std::int32_t b = first ? p : 8 - p;
                    const std::int32_t w = m_width, h = m_height;
                    std::int32_t bw = b, bh = b;
                    // Keeping the aspect shortens the block along the smaller side of the area but
                    // never below 2: for 13 by 7 a block of 4 becomes 4 by 2, since 4 * 7 / 13 =
                    // 2, and a block of 2 stays 2 by 2, since 2 * 7 / 13 = 1 is raised.
                    if (keep && b >= 2) {
                        if (w < h) bw = std::max(2, b * w / h);
                        else bh = std::max(2, b * h / w);
                    }
                    // Alignment 5 is beyond the known ones and behaves as 0, the centred grid.
                    const std::int32_t a = alignment > 4 ? 0 : alignment;
                    // The width and height of the partial block at the left and top; 0 means that
                    // the grid starts with a whole block. Below block size 2 there is no grid, and
                    // the remainders must not be taken, because the size may be 0.
                    std::int32_t fw = 0, fh = 0;
                    if (b >= 2) {
                        if (a == 0) {
                            // Centred: with width 13 and block 2, (13 - 2) / 2 = 5 leaves a first
                            // column of 1 pixel; with block 4, (13 - 4) / 2 = 4 leaves none.
                            fw = bw < w ? ((w - bw) / 2) % bw : 0;
                            fh = bh < h ? ((h - bh) / 2) % bh : 0;
                        }
                        // Aligned to the right or bottom edge, the remainder moves to the start:
                        // 13 % 4 = 1, so one narrow column comes first and whole blocks end at the
                        // right edge.
                        if (a == 2 || a == 4) fw = w % bw;
                        if (a == 3 || a == 4) fh = h % bh;
                    }
                    // Gives the first coordinate of the block that holds v. With a first block of
                    // 1 and size 4, v = 6 gives 1 + 5 / 4 * 4 = 5; with no partial block it gives
                    // 4. Sizes 0 and 1 leave each pixel as it is.
                    auto origin = [](std::int32_t v, std::int32_t firstSize, std::int32_t size) {
                        if (size < 2) return v;
                        const std::int32_t f = firstSize ? firstSize : size;
                        return v < f ? 0 : f + (v - f) / size * size;
                    };
                    Pixels out;
                    for (std::int32_t y = 0; y < h; ++y)
                        for (std::int32_t x = 0; x < w; ++x) {
                            const std::int32_t ox = origin(x, fw, bw), oy = origin(y, fh, bh);
                            out.push_back(first ? From(ox, oy) : To(ox, oy));
                        }
                    return out;
                },
                name);
        }
}

TEST_F(ModelTest, MosaicWithTheLargestWordsStaysInRange) {
    auto t = Made<MosaicTransCallback>({kDuration, 1, 0x7FFFFFFF, 1});
    ASSERT_NE(t, nullptr);
    // The requested block size is cut to kLargestBlock before it is doubled, since twice
    // 0x7FFFFFFF would not fit in 32 signed bits.
    EXPECT_EQ(t->Range(), 2 * MosaicTransCallback::kLargestBlock);
    t->Update(kStart);
    t->Update(kStart + 100);
    // A quarter of a range of two largest blocks is half of one, still in the growing phase that
    // shows the from picture.
    EXPECT_EQ(t->Progress(), MosaicTransCallback::kLargestBlock / 2);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    // One block larger than the area: all of it the from picture's first pixel.
    EXPECT_EQ(PixelsOf(m_target), Pixels(m_width * m_height, From(0, 0)));
}

TEST_F(ModelTest, TransDrawsTheRoutineOverTheFromPictureForwardsAndReversed) {
    for (std::int32_t routine = 71; routine <= 82; ++routine)
        for (std::int32_t reverse : {0, 1}) {
            const std::string name =
                "routine " + std::to_string(routine) + (reverse ? " reversed" : "");
            Run<TransTransCallback>(
                {kDuration, routine, reverse},
                [&](std::uint32_t at, TransTransCallback&) {
                    // The routine's progress runs over 256 steps: 0, 64, 128, 192 and 256.
                    // Reversed, it counts down from 256 while the pictures keep their roles, so
                    // the sequence starts with the routine's final state.
                    std::int32_t p = static_cast<std::int32_t>(at * 256 / kDuration);
                    if (reverse) p = 256 - p;
                    // The expected picture comes from the same routine, so this test proves the
                    // choice of routine, the progress and the order of the pictures, not the
                    // routine's own pixels.
                    Image expected;
                    // An EXPECT is used because the lambda returns a value, and a failed ASSERT
                    // can return only from a void function.
                    EXPECT_EQ(expected.CopyFrom(&m_from, 0), 0);
                    RunTransitionEffect(routine, &expected, &m_to, p, 0, 0, 0, nullptr);
                    return PixelsOf(expected);
                },
                name);
        }
}

// The routine number is the low byte of its word: 300 draws routine 44.
TEST_F(ModelTest, TransReadsTheRoutineNumberAsAByte) {
    // 300 is 256 + 44, so keeping only the low byte leaves 44.
    Run<TransTransCallback>(
        {kDuration, 300, 0},
        [&](std::uint32_t at, TransTransCallback&) {
            Image expected;
            EXPECT_EQ(expected.CopyFrom(&m_from, 0), 0);
            RunTransitionEffect(44, &expected, &m_to, static_cast<std::int32_t>(at * 256 / kDuration),
                                0, 0, 0, nullptr);
            return PixelsOf(expected);
        },
        "word 300");
}

TEST_F(ModelTest, TransDrawsTheToPictureOntoTheTarget) {
    // Half way through the wipe from the left (80), the left half is the to picture.
    auto t = Made<TransTransCallback>({kDuration, 80, 0});
    ASSERT_NE(t, nullptr);
    t->Update(kStart);
    t->Update(kStart + 200);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    // This compares with the to picture directly, so unlike the tests built on RunTransitionEffect
    // it would notice if the routine itself drew wrongly.
    for (std::int32_t y = 0; y < m_height; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(m_target, x, y), To(x, y));
}

// The wave's row shift and colours, written from its definition with wide products.
struct WaveModel {
    std::int32_t amplitude, rowStep, shiftCap;
    // The wave phase of row 0, the crossfade ratio from 0 to 255, and the colour for pixels whose
    // source column falls outside the picture.
    std::uint32_t phase, ratio, edge;
};

WaveModel ModelWave(const MathTables& tables, std::uint32_t duration, std::uint32_t e,
                    std::int64_t mode, std::int64_t a, std::int64_t g, std::uint32_t c0,
                    std::uint32_t c1, std::int32_t height) {
    // A duration of at least 2 keeps half at 1 or more, so the division by half below is always
    // defined.
    const std::uint32_t d = duration < 2 ? 2 : duration, half = d / 2;
    const std::uint32_t elapsed = std::min(e, d);
    // Time folded about the middle: 100 and 300 ms of 400 both give 100, the middle gives 200, and
    // the end or anything later gives 0.
    const std::uint32_t tri = e < half ? e : (e < d ? d - e : 0);
    // The table holds 512 steps to a turn, so subtracting 128 reads it as a sine. The mask wraps
    // the negative index: time 0 reads entry 384, which is 0, and the middle reads entry 0, which
    // is 65536 or 1.0. The wave therefore swells from nothing and dies away again.
    const std::int64_t s = tables.CosFixed()[(std::uint64_t{tri} * 128 / half - 128) & 511];
    WaveModel m{};
    // Division truncates towards zero, so 1 is taken off when the remainder is negative to get a
    // floor: a product of -1 gives -1, not 0.
    m.amplitude = static_cast<std::int32_t>(a * s / 65536 - ((a * s) % 65536 < 0 ? 1 : 0));
    // A negative mode steps as mode 3 does but, being below 3, starts from the middle row.
    const bool plain = mode <= 2;
    // Modes 3 and -1 keep the step constant, mode 0 lets it swell with the amplitude, mode 1 runs
    // it down to 0 and mode 2 up from 0. At 100 of 400 ms with g = 9000, mode 1 gives 6750 and
    // mode 2 gives 2250.
    std::int64_t step = g;
    if (mode == 0) step = (g * s) >> 16;
    if (mode == 1) step = g * (d - elapsed) / d;
    if (mode == 2) step = g * elapsed / d;
    m.rowStep = static_cast<std::int32_t>(step);
    // The plain modes choose the phase so that row height / 2 lands on 0 and stays unshifted. Mode
    // 3 lets the phase travel with time: at 100 ms it is 2250 * 5 = 11250. The products are
    // unsigned so that large words wrap around instead of overflowing.
    m.phase = plain ? 0u - static_cast<std::uint32_t>(height / 2) * static_cast<std::uint32_t>(m.rowStep)
                    : static_cast<std::uint32_t>(g * elapsed / d) * static_cast<std::uint32_t>(a);
    m.ratio = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::uint64_t{elapsed} * 255 / d), 255);
    // The weight is ratio + 1 so that 255 becomes 256 and reaches c1 exactly, unlike Mix, which
    // needs a special case for its end. At the middle the weight is 128, and 0xFF102030 towards
    // 0xFF405060 gives 0xFF283848.
    const std::int32_t w = m.ratio == 0 ? 0 : static_cast<std::int32_t>(m.ratio) + 1;
    m.edge = c0 & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t x = (c0 >> shift) & 0xFF, y = (c1 >> shift) & 0xFF;
        m.edge |= static_cast<std::uint32_t>(x + (y - x) * w / 256) << shift;
    }
    return m;
}

TEST_F(ModelTest, WaveShiftsRowsWhileCrossfadingInEveryStepMode) {
    for (std::int32_t mode : {0, 1, 2, 3, -1})
        Run<WaveTransCallback>(
            {kDuration, mode, 5, 9000, static_cast<std::int32_t>(0xFF102030),
             static_cast<std::int32_t>(0xFF405060)},
            [&](std::uint32_t at, WaveTransCallback& wave) {
                const WaveModel m = ModelWave(m_tables, kDuration, at, mode, 5, 9000, 0xFF102030,
                                              0xFF405060, m_height);
                // The getters are compared first, so a failure tells whether the wave's parameters
                // or its drawing went wrong.
                EXPECT_EQ(wave.Amplitude(), m.amplitude) << mode << " at " << at;
                EXPECT_EQ(wave.RowStep(), m.rowStep) << mode << " at " << at;
                EXPECT_EQ(wave.StartPhase(), m.phase) << mode << " at " << at;
                Pixels out;
                for (std::int32_t y = 0; y < m_height; ++y) {
                    // The phase of this row, allowed to wrap at 32 bits. The shift by 9 below
                    // turns it into a table index, so 262144 units make a full wave and a step of
                    // 9000 spreads one over about 29 rows.
                    const std::uint32_t c = m.phase + static_cast<std::uint32_t>(y) *
                                                          static_cast<std::uint32_t>(m.rowStep);
                    std::int64_t shift =
                        (std::int64_t{m_tables.CosFixed()[((c >> 9) - 128) & 511]} * m.amplitude) >> 16;
                    // A shift of a full width already puts every source column outside the
                    // picture, so limiting it changes no pixel.
                    shift = std::clamp<std::int64_t>(shift, -m_width, m_width);
                    for (std::int32_t x = 0; x < m_width; ++x) {
                        // A positive shift moves the row to the right, so the source column lies
                        // to the left of the target column.
                        const std::int64_t sx = x - shift;
                        if (sx < 0 || sx >= m_width)
                            out.push_back(m.edge);
                        else
                            out.push_back(Mix(From(static_cast<std::int32_t>(sx), y),
                                              To(static_cast<std::int32_t>(sx), y), m.ratio));
                    }
                }
                return out;
            },
            "wave mode " + std::to_string(mode));
}

TEST_F(ModelTest, WaveDurationsZeroAndOneRunAsTwo) {
    for (std::int32_t duration : {0, 1}) {
        auto t = Made<WaveTransCallback>({duration, 3, 4, 100, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Duration().Ms(), 2u);
        t->Update(kStart);
        EXPECT_EQ(t->Status(), 0);
        t->Update(kStart + 1);
        // One of two milliseconds gives 255 / 2 = 127, which shows that the ratio uses the raised
        // duration.
        EXPECT_EQ(t->Ratio(), 127u);
        EXPECT_EQ(t->Status(), 0);
        t->Update(kStart + 2);
        EXPECT_EQ(t->Status(), -1);
    }
}

TEST_F(ModelTest, WaveWithTheLargestWordsShiftsWholeRowsToTheEdgeColour) {
    // Both edge colours are the same, so the expected edge does not depend on the crossfade ratio.
    auto t = Made<WaveTransCallback>({kDuration, 0, 0x7FFFFFFF, 0x7FFFFFFF,
                                      static_cast<std::int32_t>(0xFF0000FF),
                                      static_cast<std::int32_t>(0xFF0000FF)});
    ASSERT_NE(t, nullptr);
    t->Update(kStart);
    t->Update(kStart + 200);  // the middle: the full amplitude
    // At the middle the sine is exactly 65536, so the amplitude equals its word; the product needs
    // about 47 bits and must be formed in 64.
    EXPECT_EQ(t->Amplitude(), 0x7FFFFFFF);
    EXPECT_EQ(t->RowStep(), 0x7FFFFFFF);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    const WaveModel m = ModelWave(m_tables, kDuration, 200, 0, 0x7FFFFFFF, 0x7FFFFFFF,
                                  0xFF0000FF, 0xFF0000FF, m_height);
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::uint32_t c = m.phase + static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(m.rowStep);
        const std::int64_t shift =
            (std::int64_t{m_tables.CosFixed()[((c >> 9) - 128) & 511]} * m.amplitude) >> 16;
        // Rows with a smaller shift are skipped. The middle row is one of them, since its phase is
        // 0 in this mode.
        if (shift >= m_width || shift <= -m_width)
            for (std::int32_t x = 0; x < m_width; ++x)
                EXPECT_EQ(PixelAt(m_target, x, y), 0xFF0000FFu) << x << "," << y;
    }
}

TEST_F(ModelTest, ToneWashesTheColourPlainAndReversed) {
    for (std::int32_t reverse : {0, 1}) {
        auto t = Made<ToneTransCallback>({kDuration, static_cast<std::int32_t>(0x20FF8000), reverse});
        ASSERT_NE(t, nullptr);
        // Starts at the value opposite to the expected last progress, so the check after the loop
        // holds only if the progress really crossed the whole range.
        std::uint8_t previous = reverse ? 255 : 0;
        for (std::uint32_t at : kTimes) {
            t->Update(kStart + at);
            const std::uint8_t p = static_cast<std::uint8_t>(at * 255 / kDuration);
            // Forwards the progress is 0, 63, 127, 191 and 255; reversed it is 255, 192, 128, 64
            // and 0.
            EXPECT_EQ(t->Progress(), reverse ? 255 - p : p);
            ResetTarget();
            ASSERT_EQ(DrawWhole(*t), 0);
            // Between the ends the colour lies over the picture, the picture's alpha kept.
            if (t->Progress() != 0 && t->Progress() != 255)
                for (std::int32_t y = 0; y < m_height; ++y)
                    for (std::int32_t x = 0; x < m_width; ++x) {
                        // The top byte of the colour word, 0x20, must not reach the target.
                        EXPECT_EQ(PixelAt(m_target, x, y) >> 24, 0xFFu);
                        EXPECT_NE(PixelAt(m_target, x, y), From(x, y));
                    }
            previous = t->Progress();
        }
        EXPECT_EQ(previous, reverse ? 0 : 255);
    }
}

// Rule pictures as the game ships them, 8-bit ELG files (RULE000.ELG a ramp along the rows,
// RULE001.ELG a two-level checker, RULE002.ELG one level), loaded by LoadIndexed.
std::int32_t LoadRule(Image& rule, int pattern, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> levels;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            levels.push_back(pattern == 0   ? static_cast<std::uint8_t>(x * 255 / (width - 1))
                             : pattern == 1 ? (((x + y) & 1) ? 200 : 40)
                                            : 128);
    std::vector<std::uint32_t> grey(256);
    // Multiplying by 0x010101 copies the level into all three colour channels, so palette entry i
    // is the grey of level i.
    for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    const std::vector<std::uint8_t> file = testsupport::EncodeElgPicture(
        8, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), {}, grey,
        levels);
    return rule.LoadIndexed(nullptr, file.data(), static_cast<std::int32_t>(file.size()), 0);
}

TEST_F(ModelTest, RuleEndsAreThePicturesForEachRuleAndVagueness) {
    ImageLoaderHost host;
    ASSERT_EQ(host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                   ElgImageLoader::kTypeString, 1, nullptr, nullptr, nullptr),
              0);
    g_imageLoaderHost = &host;
    // The ramp holds the extreme levels 0 and 255, the first that would fail to be wholly the from
    // or the to picture at the ends, and a vagueness of 64 widens the transition around each
    // level.
    for (int pattern : {0, 1, 2})
        for (std::int32_t vagueness : {0, 64}) {
            const std::string name = "RULE00" + std::to_string(pattern) + ".ELG vagueness " +
                                     std::to_string(vagueness);
            Image rule;
            ASSERT_EQ(LoadRule(rule, pattern, m_width, m_height), 0) << name;
            // The rule must stay indexed at 8 bits, because its bytes serve as levels and not as
            // colours.
            ASSERT_EQ(rule.Depth(), 8);
            // The word carries the address of the rule picture. The rule is declared before the
            // transition, so it is destroyed after it and outlives its use.
            const std::int32_t word =
                static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&rule));
            auto t = Made<RuleTransCallback>({kDuration, word, vagueness});
            ASSERT_NE(t, nullptr);
            t->Update(kStart);
            ResetTarget();
            ASSERT_EQ(DrawWhole(*t), 0);
            EXPECT_EQ(PixelsOf(m_target), PixelsOf(m_from)) << name;
            // Half way only coverage is required: each pixel must have been drawn, with whatever
            // mixture the rule gives.
            t->Update(kStart + 200);
            ResetTarget();
            ASSERT_EQ(DrawWhole(*t), 0);
            for (std::int32_t y = 0; y < m_height; ++y)
                for (std::int32_t x = 0; x < m_width; ++x)
                    EXPECT_NE(PixelAt(m_target, x, y), transtest::kSentinel) << name;
            t->Update(kStart + kDuration);
            ResetTarget();
            ASSERT_EQ(DrawWhole(*t), 0);
            EXPECT_EQ(PixelsOf(m_target), PixelsOf(m_to)) << name;
        }
    g_imageLoaderHost = nullptr;
}

TEST_F(ModelTest, RotAxisClearsTheBandsAndDrawsThePictureInsideTheProjectedQuad) {
    Make(16, 8);
    for (std::int32_t axis : {0, 1, 2, 3, 4}) {
        auto t = Made<RotAxisTransCallback>({kDuration, axis});
        ASSERT_NE(t, nullptr);
        for (std::uint32_t at : kTimes) {
            t->Update(kStart + at);
            const std::int32_t p = static_cast<std::int32_t>(at * 256 / kDuration);
            ResetTarget();
            ASSERT_EQ(DrawWhole(*t), 0);
            // At both ends the picture lies flat and must be an exact copy, so the projection
            // checks are left out.
            if (p == 0 || p == 256) {
                EXPECT_EQ(PixelsOf(m_target), PixelsOf(p == 0 ? m_from : m_to)) << axis;
                continue;
            }
            // The corners from the definition, with the program's cosine table (whose quarter
            // turn is exactly 0, where the library cosine leaves a trace that truncation shows).
            const std::int32_t a = p > 128 ? p + 256 : p;
            const double c = m_tables.CosFloat()[a & 511];
            const double s = m_tables.CosFloat()[(a - 128) & 511];
            // The corners in the order top left, top right, bottom left, bottom right, with y
            // pointing up.
            const double unit[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            POINT q[4];
            for (int i = 0; i < 4; ++i) {
                double x = unit[i][0], y = unit[i][1], z = 0;
                const int ax = axis > 3 ? 3 : axis;
                // The depth is taken before x is shortened; in the other order it would be
                // computed from the already turned x.
                if (ax == 0) { z = -x * s; x *= c; }
                if (ax == 1) { z = x * s; x *= c; }
                if (ax == 2) { z = y * s; y *= c; }
                if (ax == 3) { z = -y * s; y *= c; }
                // With depth 0 the factor 2 / (z + 2) is 1 and the picture fills the area. For
                // axis 0 at p = 64 in 16 by 8, the top left corner recedes to (3, 1) and the top
                // right one comes forward to (16, -2), beyond the area. The conversion truncates
                // towards zero.
                q[i].x = static_cast<LONG>(m_width / 2 * (2 * x / (z + 2) + 1));
                q[i].y = static_cast<LONG>(m_height / 2 * (1 - 2 * y / (z + 2)));
            }
            POINT got[4];
            RotAxisTransCallback::ProjectCorners(a, static_cast<std::uint8_t>(std::min(axis, 3)),
                                                 m_width, m_height, got);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(got[i].x, q[i].x) << axis << " " << p << " corner " << i;
                EXPECT_EQ(got[i].y, q[i].y) << axis << " " << p << " corner " << i;
            }
            // The lower of the two top corners and the higher of the two bottom ones bound the
            // rows that lie inside the quad at every column.
            const std::int32_t top = std::max(q[0].y, q[1].y), bottom = std::min(q[2].y, q[3].y);
            const std::uint8_t pictureTop = p <= 128 ? transtest::kFromTop : transtest::kToTop;
            // The source pixels carry the picture's mark in the top byte and two 12-bit
            // coordinates below it, so a drawn pixel can be recognised without knowing which
            // source position the quad primitive sampled.
            auto fromPicture = [&](std::uint32_t v) {
                return v >> 24 == pictureTop && (v & 0xFFF) < static_cast<std::uint32_t>(m_width) &&
                       ((v >> 12) & 0xFFF) < static_cast<std::uint32_t>(m_height);
            };
            // The box around all four corners; beyond it nothing of the quad can be drawn, so
            // those pixels must be cleared to 0.
            const std::int32_t minX = std::min(q[0].x, q[2].x), maxX = std::max(q[1].x, q[3].x);
            const std::int32_t minY = std::min(q[0].y, q[1].y), maxY = std::max(q[2].y, q[3].y);
            for (std::int32_t y = 0; y < m_height; ++y)
                for (std::int32_t x = 0; x < m_width; ++x) {
                    const std::uint32_t v = PixelAt(m_target, x, y);
                    // The quad primitive's own edge rules decide its outermost pixels, and
                    // where the quad passes the area's edge it leaves the area's last column
                    // undrawn; one pixel in from both every pixel is the picture.
                    const std::int32_t innerLeft = std::max(q[0].x, q[2].x);
                    const std::int32_t innerRight = std::min<std::int32_t>({q[1].x, q[3].x, m_width});
                    const bool inner = y > top && y < std::min(bottom, m_height) - 1 &&
                                       x > innerLeft && x < innerRight - 1;
                    const bool outside = x < minX || x >= maxX || y < minY || y >= maxY;
                    if (inner)  // inside the quad: the picture
                        EXPECT_TRUE(fromPicture(v)) << axis << " p " << p << " at " << x << "," << y << " " << std::hex << v << std::dec;
                    else if (outside)  // outside the quad: the cleared bands
                        EXPECT_EQ(v, 0u) << axis << " p " << p << " at " << x << "," << y;
                    else  // under the slanted edges: cleared, drawn on, or left to the
                          // quad primitive's edge rule
                        EXPECT_TRUE(v == 0 || fromPicture(v) || v == transtest::kSentinel) << axis << " p " << p << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(ModelTest, RotAxisHalfWayAboutTheVerticalAxisClearsTheWholeArea) {
    auto t = Made<RotAxisTransCallback>({kDuration, 0});
    ASSERT_NE(t, nullptr);
    t->Update(kStart);
    t->Update(kStart + 200);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    // A quarter turn makes the cosine 0, so the left and right corners fall on the same column and
    // the quad has no width; the cleared background is all that remains.
    EXPECT_EQ(PixelsOf(m_target), Pixels(m_width * m_height, 0u));
}

TEST_F(ModelTest, RotAxisIdentityFramesCopyOddSizesExactly) {
    // Odd sizes show why flat frames need a copy: halving 13 and 7 truncates to 6 and 3, so
    // projected corners would span only 12 by 6 and lose the last column and row.
    Make(13, 7);
    auto t = Made<RotAxisTransCallback>({kDuration, 2});
    ASSERT_NE(t, nullptr);
    t->Update(kStart);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    EXPECT_EQ(PixelsOf(m_target), PixelsOf(m_from));
    t->Update(kStart + kDuration);
    ResetTarget();
    ASSERT_EQ(DrawWhole(*t), 0);
    EXPECT_EQ(PixelsOf(m_target), PixelsOf(m_to));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
