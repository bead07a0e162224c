// The screen filters quake, zoomflip, rotcenter, addsub and hblur: set-up codes in their order,
// each against a model of its drawing, strips against the whole draw, the registration, the
// present, zoomflip's modes above 6 (drawn as mode 4), and the mended faults (running without the pixel-operation
// library, quake's products and reals beyond 32 bits).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "effects/objects/subtractive_random.h"
#include "effects/transitions/builtin_transitions.h"
#include "effects/transitions/ripple_table.h"
#include "effects/transitions/screen_filters.h"
#include "framework/plugins/transition_registry.h"
#include "pixelops/interfaces/pixel_op_rect_operations.h"
#include "pixelops/interfaces/pixel_op_words.h"
#include "graphics/image/kernel_form.h"
#include "graphics/image/library_calls.h"
#include "tests/support/random_models.h"
#include "tests/effects/transitions/transition_fixture.h"
#include "tests/graphics/surfaces/screen_test_support.h"
#include "tests/support/fake_clock.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::PixelAt;
using transtest::Held;
using transtest::Pixels;
using transtest::PixelsOf;
using transtest::TransitionFixture;

// Set-up words are 32-bit integers, so a text parameter such as the quake's damping travels as the
// address of its characters. The address has to fit the word, and the characters must still exist
// when Setup reads them. String literals meet the second condition, because they live as long as
// the program.
std::int32_t Text(const char* text) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(text));
}

class ScreenFilterTest : public TransitionFixture {
protected:
    void SetUp() override {
        TransitionFixture::SetUp();
        // A fixed seed makes the random shakes repeatable. A test that compares them with a model
        // seeds this generator again itself, so that both start from the same state.
        m_random.Seed(4242);
        // Quake needs a generator before its Setup can succeed: without one it answers 5, whatever
        // else it is given. The setter takes a pointer to a member of this fixture, so the pointer
        // must not outlive the test.
        SetQuakeTransRandom(&m_random);
    }
    void TearDown() override {
        // Cleared before the base fixture goes down and m_random is destroyed. Otherwise the
        // quake's global pointer would dangle into the next test.
        SetQuakeTransRandom(nullptr);
        TransitionFixture::TearDown();
    }
    // Makes a transition and runs its Setup with the words padded with zeros to eight, so a test
    // lists just the words it cares about and Setup can read further ones. A refusal is reported
    // with EXPECT, so the object still comes back to the caller. Word lists must not be longer
    // than eight, because resize would cut them.
    Held Make(TransCreateFunc create, std::vector<std::int32_t> words) {
        Held held(create(0));
        words.resize(8, 0);
        EXPECT_EQ(held->Setup(&m_screen, words.data()), 0) << held->Name();
        return held;
    }
    // Updates to the time and draws the whole area over the sentinel.
    Pixels DrawnAt(TransCallback& t, std::uint32_t now) {
        // The first Update fixes the start time, so a first call at 5000 draws progress 0 whatever
        // the number. A test that wants a frame in the middle of a run must therefore call Update
        // once with the start time beforehand.
        t.Update(now);
        // Refilling the target with the sentinel shows which pixels the draw leaves alone: they
        // still hold the sentinel in the returned picture. Tests of drawing that blends over
        // earlier frames prepare the target themselves instead of calling this.
        ResetTarget();
        EXPECT_EQ(DrawWhole(t), 0) << t.Name() << " at " << now;
        return PixelsOf(m_target);
    }
    // A picture of the from (or to) pixel each target pixel should show.
    Pixels Picture(const std::function<std::uint32_t(std::int32_t, std::int32_t)>& pixel) {
        // Built row by row from the top, the same order as PixelsOf, so the two vectors compare
        // directly and pixel (x, y) is at y * m_width + x.
        Pixels out;
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) out.push_back(pixel(x, y));
        return out;
    }
    std::uint32_t From(std::int32_t x, std::int32_t y) { return PixelAt(m_from, x, y); }
    std::uint32_t To(std::int32_t x, std::int32_t y) { return PixelAt(m_to, x, y); }

    SubtractiveRandom m_random;
};

// ---------------------------------------------------------------------------------------------
// Set-up

TEST_F(ScreenFilterTest, SetupCodesInTheirOrder) {
    MemoryScreen paletted;
    ASSERT_EQ(paletted.CreateSimple(m_width, m_height, 8, false), 0);
    const std::vector<std::int32_t> good = {100, 0, 0, 0, 0, 0};
    const std::vector<std::int32_t> noDuration = {0, 0, 0, 0, 0, 0};
    // One refusal or acceptance per row. Code 1 answers a missing block, a missing target or a
    // duration of 0 where one is needed; code 2 answers a target of 8 bits; 0 is success. Quake
    // keeps its duration in word 3 and accepts 0 there, while the other four refuse 0 in word 0.
    struct Row {
        const char* name;
        TransCreateFunc create;
        std::vector<std::int32_t> words;  // empty: no block
        ScreenBuffer* target;
        std::int32_t expected;
    } rows[] = {
        {"zoomflip without block", &CreateZoomFlipTransCallback, {}, &m_screen, 1},
        {"rotcenter without target", &CreateRotCenterTransCallback, good, nullptr, 1},
        {"addsub duration 0", &CreateAddSubTransCallback, noDuration, &m_screen, 1},
        {"hblur duration 0", &CreateHBlurTransCallback, noDuration, &m_screen, 1},
        {"zoomflip duration 0", &CreateZoomFlipTransCallback, noDuration, &m_screen, 1},
        {"rotcenter duration 0", &CreateRotCenterTransCallback, noDuration, &m_screen, 1},
        {"quake duration 0 is endless", &CreateQuakeTransCallback, {300, 2, 2, 0, 0, 0},
         &m_screen, 0},
        {"quake without block", &CreateQuakeTransCallback, {}, &m_screen, 1},
        {"addsub on 8 bits", &CreateAddSubTransCallback, good, &paletted, 2},
        {"quake on 8 bits", &CreateQuakeTransCallback, {300, 2, 2, 0, 0, 0}, &paletted, 2},
        {"hblur on 8 bits", &CreateHBlurTransCallback, good, &paletted, 2},
        {"zoomflip mode 6", &CreateZoomFlipTransCallback, {100, 6, 0}, &m_screen, 0},
        {"zoomflip mode 7", &CreateZoomFlipTransCallback, {100, 7, 0}, &m_screen, 0},
        {"zoomflip mode 0x106 is the byte 6", &CreateZoomFlipTransCallback, {100, 0x106, 0},
         &m_screen, 0},
        {"zoomflip mode 0x107 is the byte 7", &CreateZoomFlipTransCallback, {100, 0x107, 0},
         &m_screen, 0},
    };
    for (const Row& r : rows) {
        Held t(r.create(0));
        std::vector<std::int32_t> words = r.words;
        // An empty list stays empty, so that the next line can pass a null block for it. The rest
        // are padded to eight words like those in Make.
        if (!words.empty()) words.resize(8, 0);
        EXPECT_EQ(t->Setup(r.target, words.empty() ? nullptr : words.data()), r.expected)
            << r.name;
    }
    Held mode6(CreateZoomFlipTransCallback(0));
    const std::int32_t words6[] = {100, 6, 0};
    ASSERT_EQ(mode6->Setup(&m_screen, words6), 0);
    // The range tells which kind of mode Setup chose. Mode 6 counts one run of 256 steps; a mode
    // above it counts 512, for the two halves of 256 steps in which mode 4 zooms.
    EXPECT_EQ(static_cast<ZoomFlipTransCallback&>(*mode6).Range(), 256);
    for (std::int32_t mode : {7, 255}) {
        Held above(CreateZoomFlipTransCallback(0));
        const std::int32_t wordsAbove[] = {100, mode, 0};
        ASSERT_EQ(above->Setup(&m_screen, wordsAbove), 0) << mode;
        EXPECT_EQ(static_cast<ZoomFlipTransCallback&>(*above).Range(), 512) << mode;
    }

    // Checked before anything else: the generator for quake, the float table for rotcenter.
    SetQuakeTransRandom(nullptr);
    Held quake(CreateQuakeTransCallback(0));
    // A null target or block alone would give 1. Passing both as null and still getting 5 proves
    // that the missing generator is noticed before the arguments are looked at. The rotcenter
    // check below works the same way with the tables taken away.
    EXPECT_EQ(quake->Setup(nullptr, nullptr), 5);
    g_mathTables = nullptr;
    Held rotcenter(CreateRotCenterTransCallback(0));
    EXPECT_EQ(rotcenter->Setup(nullptr, nullptr), 5);
}

