/*
 * Checks a wave-shaped displacement of the background against a second calculation of the same
 * picture. The builder tests call BuildHazeTable directly; the fixture tests start the effect,
 * step the clock and compare the shown pixels with a picture read from the source through a model
 * table. ModelTable gives the displacements, Haze turns them into a picture for one table index
 * and one strength, and the index and strength for a given time are worked out in the tests. The
 * cosines come through the global g_mathTables, so a test that swaps it puts the old pointer back.
 */
#include "effects/objects/bg_haze_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/runtime/time_span.h"
#include "tests/effects/bg_cache_effect_fixture.h"
#include "tests/support/math_constants.h"
#include "tests/support/text_mutator.h"

namespace bgtest {
namespace {

struct HazeWords {
    const char* text = "(1,0,10)";
    std::int32_t length = 64, period = 1000, sustain = 0, fadeIn = 0, fadeOut = 0, edgeFill = 1,
                 count = 0;
    // The order is the one Setup reads, with the text first and the count last; a word moved here
    // would silently change the meaning of the others.
    std::vector<std::int32_t> Words() const {
        return {TextWord(text), length, period, sustain, fadeIn, fadeOut, edgeFill, count};
    }
};

// Held in 64 bits because an amplitude of 0x7FFFFFFF times a 16.16 cosine needs about 47 bits
// before the sum is even formed.
struct Triple {
    std::int64_t f, p, a;
};

class BgHazeTest : public BgCacheEffectTest {
protected:
    std::int32_t StartHaze(const HazeWords& w) { return Start(new BgHazeEffect, w.Words()); }