TEST_F(ScreenFilterTest, HBlurRadiusIsAByteBetween1And127) {
    const struct {
        std::int32_t word;
        std::uint8_t radius;
    } rows[] = {{0, 1}, {1, 1}, {5, 5}, {127, 127}, {128, 127}, {200, 127}, {0x100, 1},
                {0x105, 5}};
    // The radius is the low byte of word 2, then held between 1 and 127. So 0x105 gives 5, 0x100
    // has a low byte of 0 and gives 1, and 200 gives 127. The range in mode 0 is 2r + 1: radius 5
    // gives 11 steps, and radius 127 gives 255.
    for (const auto& r : rows) {
        Held t = Make(&CreateHBlurTransCallback, {100, 0, r.word});
        auto& blur = static_cast<HBlurTransCallback&>(*t);
        EXPECT_EQ(blur.Radius(), r.radius) << r.word;
        EXPECT_EQ(blur.Range(), 2 * r.radius + 1) << r.word;
    }
    Held crossing = Make(&CreateHBlurTransCallback, {100, 1, 9});
    // Mode 1 has a fixed range of 255, which does not depend on the radius. In mode 0 the same
    // radius 9 would give 19.
    EXPECT_EQ(static_cast<HBlurTransCallback&>(*crossing).Range(), 255);
}

// ---------------------------------------------------------------------------------------------
// The ends, the status and strips

enum class End { From, To, White, Black };

// One transition with the pictures its first and last frames must show. White and Black are the
// starts of addsub's modes 1 and 3, where the new picture is washed out completely before it fades
// in.
struct EndCase {
    const char* name;
    TransCreateFunc create;
    std::vector<std::int32_t> words;  // word 0 the duration (400)
    End start;
    End end;
};

// Every registered transition refuses a negative duration (its word 0, the quake's word 3),
// which would otherwise run for weeks; of all of them only a quake of no duration answers that
// it runs until its screen ends it, and a wait asks that through the registry's one question.
TEST_F(ScreenFilterTest, ANegativeDurationIsRefusedAndOnlyAnEndlessQuakeRunsUntilEnded) {
    TransitionRegistry registry;
    ASSERT_EQ(0, RegisterBuiltinTransitions(registry));
    ASSERT_EQ(0, RegisterScreenFilters(registry));
    // With an empty registry the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(registry.Entries().empty());
    for (const TransitionEntry& entry : registry.Entries()) {
        const std::string name = entry.name;
        const std::size_t durationWord = name == QuakeTransCallback::kName ? 3 : 0;
        std::vector<std::int32_t> words(8, 0);
        words[durationWord] = -1;
        Held refused(entry.create(entry.createArgument));
        EXPECT_EQ(1, refused->Setup(&m_screen, words.data())) << name << " took a negative duration";
        words[durationWord] = 300;
        Held timed(entry.create(entry.createArgument));
        // Apart from the duration the words are zeros, and a transition may refuse such a block
        // for its own reasons. Those entries are passed over here, since this part asks about
        // transitions that were set up.
        if (timed->Setup(&m_screen, words.data()) == 0)
            EXPECT_FALSE(TransitionRunsUntilEnded(timed.callback)) << name;
    }
    // The endless and the timed quake differ in word 3 alone: 0 against 400. That word by itself
    // decides whether the quake runs until it is ended.
    Held endless = Make(&CreateQuakeTransCallback, {300, 2, 2, 0, 0, 0});
    EXPECT_TRUE(TransitionRunsUntilEnded(endless.callback));
    Held timedQuake = Make(&CreateQuakeTransCallback, {300, 2, 2, 400, 0, 0});
    EXPECT_FALSE(TransitionRunsUntilEnded(timedQuake.callback));
    // A null transition is a valid question and is answered with false, so a caller can ask
    // without checking first.
    EXPECT_FALSE(TransitionRunsUntilEnded(nullptr));
}

const EndCase kEndCases[] = {
    {"zoomflip 0", &CreateZoomFlipTransCallback, {400, 0, 0}, End::From, End::To},
    {"zoomflip 1", &CreateZoomFlipTransCallback, {400, 1, 1}, End::From, End::To},
    {"zoomflip 2", &CreateZoomFlipTransCallback, {400, 2, 0}, End::From, End::To},
    {"zoomflip 3", &CreateZoomFlipTransCallback, {400, 3, 0}, End::From, End::To},
    {"zoomflip 4", &CreateZoomFlipTransCallback, {400, 4, 0}, End::From, End::To},
    {"zoomflip 5", &CreateZoomFlipTransCallback, {400, 5, 0}, End::From, End::To},
    {"zoomflip 6", &CreateZoomFlipTransCallback, {400, 6, 0}, End::From, End::To},
    {"zoomflip 7 zooms as 4", &CreateZoomFlipTransCallback, {400, 7, 0}, End::From, End::To},
    {"rotcenter 0", &CreateRotCenterTransCallback, {400, 0, 0}, End::From, End::To},
    {"rotcenter 1", &CreateRotCenterTransCallback, {400, 1, 1}, End::From, End::To},
    {"rotcenter 2", &CreateRotCenterTransCallback, {400, 2, 0}, End::From, End::To},
    {"addsub 0", &CreateAddSubTransCallback, {400, 0}, End::From, End::To},
    {"addsub 1", &CreateAddSubTransCallback, {400, 1}, End::White, End::To},
    {"addsub 2", &CreateAddSubTransCallback, {400, 2}, End::From, End::To},
    {"addsub 3", &CreateAddSubTransCallback, {400, 3}, End::Black, End::To},
    {"hblur 0", &CreateHBlurTransCallback, {400, 0, 3}, End::From, End::To},
    {"hblur 1", &CreateHBlurTransCallback, {400, 1, 3}, End::From, End::To},
};

TEST_F(ScreenFilterTest, StartAndEndFramesAndStatusEndingOnlyAfterTheEndFrame) {
    // With qmxgl on its portable kernels and on the processor's own; the kernels of the program
    // in their plain and MMX forms.
    const struct {
        testsupport::PixelConfig library;
        KernelForm kernels;
    } configs[] = {{testsupport::PixelConfig::LibraryPortable, KernelForm::Plain},
                   {testsupport::PixelConfig::LibraryDetected, KernelForm::Mmx}};
    for (const auto& config : configs) {
        // The old scope has to be destroyed before the new one is built. A plain assignment would
        // construct the new scope first, and the old one's destructor would then run on top of the
        // new configuration.
        m_config.reset();
        m_config = std::make_unique<testsupport::PixelConfigScope>(config.library);
        ASSERT_TRUE(m_config->Ready());
        ForceKernelForm(config.kernels);
        for (const EndCase& c : kEndCases) {
            SCOPED_TRACE(testsupport::PixelConfigName(config.library));
            Held t = Make(c.create, c.words);
            const Pixels start = DrawnAt(*t, 5000);
            const Pixels expectedStart = Picture([&](std::int32_t x, std::int32_t y) {
                // In the washed frames the colour bytes are all ones or all zeros, but the top
                // byte stays that of the new picture, because addsub leaves alpha alone. The other
                // cases start on the old picture unchanged.
                const std::uint32_t alpha = To(x, y) & 0xFF000000u;
                switch (c.start) {
                    case End::White: return alpha | 0xFFFFFFu;
                    case End::Black: return alpha;
                    default: return From(x, y);
                }
            });
            EXPECT_EQ(start, expectedStart) << c.name;
            // One millisecond short of the duration of 400 the status must still be 0. It turns to
            // -1 once the frame at 400 has been reached and drawn, so the end picture is shown
            // before the transition counts as over.
            t->Update(5000 + 399);
            EXPECT_EQ(t->Status(), 0) << c.name;
            EXPECT_EQ(DrawnAt(*t, 5000 + 400), PixelsOf(m_to)) << c.name;
            EXPECT_EQ(t->Status(), -1) << c.name;
        }
    }
    // The forced form outlives this test, so later tests would run on the last configuration's
    // kernels unless detection is put back.
    ForceKernelForm(KernelForm::Detected);
}