    // Entry j: the mean over the triples of a x cos((f j / N turns) + p / 512 turns) in 16.16,
    // rounded down to pixels.
    std::vector<std::int32_t> ModelTable(const std::vector<Triple>& triples, std::int64_t n) {
        std::vector<std::int32_t> table;
        for (std::int64_t j = 0; j < n; ++j) {
            std::int64_t sum = 0;
            // The mask wraps the phase into one turn of 512 steps: (3, 100, 4) at entry 10 of 20
            // gives 768 + 100 = 868, which reads step 356.
            for (const Triple& t : triples)
                sum += t.a * m_tables.CosFixed()[(t.f * j * 512 / n + t.p) & 511];
            // The floor matters for negative means: -0.5 pixel becomes -1, where a cast alone
            // would give 0 and flatten the wave around its zero crossings.
            table.push_back(static_cast<std::int32_t>(
                std::floor(static_cast<double>(sum) / static_cast<double>(triples.size()) /
                           65536.0)));
        }
        return table;
    }
    // The picture at table index `index` and strength s; positions outside the window show
    // `outside(x, y)`.
    template <class Outside>
    std::vector<std::uint32_t> Haze(const std::vector<std::int32_t>& table, std::int64_t index,
                                    std::int64_t s, Outside outside) {
        const auto n = static_cast<std::int64_t>(table.size());
        const std::int32_t ox = m_layout.offsetX, oy = m_layout.offsetY;
        return Picture([&](std::int32_t x, std::int32_t y) {
            // One entry serves a whole row, and the next row takes the next entry, wrapping at the
            // table's end: index 60 and row 5 of a 64-entry table read entry 1.
            const std::int64_t d = table[static_cast<std::size_t>((index + y) % n)];
            // Strength 512 is the full displacement. The product is rounded down too, so -5 at
            // strength 256 gives -3, not -2.
            const auto l = static_cast<std::int64_t>(std::floor(s * d / 512.0));
            // The same displacement goes to both axes, so a row is shifted diagonally and not just
            // sideways.
            const std::int64_t sx = x + l, sy = y + l;
            // The test is made in window coordinates, before the source offset is added: a
            // position past the window's edge counts as outside even where the source has a pixel
            // there.
            if (sx < 0 || sx >= Width() || sy < 0 || sy >= Height()) return outside(x, y);
            return Source(0, ox + static_cast<std::int32_t>(sx),
                          oy + static_cast<std::int32_t>(sy));
        });
    }
    // The model for an edge fill of 1, where positions outside the window take the canvas colour.
    std::vector<std::uint32_t> HazeFilled(const std::vector<std::int32_t>& table,
                                          std::int64_t index, std::int64_t s) {
        return Haze(table, index, s, [](std::int32_t, std::int32_t) { return kFill[0]; });
    }
};

TEST(BuildHazeTable, OneTripleFollowsItsCosineAndSeveralAreAveraged) {
    MathTables tables;
    MathTables* saved = g_mathTables;
    g_mathTables = &tables;
    const auto cosine = [&](std::int64_t k) { return tables.CosFixed()[k & 511]; };
    std::vector<std::int32_t> table;
    ASSERT_EQ(0, BuildHazeTable("(1,0,10)", 64, &table));
    ASSERT_EQ(64u, table.size());
    for (std::int64_t j = 0; j < 64; ++j) {
        // The library cosine is an independent check. Rounding down takes off up to a pixel, hence
        // the tolerance of 1; the next line then asks for the exact value.
        EXPECT_NEAR(10.0 * std::cos(2.0 * testsupport::kPi * j / 64.0), table[j], 1.0);
        EXPECT_EQ(static_cast<std::int32_t>(std::floor(10.0 * cosine(j * 8) / 65536.0)), table[j]);
    }
    EXPECT_EQ(10, table[0]);
    // Entry 32 of 64 is half a turn, where the cosine is -1.
    EXPECT_EQ(-10, table[32]);
    // Three triples: (1, 0, 10), (2, 64, 6), (3, 0, -4), their mean.
    ASSERT_EQ(0, BuildHazeTable(" (1,0,10) (2, 64, 6)(3,0,-4)", 40, &table));
    ASSERT_EQ(40u, table.size());
    for (std::int64_t j = 0; j < 40; ++j) {
        // The product is formed before the division so that no fraction is lost early: at entry 1
        // the second triple reads step 2 x 512 / 40 = 25, plus its phase of 64, and not 2 x 12.
        const std::int64_t sum = 10 * cosine(j * 512 / 40) + 6 * cosine(2 * j * 512 / 40 + 64) -
                                 4 * cosine(3 * j * 512 / 40);
        EXPECT_EQ(static_cast<std::int32_t>(std::floor(sum / 3.0 / 65536.0)), table[j]) << j;
    }
    g_mathTables = saved;
}

TEST(BuildHazeTable, RefusesWithoutTriplesAndStopsAtALeadByteInLastPlace) {
    MathTables tables;
    MathTables* saved = g_mathTables;
    g_mathTables = &tables;
    // The 7 marks the caller's table, so a refusal that cleared or resized it would show.
    std::vector<std::int32_t> table = {7};
    // Missing text, text without a complete triple, and entry counts that are zero, negative or
    // too large to hold: 0x7FFFFFFF four-byte entries would need nearly 8 GiB.
    const struct {
        const char* text;
        std::int32_t n;
    } refused[] = {{nullptr, 64}, {"", 64}, {"1,0,10", 64}, {"\x81(1,0,10", 64},
                   {"(1,0,10)", 0}, {"(1,0,10)", -5}, {"(1,0,10)", 0x7FFFFFFF}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(2, BuildHazeTable(r.text, r.n, &table));
        EXPECT_EQ(std::vector<std::int32_t>{7}, table);
    }
    // A lead byte right before the terminator ends the text: the triple after the terminator
    // is not counted, so the mean is that of the first triple alone.
    const char text[] = "(1,0,8)\x81\0(1,0,100)";
    std::vector<std::int32_t> alone;
    // If the second triple were counted, entry 0 would be (8 + 100) / 2 = 54 instead of 8.
    ASSERT_EQ(0, BuildHazeTable("(1,0,8)", 16, &alone));
    ASSERT_EQ(0, BuildHazeTable(text, 16, &table));
    EXPECT_EQ(alone, table);
    g_mathTables = saved;
}

TEST_F(BgHazeTest, RowZeroReadsTenPixelsAcrossAndDownAtFullStrengthAndFiveAtHalf) {
    const std::vector<std::int32_t> table = ModelTable({{1, 0, 10}}, 64);
    const std::int32_t ox = m_layout.offsetX, oy = m_layout.offsetY;
    HazeWords w;
    ASSERT_EQ(0, StartHaze(w));
    StepAt(0);
    std::vector<std::uint32_t> shown = Shown(0);
    // Entry 0 is 10 at full strength, so the top left pixel comes from ten columns and ten rows
    // further on.
    EXPECT_EQ(Source(0, ox + 10, oy + 10), shown[0]);
    EXPECT_EQ(HazeFilled(table, 0, 512), shown);

    // Half way through a fade-in of 1000 ms the strength is 256; with P = 500 the index is
    // back at 0.
    MakeScreens(kWide);
    w.fadeIn = 1000;
    w.period = 500;
    ASSERT_EQ(0, StartHaze(w));
    StepAt(0);
    StepAt(500);
    shown = Shown(0);
    // The same entry at strength 256 gives 256 x 10 / 512 = 5.
    EXPECT_EQ(Source(0, ox + 5, oy + 5), shown[0]);
    EXPECT_EQ(HazeFilled(table, 0, 256), shown);
}

TEST_F(BgHazeTest, FollowsTheTableThroughItsPhasesAndEndsShowingTheSource) {
    const std::vector<std::int32_t> table =
        ModelTable({{1, 0, 6}, {3, 100, 4}, {2, 0, -3}}, 20);
    HazeWords w;
    w.text = "(1,0,6)(3,100,4)(2,0,-3)";
    w.length = 20;
    w.sustain = 1000;
    ASSERT_EQ(0, StartHaze(w));
    // With a period of 1000 ms and 20 entries, 250 ms reads index 5 and 999 ms reads index 19, the
    // last one before the sustain of 1000 ms runs out.
    for (std::uint32_t t : {0u, 250u, 500u, 750u, 999u}) {
        SCOPED_TRACE(t);
        StepAt(t);
        ASSERT_NE(nullptr, m_handle);
        EXPECT_EQ(HazeFilled(table, t * 20 / 1000, 512), Shown(0));
    }
    StepAt(1000);
    EXPECT_EQ(nullptr, m_handle);
    // The end must also give up the scaled copy, or the canvas would go on showing the last
    // displaced picture.
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    EXPECT_EQ(Plain(0), Shown(0));
}

TEST_F(BgHazeTest, WithoutEdgeFillDisplacementsOutsideTheWindowLeaveThePixel) {
    const std::vector<std::int32_t> table = ModelTable({{1, 0, 10}}, 64);
    HazeWords w;
    w.edgeFill = 0;
    ASSERT_EQ(0, StartHaze(w));
    const std::int32_t ox = m_layout.offsetX, oy = m_layout.offsetY;
    // Carries the expected picture from step to step. Pixels that are not written keep what the
    // step before left there, so a model made afresh for each time would be wrong.
    std::vector<std::uint32_t> held = Picture([&](std::int32_t x, std::int32_t y) {
        return Source(0, ox + x, oy + y);
    });
    for (std::uint32_t t : {0u, 500u, 750u}) {
        SCOPED_TRACE(t);
        StepAt(t);
        // Haze builds a new vector, and held is replaced after that is complete, so the lambda
        // reads the previous step's pixels throughout. The indices are 0, 32 and 48: displacement
        // 10 leaves the right and bottom edges unwritten, -10 the left and top ones.
        held = Haze(table, t * 64 / 1000, 512, [&](std::int32_t x, std::int32_t y) {
            return held[static_cast<std::size_t>(y * Width() + x)];
        });
        EXPECT_EQ(held, Shown(0));
    }
}

TEST_F(BgHazeTest, AStopFadesTheStrengthOut) {
    const std::vector<std::int32_t> table = ModelTable({{1, 0, 10}}, 64);
    HazeWords w;
    w.fadeOut = 400;
    ASSERT_EQ(0, StartHaze(w));
    StepAt(0);
    // ControlV answers 1 while the effect runs normally and 3 once the fade-out has begun at the
    // step after the stop.
    EXPECT_EQ(1, m_handle->ControlV(0));
    EXPECT_EQ(0, m_handle->ChangeParamsV(0));
    StepAt(100);
    EXPECT_EQ(3, m_handle->ControlV(0));
    // The fade counts from the step at 100 ms and not from the stop itself, so this picture still
    // has full strength, at index 100 x 64 / 1000 = 6.
    EXPECT_EQ(HazeFilled(table, 6, 512), Shown(0));
    StepAt(300);
    // 200 of the 400 ms are gone, so the strength is 256, while the index keeps moving: 300 x 64 /
    // 1000 = 19.
    EXPECT_EQ(HazeFilled(table, 19, 256), Shown(0));
    StepAt(500);
    EXPECT_EQ(nullptr, m_handle);
    EXPECT_EQ(Plain(0), Shown(0));
}

TEST_F(BgHazeTest, HugeWordsNeitherWrapNorReadOutsideTheWindow) {
    // Amplitudes of 0x7FFFFFFF displace every row far outside; the longest period and fade-in
    // keep their products in range.
    constexpr std::int32_t kDay = static_cast<std::int32_t>(TimeSpan::kLongestMs);
    HazeWords w;
    // Two equal amplitudes overflow 32 bits when added, yet their mean is 0x7FFFFFFF again, so the
    // model below needs a single triple.
    w.text = "(1,0,2147483647)(1,0,2147483647)";
    w.period = kDay;
    w.fadeIn = kDay;
    ASSERT_EQ(0, StartHaze(w));
    StepAt(0);
    StepAt(kDay / 2);
    ASSERT_NE(nullptr, m_handle);
    const std::vector<std::int32_t> table = ModelTable({{1, 0, 0x7FFFFFFF}}, 64);
    // Half the period: index 32 of 64; half the fade-in: strength 256.
    EXPECT_EQ(HazeFilled(table, 32, 256), Shown(0));
}

TEST_F(BgHazeTest, ALengthPastTheLongestSpanIsRefusedWithNoCacheTaken) {
    constexpr std::int32_t kPast = static_cast<std::int32_t>(TimeSpan::kLongestMs + 1);
    const struct {
        const char* what;
        // Selects the one word a case overwrites; the others keep their valid defaults.
        std::int32_t HazeWords::*word;
        std::int32_t value;
    } cases[] = {
        {"period", &HazeWords::period, 0x7FFFFFFF},
        {"negative period", &HazeWords::period, static_cast<std::int32_t>(0x80000000u)},
        {"sustain", &HazeWords::sustain, kPast},
        {"negative sustain", &HazeWords::sustain, -1},
        {"fade-in", &HazeWords::fadeIn, 0x7FFFFFFF},
        {"negative fade-in", &HazeWords::fadeIn, -1},
        {"fade-out", &HazeWords::fadeOut, kPast},
        {"fade-in and sustain together", &HazeWords::sustain, static_cast<std::int32_t>(TimeSpan::kLongestMs)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeScreens(kWide);
        HazeWords w;
        // One millisecond of fade-in is harmless alone but pushes the last case, a sustain of
        // exactly the longest span, one past the limit. The fade-in cases overwrite it.
        w.fadeIn = 1;
        w.*c.word = c.value;
        EXPECT_EQ(2, StartHaze(w));
        EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    }
}

// Setup answers 2 for a bad length or text, 1 without math tables, 3 when the canvas already has a
// scaled copy and 7 when the scheduler refuses the effect.
TEST_F(BgHazeTest, SetupCodesAndAFailedSetupLeavesNoCache) {
    HazeWords w;
    for (std::int32_t length : {0, -1}) {
        w.length = length;
        EXPECT_EQ(2, StartHaze(w));
    }
    w.length = 64;
    w.text = "no triples";
    EXPECT_EQ(2, StartHaze(w));
    w.text = "(1,0,10)";
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    // The pointer is put back right after this one call, because the setups below must get past
    // this check to reach their own codes.
    g_mathTables = nullptr;
    EXPECT_EQ(1, StartHaze(w));
    g_mathTables = &m_tables;
    // Another effect's cache: 3, and it stays.
    ASSERT_EQ(0, CanvasOf(0)->CreateScaled(false));
    EXPECT_EQ(3, StartHaze(w));
    EXPECT_NE(nullptr, CanvasOf(0)->Scaled());
    CanvasOf(0)->DropScaled();
    // A scheduler that refuses the effect (it holds it already): 7, the cache gone.
    auto* haze = new BgHazeEffect;
    ASSERT_EQ(TaskScheduler::kAdded, m_scheduler.Add(haze, TimeSpan::Of<100000>()));
    EXPECT_EQ(7, haze->Setup(&m_scheduler, m_screen[0].get(), w.Words().data()));
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    EXPECT_EQ(Plain(0), Shown(0));
}

TEST_F(BgHazeTest, DamagedWaveTextsBuildATableOrAreRefusedAndDrawInsideTheWindow) {
    MakeScreens(kSmall);
    const std::vector<std::string> texts =
        testsupport::MutatedTexts("(1,0,10)(2,64,-6)(3,100,4)", 20261211u, 60);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // A table that keeps its single entry after code 2 proves that a refusal wrote nothing.
        std::vector<std::int32_t> table = {7};
        const std::int32_t code = BuildHazeTable(text.c_str(), 37, &table);
        ASSERT_TRUE(code == 0 || code == 2);
        EXPECT_EQ(code == 0 ? 37u : 1u, table.size());
        HazeWords w;
        w.text = text.c_str();
        w.length = 37;
        // Setup must agree with the builder on each text, giving its same 0 or 2.
        ASSERT_EQ(code, StartHaze(w));
        if (code != 0) continue;
        StepAt(0);
        StepAt(300);
        // Ends the effect so that its scaled copy is dropped; with it still there, the next text's
        // setup would answer 3.
        m_scheduler.Clear();
        EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    }
}

}  // namespace
}  // namespace bgtest