TEST_F(ScreenFilterTest, KindsZeroAndTwoDrawnInStripsEqualTheWholeDraw) {
    const struct {
        const char* name;
        TransCreateFunc create;
        std::vector<std::int32_t> words;
    } cases[] = {
        {"addsub 0", &CreateAddSubTransCallback, {400, 0}},
        {"addsub 3", &CreateAddSubTransCallback, {400, 3}},
        // A vertical swing of up to 6 rows: taller than the strips, the fill bands stay in
        // their own strip.
        {"quake filling", &CreateQuakeTransCallback, {2, 3, 6, 400, Text("0.5"), 1}},
        {"quake random", &CreateQuakeTransCallback, {0, 9, 5, 400, 0, 1}},
        {"quake unfilled", &CreateQuakeTransCallback, {2, 3, 6, 400, Text("0.5"), 0}},
    };
    for (const auto& c : cases) {
        Held t = Make(c.create, c.words);
        // Starts the run at 1000, so that the times in the loop are milliseconds into it: 50 is an
        // eighth of the duration of 400.
        t->Update(1000);
        for (std::uint32_t at : {50u, 100u, 170u, 300u}) {
            // One Update serves both draws below. Quake takes its random numbers in Update and not
            // in Draw, so the strips and the whole draw share one offset; a second Update in
            // between would choose another and the pictures would differ.
            t->Update(1000 + at);
            ResetTarget();
            DrawWhole(*t);
            const Pixels whole = PixelsOf(m_target);
            ResetTarget();
            DrawStrips(*t, {3, 1, 2});
            EXPECT_EQ(PixelsOf(m_target), whole) << c.name << " at " << at;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// quake

class QuakeFilterTest : public ScreenFilterTest {
protected:
    // The cast is unchecked, so the held object must come from CreateQuakeTransCallback.
    QuakeTransCallback& Quake(Held& held) { return static_cast<QuakeTransCallback&>(*held); }
    // The picture moved by (ox, oy); uncovered pixels are `band` (the sentinel when unfilled).
    Pixels Moved(std::int32_t ox, std::int32_t oy, std::uint32_t band) {
        return Picture([&](std::int32_t x, std::int32_t y) {
            // Works backwards from the target to the source. With ox = -5 on a picture 16 wide,
            // target column 0 shows source column 5, and columns 11 to 15 ask for 16 to 20, which
            // lie outside and become the band.
            const std::int32_t sx = x - ox, sy = y - oy;
            if (sx < 0 || sy < 0 || sx >= m_width || sy >= m_height) return band;
            return From(sx, sy);
        });
    }
    std::int32_t Sine(std::int64_t phase) {
        // The table holds cosines in 16.16 fixed point, with 512 entries to a full turn, so a sine
        // is the cosine a quarter turn (128 entries) earlier. The cast and the mask wrap negative
        // indexes: phase 0 reads entry 384, which is 0, and phase 128 reads entry 0, the full
        // 65536.
        return m_tables.CosFixed()[static_cast<std::uint32_t>(phase - 128) & 511];
    }
};

TEST_F(QuakeFilterTest, FourHalfSwingsShrinkingLinearlyToNothing) {
    // Word 0 counts half swings of 256 phase steps, so 4 gives 1024 steps, two full waves, over
    // the 1000 ms. The damping text is the share of the amplitude left at the end; \"0\" lets the
    // swing die away completely.
    Held t = Make(&CreateQuakeTransCallback, {4, 8, 0, 1000, Text("0"), 1});
    for (std::uint32_t at : {0u, 125u, 250u, 500u, 999u}) {
        const Pixels drawn = DrawnAt(*t, 3000 + at);
        const double t01 = at / 1000.0;
        const std::int64_t phase = static_cast<std::int64_t>(1024 * t01);
        // The shift rounds down and the cast cuts towards zero, so the order matters. At 999 ms
        // the phase is 1022 and the sine slightly negative: the shift gives -1, the factor 0.001
        // makes it -0.001, and the cast gives 0.
        const std::int32_t expected =
            static_cast<std::int32_t>((1 - t01) * ((std::int64_t{8} * Sine(phase)) >> 16));
        EXPECT_EQ(Quake(t).OffsetX(), expected) << at;
        EXPECT_EQ(Quake(t).OffsetY(), 0) << at;
        EXPECT_EQ(drawn, Moved(expected, 0, 0)) << at;
        EXPECT_EQ(t->Status(), 0) << at;
    }
    // A quarter swing in: the full amplitude, less an eighth.
    t->Update(3000 + 125);
    // At 125 ms the phase is 1024 x 0.125 = 128, the peak, so the swing is 8. The factor 1 - 0.125
    // = 0.875 brings it to 7.
    EXPECT_EQ(Quake(t).OffsetX(), 7);
    // Quake has no new picture to arrive at. Its last frame is the old picture, unmoved and
    // without a band.
    EXPECT_EQ(DrawnAt(*t, 3000 + 1000), PixelsOf(m_from));
    EXPECT_EQ(Quake(t).OffsetX(), 0);
    EXPECT_EQ(t->Status(), -1);
}

TEST_F(QuakeFilterTest, EndlessWithANegativeWordSwingsWithItsPeriodForEver) {
    // Word 3 is 0, so the quake is endless and word 0 is a period in milliseconds instead of a
    // count of swings. Its sign is dropped: -300 means 300 ms.
    Held t = Make(&CreateQuakeTransCallback, {-300, 6, 3, 0, 0, 0});
    EXPECT_EQ(Quake(t).Period(), TimeSpan::Of<300>());
    t->Update(100);
    std::vector<std::pair<std::int32_t, std::int32_t>> first;
    for (std::uint32_t at : {30u, 75u, 150u, 225u, 299u}) {
        t->Update(100 + at);
        // The phase in reals: in integers elapsed / 300 is 0 until the period's end.
        const std::int64_t phase = static_cast<std::int64_t>(at / 300.0 * 511);
        const std::int64_t s = Sine(phase);
        // The shift rounds down for both signs, so the two sides are not symmetrical. At 75 ms the
        // phase is 127, just short of the peak, and an amplitude of 6 gives 5; at 225 ms the phase
        // is 383, just short of the opposite peak, and gives -6.
        EXPECT_EQ(Quake(t).OffsetX(), static_cast<std::int32_t>((6 * s) >> 16)) << at;
        EXPECT_EQ(Quake(t).OffsetY(), static_cast<std::int32_t>((3 * s) >> 16)) << at;
        first.emplace_back(Quake(t).OffsetX(), Quake(t).OffsetY());
    }
    // Makes sure that the recorded offsets really move. If they were zeros throughout, the
    // comparison of the two periods would prove nothing.
    EXPECT_NE(first[1], std::make_pair(0, 0));
    // The period restarts at its end: the next period repeats the first.
    t->Update(100 + 300);
    std::size_t i = 0;
    for (std::uint32_t at : {30u, 75u, 150u, 225u, 299u}) {
        t->Update(400 + at);
        EXPECT_EQ(std::make_pair(Quake(t).OffsetX(), Quake(t).OffsetY()), first[i++]) << at;
    }
    // An hour after the start the status is still 0, so the endless quake does not end by itself.
    t->Update(100 + 3600u * 1000u);
    EXPECT_EQ(t->Status(), 0);
}

TEST_F(QuakeFilterTest, AnEndlessPeriodIsASpanOfItsMagnitudeAndOnePastADayIsRefused) {
    const struct {
        const char* name;
        std::int32_t word;
        std::int32_t setup;
    } rows[] = {
        {"a day", 86400000, 0},
        {"a day, negative", -86400000, 0},
        {"a day and a millisecond", 86400001, 1},
        {"a day and a millisecond, negative", -86400001, 1},
        {"largest word", 0x7FFFFFFF, 1},
        {"INT_MIN + 1", INT_MIN + 1, 1},
        {"INT_MIN, with no magnitude", INT_MIN, 1},
    };
    for (const auto& r : rows) {
        Held t(CreateQuakeTransCallback(0));
        // With word 3 at 0, word 0 is a period, and 86400000 ms, one day, is the longest accepted
        // in either sign. INT_MIN needs its own row because its positive counterpart does not
        // exist in 32 bits, so simply negating it would overflow.
        std::vector<std::int32_t> words = {r.word, 3, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(t->Setup(&m_screen, words.data()), r.setup) << r.name;
        // With a duration the word counts swings, not time: any word is taken.
        words[3] = 1000;
        Held timed(CreateQuakeTransCallback(0));
        EXPECT_EQ(timed->Setup(&m_screen, words.data()), 0) << r.name;
    }
}

TEST_F(QuakeFilterTest, ZeroAmplitudesDrawThePictureUnmovedAndAShiftLeavesAFilledBand) {
    Held still = Make(&CreateQuakeTransCallback, {4, 0, 0, 1000, 0, 1});
    for (std::uint32_t at : {0u, 125u, 600u}) EXPECT_EQ(DrawnAt(*still, at), PixelsOf(m_from));
    // Damping "1" keeps the full amplitude: a quarter swing in, 5 pixels to the left.
    Held left = Make(&CreateQuakeTransCallback, {4, -5, 0, 1000, Text("1"), 1});
    // Fixes the start at 0, so that 125 is an eighth of the way through. The phase there is 128,
    // the peak, and with undiminished amplitude the offset is exactly -5.
    left->Update(0);
    const Pixels drawn = DrawnAt(*left, 125);
    EXPECT_EQ(Quake(left).OffsetX(), -5);
    EXPECT_EQ(drawn, Moved(-5, 0, 0));
    // Unfilled, the band keeps what the target held.
    Held unfilled = Make(&CreateQuakeTransCallback, {4, -5, 0, 1000, Text("1"), 0});
    unfilled->Update(0);
    EXPECT_EQ(DrawnAt(*unfilled, 125), Moved(-5, 0, transtest::kSentinel));
}

TEST_F(QuakeFilterTest, RandomShakesAgainstTheGeneratorTheLargerAxisAlternatingSides) {
    const struct {
        std::int32_t ax, ay;
    } rows[] = {{10, 4}, {4, 10}, {6, 6}};
    for (const auto& r : rows) {
        // The quake's generator and the model start from the same seed for each pair of
        // amplitudes. From here on both must be asked for the same count of numbers in the same
        // order, or the frames drift apart.
        m_random.Seed(2024);
        testsupport::SubtractiveModel model(2024);
        // Word 0 at 0 chooses random shaking in place of a sine. Word 3 is 0 too, so there is no
        // duration and the amplitudes do not fade from frame to frame.
        Held t = Make(&CreateQuakeTransCallback, {0, r.ax, r.ay, 0, 0, 1});
        bool sign = false;
        for (int frame = 0; frame < 6; ++frame) {
            const Pixels drawn = DrawnAt(*t, 700 + 16 * frame);
            // Two numbers are used per frame, first for x and then for y, whichever branch
            // follows. The factor 1e-9 brings them into the range from 0 to 1.
            const double r1 = model.Next() * 1e-9, r2 = model.Next() * 1e-9;
            const double ax = r.ax, ay = r.ay;
            std::int32_t dx, dy;
            // Equal amplitudes centre both axes on zero: with 6, each offset lies between -3 and
            // 3. Otherwise the smaller axis is centred like this, and the larger one uses its full
            // amplitude on one side. With 10 and 4, x runs from -10 to 0 or from 0 to 10, and y
            // from -2 to 2.
            if (r.ax == r.ay) {
                dx = static_cast<std::int32_t>(r1 * ax - ax / 2);
                dy = static_cast<std::int32_t>(r2 * ay - ay / 2);
            } else if (r.ax < r.ay) {
                dx = static_cast<std::int32_t>(r1 * ax - ax / 2);
                dy = static_cast<std::int32_t>(sign ? r2 * ay : -r2 * ay);
            } else {
                dx = static_cast<std::int32_t>(sign ? r1 * ax : -r1 * ax);
                dy = static_cast<std::int32_t>(r2 * ay - ay / 2);
            }
            // The side changes once per frame, starting on the negative one. That alternation
            // makes the picture jump back and forth across its resting place.
            sign = !sign;
            EXPECT_EQ(Quake(t).OffsetX(), dx) << r.ax << "," << r.ay << " frame " << frame;
            EXPECT_EQ(Quake(t).OffsetY(), dy) << r.ax << "," << r.ay << " frame " << frame;
            EXPECT_EQ(drawn, Moved(dx, dy, 0)) << r.ax << "," << r.ay << " frame " << frame;
            // Even frames must lie on the negative side and odd ones on the positive, with 0
            // allowed on both. For equal amplitudes there is no larger axis, so the 0 put in here
            // satisfies either condition.
            const std::int32_t larger = r.ax > r.ay ? dx : r.ax < r.ay ? dy : 0;
            EXPECT_TRUE(frame % 2 == 0 ? larger <= 0 : larger >= 0) << frame;
        }
    }
}

TEST_F(QuakeFilterTest, WordsAndTextsBeyond32BitsGiveOffsetsWithinThePicture) {
    // Word 0 x 256 needs 40 bits; |INT_MIN| needs 32 unsigned ones.
    Held many = Make(&CreateQuakeTransCallback, {0x7FFFFFFF, 3, 0, 1000, 0, 0});
    // 0x7FFFFFFF x 256 is 549755813632. Cut to 32 bits it would be -256, and the swing would run
    // backwards at the speed of a single half swing.
    EXPECT_EQ(Quake(many).Cycle(), std::int64_t{0x7FFFFFFF} * 256);
    const struct {
        const char* name;
        std::vector<std::int32_t> words;
    } rows[] = {
        {"largest amplitude", {4, 0x7FFFFFFF, INT_MIN, 1000, Text("1"), 1}},
        {"damping 1e300", {4, 5, 7, 1000, Text("1e300"), 1}},
        {"damping -1e300", {4, 5, 7, 1000, Text("-1e300"), 1}},
        {"random, largest amplitudes", {0, 0x7FFFFFFF, INT_MIN, 1000, Text("1e300"), 1}},
        {"endless, a day's period", {-86400000, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1}},
    };
    for (const auto& r : rows) {
        Held t = Make(&CreateQuakeTransCallback, r.words);
        t->Update(0);
        for (std::uint32_t at : {125u, 333u, 700u}) {
            const Pixels drawn = DrawnAt(*t, at);
            const std::int32_t ox = Quake(t).OffsetX(), oy = Quake(t).OffsetY();
            // Offsets are held one pixel beyond the size of the picture. A shift by the full width
            // already uncovers the whole target, so the limit changes nothing that can be seen and
            // keeps the rectangle arithmetic small.
            EXPECT_LE(std::abs(ox), m_width + 1) << r.name << " at " << at;
            EXPECT_LE(std::abs(oy), m_height + 1) << r.name << " at " << at;
            EXPECT_EQ(drawn, Moved(ox, oy, 0)) << r.name << " at " << at;
        }
    }
    Held huge = Make(&CreateQuakeTransCallback, {4, 5, 7, 1000, Text("1e300"), 1});
    EXPECT_TRUE(std::isfinite(Quake(huge).Damping()));
    huge->Update(0);
    huge->Update(125);
    // 1 - (1 - damping) x 0.125 is far beyond the picture: held at its edge.
    EXPECT_EQ(Quake(huge).OffsetX(), m_width + 1);
    EXPECT_EQ(Quake(huge).OffsetY(), m_height + 1);
}

// ---------------------------------------------------------------------------------------------
// zoomflip, with the library's nearest rule: destination column i of a run of n drawn from a
// source span of s columns starting at l reads l + (i x floor(s x 65536 / n) >> 16).

std::int32_t Nearest(std::int32_t i, std::int32_t first, std::int32_t span, std::int32_t size) {
    // The step is rounded down before it is multiplied, and that decides pixels. Squeezing 16
    // columns into 12 gives a step of 87381, so column 3 reads 262143 >> 16 = 3, where the exact
    // ratio would give 4. The product is formed in 64 bits, and size must not be 0.
    return first + static_cast<std::int32_t>(
                       (std::int64_t{i} * (std::int64_t{span} * 65536 / size)) >> 16);
}

class ZoomFlipFilterTest : public ScreenFilterTest {
protected:
    // The picture squeezed into [x0, x0 + w) x [y0, y0 + h), whole.
    bool Squeezed(std::int32_t x, std::int32_t y, std::int32_t x0, std::int32_t y0,
                  std::int32_t w, std::int32_t h, Image& picture, std::uint32_t* out) {
        // Tested before Nearest is called, since a part that is 0 wide or high has no pixel
        // inside. At the ends of a run one picture is squeezed to nothing, and this return keeps
        // its size of 0 away from the division.
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return false;
        *out = PixelAt(picture, Nearest(x - x0, 0, m_width, w), Nearest(y - y0, 0, m_height, h));
        return true;
    }
    // The centred part of relative size z / 256 stretched over the whole area.
    std::uint32_t Zoomed(std::int32_t x, std::int32_t y, Image& picture, std::int32_t z) {
        // The multiplication comes before the shift. On 16 x 8, z = 128 gives a part of 8 x 4 at
        // (4, 2). At z = 1 both products shift down to 0 and are held at 1, so one pixel is
        // stretched over the whole target.
        const std::int32_t w = std::max(1, m_width * z >> 8), h = std::max(1, m_height * z >> 8);
        return PixelAt(picture, Nearest(x, (m_width - w) >> 1, w, m_width),
                       Nearest(y, (m_height - h) >> 1, h, m_height));
    }
};

TEST_F(ZoomFlipFilterTest, SqueezingModesPushTheNewPictureIn) {
    for (std::int32_t mode : {0, 1, 2, 3}) {
        Held t = Make(&CreateZoomFlipTransCallback, {400, mode, 0});
        // Even modes push sideways and count the columns, odd ones push up or down and count the
        // rows, so progress is directly the edge between the two pictures.
        const std::int32_t range = mode % 2 == 0 ? m_width : m_height;
        EXPECT_EQ(static_cast<ZoomFlipTransCallback&>(*t).Range(), range);
        for (std::uint32_t at : {0u, 100u, 200u, 400u}) {
            // With a range of 16, 100 ms of 400 puts the edge at 4: the new picture is squeezed to
            // 4 columns and the old one to 12. With the 8 rows of modes 1 and 3 it is at 2.
            const std::int32_t p = static_cast<std::int32_t>(at * range / 400);
            const Pixels drawn = DrawnAt(*t, 800 + at);
            const Pixels expected = Picture([&](std::int32_t x, std::int32_t y) {
                // Stays the sentinel if neither part claims the pixel. The two parts meet at the
                // edge without a gap, so a sentinel in the expected picture would mean that this
                // model is wrong.
                std::uint32_t v = transtest::kSentinel;
                const std::int32_t w = m_width, h = m_height;
                // Modes 0 and 1 bring the new picture in from the left and the top, modes 2 and 3
                // from the right and the bottom. In each case the second Squeezed is asked only
                // when the first declines the pixel.
                switch (mode) {
                    case 0:
                        Squeezed(x, y, 0, 0, p, h, m_to, &v) ||
                            Squeezed(x, y, p, 0, w - p, h, m_from, &v);
                        break;
                    case 1:
                        Squeezed(x, y, 0, 0, w, p, m_to, &v) ||
                            Squeezed(x, y, 0, p, w, h - p, m_from, &v);
                        break;
                    case 2:
                        Squeezed(x, y, 0, 0, w - p, h, m_from, &v) ||
                            Squeezed(x, y, w - p, 0, p, h, m_to, &v);
                        break;
                    default:
                        Squeezed(x, y, 0, 0, w, h - p, m_from, &v) ||
                            Squeezed(x, y, 0, h - p, w, p, m_to, &v);
                        break;
                }
                return v;
            });
            EXPECT_EQ(drawn, expected) << "mode " << mode << " at " << at;
        }
    }
}

TEST_F(ZoomFlipFilterTest, ZoomModesStretchTheCentredRectangles) {
    // Modes above 6 have no drawing of their own and zoom as mode 4.
    for (std::int32_t mode : {4, 7, 200}) {
        SCOPED_TRACE(mode);
        Held t = Make(&CreateZoomFlipTransCallback, {400, mode, 0});
        for (std::uint32_t at : {0u, 100u, 200u, 300u, 400u}) {
            const std::int32_t p = static_cast<std::int32_t>(at * 512 / 400);
            const bool first = p <= 256;
            // The first half narrows the centred part of the old picture, the second widens that
            // of the new one. At 100 ms p is 128 and z is 128; at 200 ms p is 256 and z would be
            // 0, so 1 is used; at 300 ms p is 384 and z is 128 again; at 400 ms z is 256, the
            // whole new picture.
            const std::int32_t z = first ? (p == 256 ? 1 : 256 - p) : p - 256;
            const Pixels drawn = DrawnAt(*t, 800 + at);
            EXPECT_EQ(drawn, Picture([&](std::int32_t x, std::int32_t y) {
                          return Zoomed(x, y, first ? m_from : m_to, z);
                      }))
                << "at " << at;
        }
    }
}

TEST_F(ZoomFlipFilterTest, Mode5DrawsNothingWhileProgressStandsAndLeavesTrails) {
    Held t = Make(&CreateZoomFlipTransCallback, {400, 5, 0});
    EXPECT_EQ(DrawnAt(*t, 800), PixelsOf(m_from));
    // The same progress again: nothing drawn.
    EXPECT_EQ(DrawnAt(*t, 800), Pixels(m_width * m_height, transtest::kSentinel));
    // Later frames blend at opacity 8 over what is there: a little of the new frame shows.
    t->Update(900);
    // Stands in for the earlier frame that stays on the screen. This mode blends over what the
    // target holds, so the target is filled with the old picture here and not reset to the
    // sentinel.
    m_target.Blit(&m_from, 0, 0, nullptr, false);
    ASSERT_EQ(DrawWhole(*t), 0);
    Image expected;
    ASSERT_EQ(expected.CopyFrom(&m_from, 0), 0);
    auto stretch =
        BoundLibraryOp<pixelops::StretchBlendRectOp>(pixelops::kWordStretchBlendRect);
    const std::int32_t size[2] = {m_width, m_height};
    const RECT centre = {4, 2, 12, 6};  // z 128
    // The same blend made directly with the library. At 100 ms of 400 the progress is 128 of 512,
    // so the centred half of the old picture is stretched over the whole area.
    stretch(pixelops::StretchBlendParams{&expected, &m_from, size, 0, 0, &centre, 0, 0, 8, 0});
    EXPECT_EQ(PixelsOf(m_target), PixelsOf(expected));
    // At opacity 8 the change is slight. This rules out that both pictures agree just because
    // neither draw did anything.
    EXPECT_NE(PixelsOf(m_target), PixelsOf(m_from));
    // The last frame at full opacity: the new picture exactly.
    EXPECT_EQ(DrawnAt(*t, 1200), PixelsOf(m_to));
}

TEST_F(ZoomFlipFilterTest, Mode6ZoomsOutOfTheCentreFadingInAtTheProgress) {
    Held t = Make(&CreateZoomFlipTransCallback, {400, 6, 0});
    // Fixes the start at 800, so that the frames below fall at a quarter, a half and three
    // quarters of the run.
    t->Update(800);
    auto stretch =
        BoundLibraryOp<pixelops::StretchBlendRectOp>(pixelops::kWordStretchBlendRect);
    for (std::uint32_t at : {100u, 200u, 300u}) {
        // Progress serves as both size and opacity. At 100 ms it is 64: the part of the new
        // picture is 4 x 2, at (6, 3) to (10, 5), and it is blended at 64. At 300 ms it is 12 x 6
        // and blended at 192.
        const std::int32_t p = static_cast<std::int32_t>(at * 256 / 400);
        const Pixels drawn = DrawnAt(*t, 800 + at);
        // Over the old picture, the centred part of the new one at opacity p.
        Image expected;
        ASSERT_EQ(expected.CopyFrom(&m_from, 0), 0);
        const std::int32_t w = m_width * p >> 8, h = m_height * p >> 8;
        // Right and bottom are the left and top plus the size, so the rectangle keeps its exact
        // size even when halving the margin rounds down.
        const RECT centre = {(m_width - w) >> 1, (m_height - h) >> 1,
                             ((m_width - w) >> 1) + w, ((m_height - h) >> 1) + h};
        const std::int32_t size[2] = {m_width, m_height};
        stretch(pixelops::StretchBlendParams{&expected, &m_to, size, 0, 0, &centre, 0, 0, p, 0});
        EXPECT_EQ(drawn, PixelsOf(expected)) << at;
        EXPECT_NE(drawn, PixelsOf(m_from)) << at;
    }
}

// ---------------------------------------------------------------------------------------------
// rotcenter

TEST_F(ScreenFilterTest, RotCenterTurnsTheCornersClockwiseAboutTheCentre) {
    // TurnedCorners reads the float cosine table, which is therefore built before the first direct
    // call.
    ASSERT_TRUE(m_tables.BuildFloatCosTable());
    double c[6];
    // A quarter turn of the 4 x 2 rectangle at (6, 3) in 16 x 8 about (8, 4): the top-left
    // edge corner (6, 3) goes to (9, 2), the top-right (10, 3) to (9, 6), the bottom-left
    // (6, 5) to (7, 2); then half a pixel up and left as pixel centres.
    RotCenterTransCallback::TurnedCorners(128, 0, 0, 16, 8, c);
    // Pairs of x and y for the top-left, top-right and bottom-left corners. The fourth follows
    // from these three, because the shape is a parallelogram. (9, 2) less half a pixel each way is
    // 8.5, 1.5.
    const double expected[6] = {8.5, 1.5, 8.5, 5.5, 6.5, 1.5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[i], expected[i], 1e-9) << i;
    // Full size at angle 0 is the identity.
    RotCenterTransCallback::TurnedCorners(512, 3, 2, 16, 8, c);
    // The area starts at (3, 2), so its edge corners are (3, 2), (19, 2) and (3, 10), each lowered
    // by a half. The offset is added after the turn about the centre of the 16 x 8 area.
    const double identity[6] = {2.5, 1.5, 18.5, 1.5, 2.5, 9.5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[i], identity[i], 1e-9) << i;
}

TEST_F(ScreenFilterTest, RotCenterSpinsTheNewPictureInOverTheOld) {
    Held t = Make(&CreateRotCenterTransCallback, {400, 0, 0});
    EXPECT_EQ(DrawnAt(*t, 0), PixelsOf(m_from));
    // Progress 128: the turned 4 x 2 rectangle covers columns 7-8 of rows 2-5.
    const Pixels drawn = DrawnAt(*t, 100);
    for (std::int32_t y = 0; y < m_height; ++y)
        for (std::int32_t x = 0; x < m_width; ++x) {
            // After the quarter turn the edges run from 7 to 9 across and from 2 to 6 down, which
            // covers the pixel centres of two columns and four rows.
            const bool inside = x >= 7 && x <= 8 && y >= 2 && y <= 5;
            const std::uint32_t v = drawn[y * m_width + x];
            // Inside, just the top byte is compared: it tells which picture a pixel came from,
            // without fixing which source pixel the library chose. Outside, the old picture must
            // be untouched in full.
            if (inside)
                EXPECT_EQ(v >> 24, transtest::kToTop) << x << "," << y;
            else
                EXPECT_EQ(v, From(x, y)) << x << "," << y;
        }
    EXPECT_EQ(DrawnAt(*t, 400), PixelsOf(m_to));
}

TEST_F(ScreenFilterTest, RotCenterMode1ShrinksTheOldPictureBackAndMode2LeavesTrails) {
    Held out = Make(&CreateRotCenterTransCallback, {400, 1, 0});
    EXPECT_EQ(DrawnAt(*out, 0), PixelsOf(m_from));
    // Three quarters of the size, turned back by a quarter: upright 6 x 12 about (8, 4).
    const Pixels shrinking = DrawnAt(*out, 100);
    // Mode 1 runs backwards from 512, so at 100 ms the size is 384. The upright old picture covers
    // columns 5 to 10, which leaves the top corners to the new picture; the pixel at (8, 4) is
    // still the old one.
    EXPECT_EQ(shrinking[0], To(0, 0));
    EXPECT_EQ(shrinking[m_width - 1], To(m_width - 1, 0));
    EXPECT_EQ(shrinking[4 * m_width + 8] >> 24, transtest::kFromTop);
    EXPECT_EQ(DrawnAt(*out, 400), PixelsOf(m_to));

    Held trails = Make(&CreateRotCenterTransCallback, {400, 2, 0});
    EXPECT_EQ(DrawnAt(*trails, 0), PixelsOf(m_from));
    // The same progress again: nothing.
    EXPECT_EQ(DrawnAt(*trails, 0), Pixels(m_width * m_height, transtest::kSentinel));
    // Later: no background, the spinning picture at opacity 16.
    trails->Update(300);
    // Mode 2 draws no background, so the target gets the old picture as the frame to blend over.
    // At 300 ms of 400 the progress is 384, the value given to TurnedCorners below.
    m_target.Blit(&m_from, 0, 0, nullptr, false);
    ASSERT_EQ(DrawWhole(*trails), 0);
    Image expected;
    ASSERT_EQ(expected.CopyFrom(&m_from, 0), 0);
    auto affine = BoundLibraryOp<pixelops::AffineBlendRectOp>(pixelops::kWordAffineBlendRect);
    double c[6];
    RotCenterTransCallback::TurnedCorners(384, 0, 0, m_width, m_height, c);
    const pixelops::AffineBlendPoints points{c[0], c[1], c[2], c[3], c[4], c[5]};
    const RECT whole = {0, 0, m_width, m_height};
    affine(&expected, &m_to, &points, &whole, 0, 0, 16, 0, 0, 0, &whole);
    EXPECT_EQ(PixelsOf(m_target), PixelsOf(expected));
    // Confirms that the faint blend at opacity 16 changed the target at all, so the equality above
    // is not met by two idle draws.
    EXPECT_NE(PixelsOf(m_target), PixelsOf(m_from));
    EXPECT_EQ(DrawnAt(*trails, 400), PixelsOf(m_to));
}

// ---------------------------------------------------------------------------------------------
// addsub

TEST_F(ScreenFilterTest, AddSubWashesPerChannelWithSaturationKeepingAlpha) {
    for (std::int32_t mode : {0, 1, 2, 3}) {
        Held t = Make(&CreateAddSubTransCallback, {400, mode});
        for (std::uint32_t at : {0u, 201u, 400u}) {
            // At 201 ms this is 51255 / 400, cut to 128. The ends give 0 and 255.
            const std::int32_t p = static_cast<std::int32_t>(at * 255 / 400);
            const Pixels drawn = DrawnAt(*t, 600 + at);
            const bool incoming = (mode & 1) != 0;
            // Even modes wash the old picture out, so the level rises with the progress. Odd modes
            // start with the new picture fully washed and let the level fall: at progress 128 it
            // is 127.
            const std::int32_t level = incoming ? 255 - p : p;
            const Pixels expected = Picture([&](std::int32_t x, std::int32_t y) {
                // The last step shows the new picture outright. For modes 0 and 2 the formula
                // below would still give the old picture, washed to white or black.
                if (p == 255) return To(x, y);
                const std::uint32_t v = incoming ? To(x, y) : From(x, y);
                std::uint32_t out = v & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::int32_t ch = (v >> shift) & 0xFF;
                    // Modes 0 and 1 add and modes 2 and 3 subtract, held within a byte. At
                    // progress 128 a channel of 200 becomes 328, held at 255, in mode 0; 72 in
                    // mode 2; and 73 in mode 3, where the level is 127.
                    const std::int32_t r = std::clamp(mode >= 2 ? ch - level : ch + level, 0, 255);
                    out |= static_cast<std::uint32_t>(r) << shift;
                }
                return out;
            });
            EXPECT_EQ(drawn, expected) << "mode " << mode << " at " << at;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// hblur

// The box average of radius r along row y of the picture, edge pixels repeated.
std::uint32_t Box(Image& picture, std::int32_t x, std::int32_t y, std::int32_t r) {
    // A reciprocal in 16.16, rounded down, takes the place of a division, and 32768 is added
    // before the final shift to round. For radius 2 it is 13107: five pixels of 255 sum to 1275,
    // and 1275 x 13107 >> 16 would be 254, but with the rounding it is 255.
    const std::int64_t factor = 65536 / (2 * r + 1);
    std::uint32_t out = 0;
    // The loop goes up to 32 and so averages the alpha byte like the colours, unlike the addsub
    // model, which stops at 24.
    for (int shift = 0; shift < 32; shift += 8) {
        std::int64_t sum = 0;
        for (std::int32_t k = x - r; k <= x + r; ++k)
            sum += (PixelAt(picture, std::clamp(k, 0, picture.Width() - 1), y) >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>((sum * factor + 32768) >> 16) << shift;
    }
    return out;
}

TEST_F(ScreenFilterTest, HBlurMode0BlursTheOldPictureOutAndTheNewOneIn) {
    // Radius 2 gives a range of 5, so a duration of 500 puts one step of progress at each 100 ms.
    Held t = Make(&CreateHBlurTransCallback, {500, 0, 2});
    // Range 5: levels 0, 1, 2 of the old picture, then 2, 1, 0 of the new one.
    const struct {
        std::uint32_t at;
        bool from;
        std::int32_t level;
    } frames[] = {{0, true, 0}, {100, true, 1}, {200, true, 2}, {300, false, 2},
                  {400, false, 1}, {500, false, 0}};
    for (const auto& f : frames) {
        const Pixels drawn = DrawnAt(*t, 50 + f.at);
        Image& picture = f.from ? m_from : m_to;
        EXPECT_EQ(drawn, Picture([&](std::int32_t x, std::int32_t y) {
                      // Level 0 is the picture itself, which is why the first and last frames are
                      // exact copies.
                      return f.level == 0 ? PixelAt(picture, x, y) : Box(picture, x, y, f.level);
                  }))
            << f.at;
    }
    EXPECT_EQ(t->Status(), -1);
}

TEST_F(ScreenFilterTest, HBlurCrossfadesAtLevel0AndBlendsTheBlurredNewPictureOtherwise) {
    // The range of mode 1 is 255, so a duration of 255 makes each millisecond one step of
    // progress, and p below serves as both.
    Held t = Make(&CreateHBlurTransCallback, {255, 1, 2});
    auto crossfade = BoundLibraryOp<pixelops::CrossfadeRectOp>(pixelops::kWordCrossfadeRect);
    t->Update(1000);
    // Level = 2 x progress / 127: 0 below 64.
    for (std::uint32_t p : {30u, 100u, 200u}) {
        const Pixels drawn = DrawnAt(*t, 1000 + p);
        // The level rises to the middle and falls again. It is 60 / 127 = 0 at 30, 200 / 127 = 1
        // at 100, and 2 x 55 / 127 = 0 at 200. The first and last frames therefore take the
        // crossfade and the middle one the blurred blend.
        const std::int32_t level = 2 * static_cast<std::int32_t>(p < 128 ? p : 255 - p) / 127;
        Image expected;
        ASSERT_EQ(expected.CopyFrom(&m_from, 0), 0);
        if (level == 0) {
            crossfade(&expected, &m_from, &m_to, p, 0, 0, 0, m_width, m_height, 0, 0, 0, 0);
            EXPECT_EQ(drawn, PixelsOf(expected)) << p;
            continue;
        }
        // Towards the average by p + 1 / 256, alpha kept.
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x) {
                // The blend starts from the old picture unblurred; just the new one goes through
                // the box average.
                const std::uint32_t d = From(x, y), s = Box(m_to, x, y, level);
                std::uint32_t v = d & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::int32_t a = (d >> shift) & 0xFF, b = (s >> shift) & 0xFF;
                    // The floor matters when the channel falls. With p = 100, going from 200 to
                    // 100 gives -100 x 101 / 256 = -39.45, floored to -40, so the result is 160;
                    // cutting towards zero would give 161.
                    const std::int32_t c = a + static_cast<std::int32_t>(std::floor(
                                                   (b - a) * static_cast<double>(p + 1) / 256));
                    v |= static_cast<std::uint32_t>(c) << shift;
                }
                reinterpret_cast<std::uint32_t*>(expected.Row(y))[x] = v;
            }
        EXPECT_EQ(drawn, PixelsOf(expected)) << p;
    }
    // A crossfade the library does not draw (nothing of the new picture inside) answers 5.
    Held refused = Make(&CreateHBlurTransCallback, {255, 1, 2});
    refused->Update(0);
    refused->Update(10);
    // The new picture's source starts at column 1000, far outside it, so the library has nothing
    // to mix. Progress 10 keeps the level at 0 and makes Draw take the crossfade, whose failure
    // must come back as the code.
    const TransitionBlit b{0, 0, m_width, m_height, &m_target, 0, 0, &m_from, 0, 0, &m_to, 1000, 0};
    EXPECT_EQ(refused->Draw(&b), 5);
}

// ---------------------------------------------------------------------------------------------
// Without the library

TEST_F(ScreenFilterTest, WithoutThePixelLibrarySetupRefusesAndDrawDrawsNothing) {
    const struct {
        const char* name;
        TransCreateFunc create;
        std::vector<std::int32_t> words;
    } needing[] = {
        {"zoomflip", &CreateZoomFlipTransCallback, {400, 0, 0}},
        {"zoomflip 6", &CreateZoomFlipTransCallback, {400, 6, 0}},
        {"rotcenter", &CreateRotCenterTransCallback, {400, 0, 0}},
        {"quake filling", &CreateQuakeTransCallback, {4, 5, 0, 400, 0, 1}},
        {"hblur crossfading", &CreateHBlurTransCallback, {400, 1, 3}},
    };
    // Made and started while the library is loaded, because Setup would refuse them without it.
    // They show what a transition already running does when the library goes away.
    std::vector<Held> made;
    for (const auto& n : needing) {
        made.push_back(Make(n.create, n.words));
        made.back()->Update(100);
    }
    UnloadLibrary();
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i]->Update(150);
        ResetTarget();
        EXPECT_EQ(DrawWhole(*made[i]), 5) << needing[i].name;
        // A failing draw must leave the target alone, including any background copy that the
        // program could have made by itself.
        EXPECT_EQ(PixelsOf(m_target), Pixels(m_width * m_height, transtest::kSentinel))
            << needing[i].name;
        // A new transition is refused already at its Setup with the same 5, so a caller learns of
        // the missing library before anything starts.
        Held fresh(needing[i].create(0));
        std::vector<std::int32_t> words = needing[i].words;
        words.resize(8, 0);
        EXPECT_EQ(fresh->Setup(&m_screen, words.data()), 5) << needing[i].name;
    }
    // The ones that copy and add with the program's own kernels run on.
    const struct {
        const char* name;
        TransCreateFunc create;
        std::vector<std::int32_t> words;
    } own[] = {
        {"quake unfilled", &CreateQuakeTransCallback, {4, 5, 0, 400, 0, 0}},
        {"addsub", &CreateAddSubTransCallback, {400, 2}},
        {"hblur 0", &CreateHBlurTransCallback, {400, 0, 3}},
    };
    for (const auto& o : own) {
        Held t = Make(o.create, o.words);
        t->Update(0);
        // Drawn at the end of the run, where quake rests on the old picture and the other two show
        // the new one. DrawnAt also checks that the draw answered 0.
        EXPECT_EQ(DrawnAt(*t, 400), o.create == &CreateQuakeTransCallback ? PixelsOf(m_from)
                                                                          : PixelsOf(m_to))
            << o.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Registration and the present

TEST_F(ScreenFilterTest, RegisteredInOrderWithTheirKindsAndOnlyRippleHasHooks) {
    TransitionRegistry registry;
    ASSERT_EQ(RegisterScreenFilters(registry), 0);
    const char* names[] = {"quake", "zoomflip", "rotcenter", "addsub", "hblur", "ripple"};
    // The kind of each name in order, which must match in the registry entry and in the object
    // that it creates. Quake is the single 2; addsub and ripple are 0.
    const std::uint8_t kinds[] = {2, 1, 1, 0, 1, 0};
    ASSERT_EQ(registry.Entries().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const TransitionEntry& e = registry.Entries()[i];
        EXPECT_STREQ(e.name, names[i]);
        EXPECT_EQ(e.category, kinds[i]) << names[i];
        EXPECT_EQ(e.createArgument, 0);
        EXPECT_EQ(e.init != nullptr, i == 5) << names[i];
        EXPECT_EQ(e.exit != nullptr, i == 5) << names[i];
        Held made(e.create(0));
        ASSERT_NE(made.callback, nullptr);
        EXPECT_STREQ(made->Name(), names[i]);
        EXPECT_EQ(made->Kind(), kinds[i]) << names[i];
        // These six take no control messages and answer any such request made here with -2.
        EXPECT_EQ(made->Control(0, 0), -2);
    }
    // The arguments after the name become the set-up words: duration 300, mode 1. The object then
    // belongs to the caller, who has to release it.
    TransCallback* made = registry.CreateByNameAndSetup(&m_screen, "addsub", 300, 1);
    ASSERT_NE(made, nullptr);
    ReleaseObject(made);
    // A refused set-up makes nothing: zoomflip without a duration.
    EXPECT_EQ(registry.CreateByNameAndSetup(&m_screen, "zoomflip", 0, 4, 0), nullptr);
    made = registry.CreateByNameAndSetup(&m_screen, "zoomflip", 300, 7, 0);
    ASSERT_NE(made, nullptr) << "a mode above 6";
    ReleaseObject(made);
}

TEST_F(ScreenFilterTest, TheGeneratorSettersHoldWhatTheyAreGiven) {
    SubtractiveRandom other;
    SetZoomFlipTransRandom(&other);
    EXPECT_EQ(ZoomFlipTransRandom(), &other);
    // The generator above is a local object, so the global pointer is cleared before it goes out
    // of scope. The next line shows that quake has its own setting, which these calls did not
    // touch.
    SetZoomFlipTransRandom(nullptr);
    EXPECT_EQ(QuakeTransRandom(), &m_random);
}

TEST_F(ScreenFilterTest, AllSixRunThroughTheScreenPresent) {
    testsupport::FakeClock clock;
    GdiScreen screen, other;
    ASSERT_EQ(screen.Create(320, 24, 32, 1), 0);
    ASSERT_EQ(other.Create(320, 24, 32, 1), 0);
    // The alternate screen holds the picture to arrive at, while the first screen holds the one to
    // leave.
    ASSERT_EQ(screen.SetAlternate(&other), 0);
    screen.SetClock(clock);
    Image fromPicture, toPicture;
    ASSERT_TRUE(testsupport::CodedPicture(fromPicture, 320, 24, 0xFF));
    ASSERT_TRUE(testsupport::CodedPicture(toPicture, 320, 24, 0xEE));
    // Each run lasts 1 ms: word 0 is 1, or word 3 for quake. Ripple alone is allowed a difference
    // of 1 per channel at its end.
    const struct {
        TransCreateFunc create;
        std::vector<std::int32_t> words;
        bool endsOnFrom;  // a filter: the current picture, unmoved
        std::int32_t tolerance;
    } runs[] = {
        {&CreateQuakeTransCallback, {4, 8, 3, 1, 0, 1}, true, 0},
        {&CreateZoomFlipTransCallback, {1, 0, 0}, false, 0},
        {&CreateRotCenterTransCallback, {1, 0, 0}, false, 0},
        {&CreateAddSubTransCallback, {1, 1}, false, 0},
        {&CreateHBlurTransCallback, {1, 0, 4}, false, 0},
        {&CreateRippleTransCallback, {1, -1, -1, 16, 0, 0, 8}, false, 1},
    };
    for (const auto& run : runs) {
        // Both pictures are laid down afresh for each run, since the run before may have changed
        // them.
        screen.GetImage()->Blit(&fromPicture, 0, 0, nullptr, false);
        other.GetImage()->Blit(&toPicture, 0, 0, nullptr, false);
        Image window;
        ASSERT_TRUE(screentest::SentinelPicture(window, 320, 24));
        TransCallback* t = run.create(0);
        std::vector<std::int32_t> words = run.words;
        words.resize(8, 0);
        ASSERT_EQ(t->Setup(&screen, words.data()), 0) << t->Name();
        // Copied before the transition is handed to the screen. The messages and comparisons below
        // use this copy and do not touch the object again.
        const std::string name = t->Name();
        ASSERT_EQ(screen.BeginTransition(t, kTransitionPictures, false, false), 0) << name;
        auto colours = [](Pixels p) {
            // The top byte is cleared on both sides of a comparison, because the window is painted
            // through a GDI device context, which does not carry alpha dependably.
            for (std::uint32_t& v : p) v &= 0xFFFFFF;
            return p;
        };
        // The first frame shows the start; with a duration of 1 ms and the clock a millisecond
        // on at each later frame, every later one the end.
        ASSERT_EQ(screen.Present(nullptr, window.MemoryDc(), nullptr, 0, false), 0) << name;
        if (name != "quake") {
            const Pixels start = colours(PixelsOf(window));
            const Pixels white(start.size(), 0xFFFFFF);
            EXPECT_EQ(start, name == "addsub" ? white : colours(PixelsOf(fromPicture))) << name;
        }
        // Each pass moves the clock on by 1 ms, the whole duration. The limit of 100 frames makes
        // a transition that does not end fail the check below instead of hanging the test.
        for (int frame = 0; frame < 100 && screen.InTransition(); ++frame) {
            clock.AdvanceMs(1);
            screen.Present(nullptr, window.MemoryDc(), nullptr, 0, false);
        }
        EXPECT_FALSE(screen.InTransition()) << name;
        const Pixels shown = colours(PixelsOf(window));
        const Pixels expected = colours(PixelsOf(run.endsOnFrom ? fromPicture : toPicture));
        // Stops here if the sizes differ, because the loop below uses one index for both pictures.
        ASSERT_EQ(shown.size(), expected.size());
        std::int32_t worst = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<std::int32_t>((shown[i] >> shift) & 0xFF) -
                                                 static_cast<std::int32_t>((expected[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, run.tolerance) << name;
    }
    // Ripple was made straight from its create function, with no registry whose exit hook would
    // run, so its tables are released by hand.
    RippleReleaseTables();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
