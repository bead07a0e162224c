/*
 * Checks the surface effects pixel by pixel: a run through the factory and the scheduler must
 * leave the picture that one direct drawing operation gives. EffectRig joins the hook counters, a
 * fake clock, a scheduler and a factory; a test creates an effect, advances the clock, lets the
 * scheduler run it and examines the destination. Kinds 0 and 1 are fades, 8 to 13 apply a colour
 * operation, and the others up to 21 draw a source. Further tests cover the reading of the
 * parameter words, early Finish and Cancel, long durations and the pairing of the busy hooks.
 */
#include "effects/surface/surface_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/image/image.h"
#include "tests/effects/busy_hooks.h"
#include "tests/support/coded_picture.h"
#include "tests/support/fake_clock.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::CodedPixel;
using testsupport::PixelAt;

// The destination: 80 x 50, every pixel its own value, recording dirty rectangles.
void MakeDestination(Image& image) {
    ASSERT_EQ(0, image.Create(80, 50, 32, kImageDirtyRegion));
    for (std::int32_t y = 0; y < 50; ++y) {
        for (std::int32_t x = 0; x < 80; ++x) {
            // The factors keep the three colour bytes within 255 (79 x 3 = 237, 49 x 5 = 245, 79 +
            // 49 = 128), so no field spills into the next. Pixel (9, 6) is 0x301B1E0F.
            image.SetPixel(x, y, 0x30000000u | (x * 3) << 16 | (y * 5) << 8 | (x + y));
        }
    }
}

// The source: 64 x 40 coded pixels with alpha 0x80, so that a pixel read from outside the
// source rectangle, or blended twice, shows.
void MakeSource(Image& image) { ASSERT_TRUE(testsupport::CodedPicture(image, 64, 40, 0x80)); }

// The first differing pixel, or an empty text.
std::string FirstDifference(Image& actual, Image& expected) {
    // The size comes from expected, so actual must be at least as large. Returning text instead of
    // a flag lets EXPECT_EQ print the place and both values.
    for (std::int32_t y = 0; y < expected.Height(); ++y) {
        for (std::int32_t x = 0; x < expected.Width(); ++x) {
            if (PixelAt(actual, x, y) != PixelAt(expected, x, y)) {
                char text[96];
                std::snprintf(text, sizeof(text), "(%d, %d): %08x, expected %08x", x, y,
                              PixelAt(actual, x, y), PixelAt(expected, x, y));
                return text;
            }
        }
    }
    return {};
}

struct EffectRig {
    // Declared first, so that the scheduler's deletions still reach the counters.
    effecttest::BusyHooks hooks;
    // Members are destroyed in reverse order: the factory, then the scheduler with its remaining
    // effects, then the clock that both were given. The start at 5000 exposes an effect that takes
    // the clock's reading for its elapsed time.
    testsupport::FakeClock clock{5000};
    TaskScheduler scheduler{clock};
    SurfaceEffectFactory factory{clock};
    EffectRig() { factory.SetScheduler(&scheduler); }

    // Steps the clock until the scheduler has dropped every effect; with a pause, the
    // scheduler is paused after the third step for 45 ms. Returns the number of runs.
    int RunToEnd(std::uint32_t step, bool pause) {
        int runs = 0;
        // 2000 runs is far above what a 100 ms effect needs at 1 ms a step, and keeps a stuck
        // effect from hanging the test; callers notice it by TaskCount or by the pixels.
        while (scheduler.TaskCount() > 0 && runs < 2000) {
            clock.AdvanceMs(step);
            scheduler.RunDue(0);
            ++runs;
            if (pause && runs == 3) {
                // With 7 ms steps the pause begins at 21 ms. The clock and one run go on during
                // it, and neither may disturb the final picture.
                scheduler.PauseKind(-1);
                clock.AdvanceMs(45);
                scheduler.RunDue(0);
                scheduler.ResumeKind(-1);
            }
        }
        return runs;
    }
};

struct Size {
    std::int32_t w, h;
};
// Even sizes, odd sizes and sizes smaller than one 16-column strip. The largest, 40 x 24, still
// lies inside both pictures from the offsets used, so nothing is clipped.
constexpr Size kSizes[] = {{37, 19}, {40, 24}, {37, 24}, {40, 19}, {5, 5}, {1, 1}};
struct Clocking {
    std::uint32_t step;
    bool pause;
};
// A 100 ms effect can end exactly on time with step 1 but overshoots with the unpaused others: 15
// x 7 = 105 and 4 x 33 = 132, so the last step must not draw past the end.
constexpr Clocking kClockings[] = {{1, false}, {7, false}, {33, false}, {7, true}};

TEST(SurfaceEffectEnd, SourceKindsEndAsOneDrawOfTheSourceRectangleAndNothingElse) {
    Image source;
    MakeSource(source);
    for (std::uint32_t kind : {2u, 3u, 4u, 5u, 6u, 7u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u}) {
        for (const Size& size : kSizes) {
            for (const Clocking& clocking : kClockings) {
                for (std::uint8_t mode : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << size.w << " x "
                                                    << size.h << ", step " << clocking.step
                                                    << (clocking.pause ? " paused" : "")
                                                    << ", mode " << int(mode));
                    EffectRig setup;
                    Image destination, expected;
                    MakeDestination(destination);
                    MakeDestination(expected);
                    // rect lies in the source, and (11, 4) is the place in the destination. Right
                    // and bottom are exclusive, so 37 x 19 gives {9, 6, 46, 25}.
                    const RECT rect = {9, 6, 9 + size.w, 6 + size.h};
                    if (mode) {
                        // Blending at alpha 0x80 a second time changes a pixel again, so mode 1
                        // also shows whether a pixel was drawn twice. A plain copy could not show
                        // that.
                        expected.AlphaBlend(&source, 11, 4, &rect, false);
                    } else {
                        expected.Blit(&source, 11, 4, &rect, false);
                    }
                    SurfaceEffect* effect = setup.factory.Create(
                        kind, 100, &destination, &source, 11, 4, mode, 9, 6,
                        static_cast<std::uint32_t>(size.w), static_cast<std::uint32_t>(size.h),
                        0);
                    ASSERT_NE(nullptr, effect);
                    setup.RunToEnd(clocking.step, clocking.pause);
                    ASSERT_EQ(0, setup.scheduler.TaskCount());
                    EXPECT_EQ("", FirstDifference(destination, expected));
                    EXPECT_EQ(1, setup.hooks.started);
                    EXPECT_EQ(1, setup.hooks.ended);
                }
            }
        }
    }
}

// Applies operation e with colour (f, g, h) once to rect, as the colour kinds should.
void ApplyOnce(Image& image, std::uint32_t e, const RECT& rect) {
    // The whole word counts: 77 fills at alpha 77, while 0, 256 and 0x10001 fall to 128. Reading
    // just the low half of 0x10001 would give operation 1.
    switch (e) {
        case 1: image.FillAdd(44, 20, 9, &rect); break;
        case 2: image.FillSubtract(44, 20, 9, &rect); break;
        case 3: image.ApplyBrightness(300, &rect); break;
        default: image.FillAlpha(44, 20, 9, e >= 4 && e <= 255 ? e : 128, &rect); break;
    }
}

TEST(SurfaceEffectEnd, ColourKindsApplyTheirOperationOnceToEachPixel) {
    for (std::uint32_t kind = 8; kind <= 13; ++kind) {
        for (std::uint32_t e : {0u, 1u, 2u, 3u, 4u, 77u, 255u, 256u, 0x10001u}) {
            for (const Size& size : kSizes) {
                for (const Clocking& clocking : {kClockings[0], kClockings[3]}) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", e " << e << ", "
                                                    << size.w << " x " << size.h << ", step "
                                                    << clocking.step);
                    EffectRig setup;
                    Image destination, expected;
                    MakeDestination(destination);
                    MakeDestination(expected);
                    const RECT rect = {13, 7, 13 + size.w, 7 + size.h};
                    ApplyOnce(expected, e, rect);
                    // f = 300: red 44 and brightness 300.
                    ASSERT_NE(nullptr, setup.factory.Create(
                                           kind, 100, &destination, nullptr, 13, 7,
                                           0x70000u | size.w, 0x50000u | size.h, e, 300, 20, 9));
                    setup.RunToEnd(clocking.step, clocking.pause);
                    EXPECT_EQ("", FirstDifference(destination, expected));
                }
            }
        }
    }
}

TEST(SurfaceEffectEnd, FadesEndBlackOrWhiteInTheirRectangleOnly) {
    for (std::uint32_t kind : {0u, 1u}) {
        EffectRig setup;
        Image destination, untouched;
        MakeDestination(destination);
        MakeDestination(untouched);
        ASSERT_NE(nullptr,
                  setup.factory.Create(kind, 2560, &destination, nullptr, 4, 3, 20, 10, 0, 0, 0, 0));
        setup.clock.AdvanceMs(1280);
        setup.scheduler.RunDue(0);
        SurfaceEffect* effect = nullptr;
        effect = static_cast<SurfaceEffect*>(setup.scheduler.FindByKind(kSurfaceEffectTaskKind));
        ASSERT_NE(nullptr, effect);
        EXPECT_EQ(127, effect->Done());  // steps every 10 ms; half of 255
        setup.RunToEnd(10, false);
        for (std::int32_t y = 0; y < 50; ++y) {
            for (std::int32_t x = 0; x < 80; ++x) {
                const bool inside = x >= 4 && x < 24 && y >= 3 && y < 13;
                const std::uint32_t pixel = PixelAt(destination, x, y);
                if (!inside) {
                    ASSERT_EQ(PixelAt(untouched, x, y), pixel) << x << ", " << y;
                } else {
                    ASSERT_EQ(kind == 0 ? 0u : 0xffffffu, pixel & 0xffffff) << x << ", " << y;
                }
            }
        }
    }
}

TEST(SurfaceEffectWords, WholeWordsLowHalvesAndOperations) {
    EffectRig setup;
    Image destination, source;
    MakeDestination(destination);
    MakeSource(source);
    const RECT clip = {2, 3, 30, 20};
    // The clip rectangle is smaller than both pictures, so a case that expects it fails if the
    // full picture is taken instead.
    destination.SetClipRect(&clip);
    source.SetClipRect(&clip);
    // dest is filled for the fades and colour kinds, src with destX and destY for the source
    // kinds; the fields a kind does not use are not compared. mode holds the operation for a
    // colour kind and the blend flag for a source kind.
    struct Case {
        std::uint32_t kind, a, b, c, d, e, f;
        RECT dest, src;
        std::int32_t destX, destY;
        std::uint8_t mode;
        std::uint16_t value;
    } cases[] = {
        // a = 0xffff: the destination's clip rectangle.
        {0, 0xffff, 9, 1, 1, 0, 0, clip, {}, 0, 0, 0, 0},
        {10, 0xffff, 9, 1, 1, 3, 0x1f4, clip, {}, 0, 0, 3, 0x1f4},
        // Sizes from the low 16 bits; position words whole.
        {9, 0xfffffffe, 5, 0xabcd0003, 0x00010002, 1, 0, {-2, 5, 1, 7}, {}, 0, 0, 1, 0},
        // Operations: 0 and above 255 fill at 128, 4..255 at e.
        {8, 1, 1, 1, 1, 0, 0, {1, 1, 2, 2}, {}, 0, 0, 0, 128},
        {8, 1, 1, 1, 1, 200, 0, {1, 1, 2, 2}, {}, 0, 0, 0, 200},
        {8, 1, 1, 1, 1, 0x100, 0, {1, 1, 2, 2}, {}, 0, 0, 0, 128},
        {8, 1, 1, 1, 1, 2, 0, {1, 1, 2, 2}, {}, 0, 0, 2, 0},
        // Source kinds: a = 0xffff puts destX at 0; d's low half 0xffff takes the clip
        // rectangle; the mode is c's low byte.
        {2, 0xffff, 7, 0x101, 0x3ffff, 1, 1, {}, clip, 0, 7, 1, 0},
        {3, 4, 7, 0x100, 0x10005, 0x20006, 0x30007, {}, {5, 6, 12, 14}, 4, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " a " << c.a);
        // The last two words are fixed at 8 and 9. In the kind 3 case the source rectangle starts
        // at (5, 6) with width 7, from 0x30007, and height 8, so it ends at (12, 14). In the kind
        // 9 case 0xfffffffe is left = -2, and width 3 gives right = 1.
        SurfaceEffect* effect = setup.factory.Create(c.kind, 0, &destination, &source, c.a, c.b,
                                                     c.c, c.d, c.e, c.f, 8, 9);
        ASSERT_NE(nullptr, effect);
        EXPECT_TRUE(TimeSpan::Of<1>() == effect->Duration());  // duration 0 behaves as 1 ms
        if (c.kind <= 1 || (c.kind >= 8 && c.kind <= 13)) {
            EXPECT_EQ(c.dest.left, effect->DestRect().left);
            EXPECT_EQ(c.dest.top, effect->DestRect().top);
            EXPECT_EQ(c.dest.right, effect->DestRect().right);
            EXPECT_EQ(c.dest.bottom, effect->DestRect().bottom);
        } else {
            EXPECT_EQ(c.src.left, effect->SourceRect().left);
            EXPECT_EQ(c.src.top, effect->SourceRect().top);
            EXPECT_EQ(c.src.right, effect->SourceRect().right);
            EXPECT_EQ(c.src.bottom, effect->SourceRect().bottom);
            EXPECT_EQ(c.destX, effect->DestX());
            EXPECT_EQ(c.destY, effect->DestY());
        }
        if (c.kind >= 2) {
            EXPECT_EQ(c.mode, effect->Mode());
        }
        if (c.kind >= 8 && c.kind <= 13) {
            EXPECT_EQ(c.value, effect->Value());
        }
        setup.factory.Cancel(effect);
    }
    // Duration 0: the first step finishes.
    setup.scheduler.RunDue(0);
    SurfaceEffect* quick =
        setup.factory.Create(5, 0, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0);
    ASSERT_NE(nullptr, quick);
    setup.clock.AdvanceMs(1);
    setup.scheduler.RunDue(0);
    EXPECT_EQ(0, setup.scheduler.TaskCount());
}

TEST(SurfaceEffectFactoryTest, RefusesWhatItCannotMake) {
    EffectRig setup;
    Image destination, source;
    MakeDestination(destination);
    MakeSource(source);
    // One refusal for each cause: a kind above 21, a source kind without a source, a colour kind
    // without a destination.
    EXPECT_EQ(nullptr, setup.factory.Create(22, 10, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0));
    EXPECT_EQ(nullptr, setup.factory.Create(5, 10, &destination, nullptr, 0, 0, 0, 0, 0, 4, 4, 0));
    EXPECT_EQ(nullptr, setup.factory.Create(8, 10, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 0, 0));
    // A duration read unsigned would run for weeks.
    for (std::uint32_t duration : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
        // 0x7FFFFFFF is positive even when read as signed, so a sign test alone would let a run of
        // about 24.8 days through.
        EXPECT_EQ(nullptr, setup.factory.Create(8, duration, &destination, nullptr, 0, 0, 4, 4, 0, 0, 0, 0))
            << duration;
    }
    SurfaceEffectFactory unset(setup.clock);
    EXPECT_EQ(nullptr, unset.Create(8, 10, &destination, nullptr, 0, 0, 4, 4, 0, 0, 0, 0));
    EXPECT_EQ(0, unset.IsRunning(&destination));
    // Without a scheduler Finish and Cancel answer 1, whereas a factory that has one answers 0 for
    // an effect that is already gone.
    EXPECT_EQ(1, unset.Finish(&destination));
    EXPECT_EQ(1, unset.Cancel(&destination));
    EXPECT_EQ(0, setup.scheduler.TaskCount());
    EXPECT_EQ(0, setup.hooks.started);
    EXPECT_EQ(0, setup.hooks.ended);
}

TEST(SurfaceEffectFinish, DrawsTheEndAtOnceAndTheNextStepOnlyReportsIt) {
    Image source;
    MakeSource(source);
    for (std::uint32_t kind : {2u, 4u, 7u, 10u, 15u, 21u}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        EffectRig setup;
        Image destination, expected;
        MakeDestination(destination);
        MakeDestination(expected);
        // Odd sizes: the extra line (alpha-blended) must land once, even after two Finishes.
        const RECT rect = {3, 2, 40, 21};
        // rect serves as the destination rectangle for kind 10 and as the source rectangle for the
        // others, which draw it to the same place, (3, 2).
        SurfaceEffect* effect;
        if (kind >= 8 && kind <= 13) {
            ApplyOnce(expected, 77, rect);
            effect = setup.factory.Create(kind, 1000, &destination, nullptr, 3, 2, 37, 19, 77,
                                          300, 20, 9);
        } else {
            expected.AlphaBlend(&source, 3, 2, &rect, false);
            effect = setup.factory.Create(kind, 1000, &destination, &source, 3, 2, 1, 3, 2, 37,
                                          19, 0);
        }
        ASSERT_NE(nullptr, effect);
        // At 300 of 1000 ms part of the rectangle is done. Finish may add just the rest; drawing
        // the whole again would blend the finished part twice.
        setup.clock.AdvanceMs(300);
        setup.scheduler.RunDue(0);
        EXPECT_EQ(1, setup.factory.IsRunning(effect));
        EXPECT_EQ(0, setup.factory.Finish(effect));
        EXPECT_EQ("", FirstDifference(destination, expected));
        EXPECT_EQ(0, setup.factory.Finish(effect));
        EXPECT_EQ("", FirstDifference(destination, expected));
        setup.clock.AdvanceMs(1);
        setup.scheduler.RunDue(0);
        EXPECT_EQ(0, setup.scheduler.TaskCount());
        EXPECT_EQ("", FirstDifference(destination, expected));
        // The effect is gone: Finish and Cancel answer 0 and do nothing.
        EXPECT_EQ(0, setup.factory.IsRunning(effect));
        EXPECT_EQ(0, setup.factory.Finish(effect));
        EXPECT_EQ(0, setup.factory.Cancel(effect));
        EXPECT_EQ(1, setup.hooks.started);
        EXPECT_EQ(1, setup.hooks.ended);
    }
}

TEST(SurfaceEffectFinish, FadesTurnBlackAtOnceButRunUntilTheirDuration) {
    // Kinds 0 and 1 stay on the scheduler until the duration set at creation has passed;
    // their later steps change nothing visible.
    EffectRig setup;
    Image destination;
    MakeDestination(destination);
    SurfaceEffect* effect =
        setup.factory.Create(0, 1000, &destination, nullptr, 0, 0, 80, 50, 0, 0, 0, 0);
    ASSERT_NE(nullptr, effect);
    setup.clock.AdvanceMs(100);
    setup.scheduler.RunDue(0);
    EXPECT_EQ(0, setup.factory.Finish(effect));
    EXPECT_EQ(0u, PixelAt(destination, 40, 20) & 0xffffff);
    setup.clock.AdvanceMs(500);
    setup.scheduler.RunDue(0);
    // 600 of 1000 ms have passed: the picture is black, but the effect still counts as running.
    // The last 400 ms take it to its end.
    EXPECT_EQ(1, setup.factory.IsRunning(effect));
    EXPECT_EQ(0u, PixelAt(destination, 40, 20) & 0xffffff);
    setup.clock.AdvanceMs(400);
    setup.scheduler.RunDue(0);
    EXPECT_EQ(0, setup.scheduler.TaskCount());
}

// A motion-like task of another kind that counts its steps.
class OtherTask final : public WithDeletingDestructor<OtherTask, ScheduledTask> {
public:
    std::int32_t XM_METHOD Kind() override { return 5000; }
    std::int32_t XM_METHOD Step(std::uint32_t) override {
        ++steps;
        return 0;
    }
    void XM_METHOD Finish() override {}
    int steps = 0;
};

TEST(SurfaceEffectFactoryTest, LeavesOtherTasksAtAHandlesAddressAlone) {
    EffectRig setup;
    auto* other = new OtherTask;
    // A handle may outlive its effect, and a new task may then get the same address. The factory
    // must therefore check the kind as well as the address before it acts.
    ASSERT_EQ(0, setup.scheduler.Add(other));
    EXPECT_EQ(0, setup.factory.IsRunning(other));
    EXPECT_EQ(0, setup.factory.Finish(other));
    EXPECT_EQ(0, other->steps);
    EXPECT_EQ(0, setup.factory.Cancel(other));
    setup.scheduler.RunDue(0);
    EXPECT_EQ(1, setup.scheduler.TaskCount());
    EXPECT_EQ(1, other->steps);
}

TEST(SurfaceEffectLongDurations, FiveHoursComputeIn64Bits) {
    EffectRig setup;
    Image destination;
    MakeDestination(destination);
    // Five hours: the fade's 255 x elapsed and the columns' elapsed x 500 exceed 32 bits.
    SurfaceEffect* fade =
        setup.factory.Create(0, 18000000, &destination, nullptr, 0, 0, 2, 2, 0, 0, 0, 0);
    Image wide;
    ASSERT_EQ(0, wide.Create(1000, 2, 32, 0));
    SurfaceEffect* columns =
        setup.factory.Create(9, 18000000, &wide, nullptr, 0, 0, 1000, 2, 1, 1, 1, 1);
    ASSERT_TRUE(fade && columns);
    // Half the duration: 255 x 9000000 = 2295000000 exceeds a signed 32-bit value and gives 127
    // after the division by 18000000; 500 x 9000000 = 4500000000 exceeds an unsigned one and gives
    // 250.
    setup.clock.AdvanceMs(9000000);
    setup.scheduler.RunDue(0);
    EXPECT_EQ(127, fade->Done());
    EXPECT_EQ(250, columns->Done());
}

TEST(SurfaceEffectBusyHooks, PairedOnEveryPathAndSkippedWhenNull) {
    Image destination, source;
    MakeDestination(destination);
    MakeSource(source);
    {
        EffectRig setup;  // end, cancel, scheduler destruction
        SurfaceEffect* ends =
            setup.factory.Create(2, 10, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0);
        SurfaceEffect* cancelled =
            setup.factory.Create(3, 10, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0);
        ASSERT_TRUE(ends && cancelled);
        EXPECT_EQ(2, setup.hooks.started);
        EXPECT_EQ(0, setup.factory.Cancel(cancelled));
        EXPECT_EQ(0, setup.factory.IsRunning(cancelled));
        setup.scheduler.RunDue(0);
        EXPECT_EQ(1, setup.hooks.ended);
        setup.clock.AdvanceMs(10);
        setup.scheduler.RunDue(0);
        EXPECT_EQ(2, setup.hooks.ended);
        ASSERT_NE(nullptr,
                  setup.factory.Create(1, 10, &destination, nullptr, 0, 0, 4, 4, 0, 0, 0, 0));
        EXPECT_EQ(3, setup.hooks.started);
        {
            // The inner scheduler is destroyed at the closing brace with its effect unfinished,
            // and that deletion has to call the end hook.
            TaskScheduler gone(setup.clock);
            SurfaceEffectFactory factory(setup.clock);
            factory.SetScheduler(&gone);
            ASSERT_NE(nullptr,
                      factory.Create(1, 10, &destination, nullptr, 0, 0, 4, 4, 0, 0, 0, 0));
            EXPECT_EQ(4, setup.hooks.started);
        }
        // Cancelled, finished, destroyed: three ends against four starts, since the kind 1 effect
        // of the outer rig is still running.
        EXPECT_EQ(3, setup.hooks.ended);
        // A failed creation counts nothing.
        EXPECT_EQ(nullptr, setup.factory.Create(4, 10, &destination, nullptr, 0, 0, 0, 0, 0, 4, 4, 0));
        EXPECT_EQ(4, setup.hooks.started);
        setup.scheduler.Clear();
        setup.scheduler.RunDue(0);
        EXPECT_EQ(4, setup.hooks.ended);
    }
    {
        EffectRig setup;  // null hooks are skipped, and an uncounted effect is not counted out
        // The begin hook is missing just while the effect is created. Both hooks are in place when
        // it ends, so an ended count of 0 shows that the effect remembers not having been counted.
        g_effectBeginHook = nullptr;
        ASSERT_NE(nullptr,
                  setup.factory.Create(2, 10, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0));
        g_effectBeginHook = effecttest::BusyHooks::begin;
        setup.clock.AdvanceMs(10);
        setup.scheduler.RunDue(0);
        EXPECT_EQ(0, setup.scheduler.TaskCount());
        EXPECT_EQ(0, setup.hooks.started);
        EXPECT_EQ(0, setup.hooks.ended);
        // The reverse: the start is counted, then the end finds no hook to call and the run must
        // get past that.
        g_effectEndHook = nullptr;
        ASSERT_NE(nullptr,
                  setup.factory.Create(2, 10, &destination, &source, 0, 0, 0, 0, 0, 4, 4, 0));
        setup.clock.AdvanceMs(10);
        setup.scheduler.RunDue(0);
        EXPECT_EQ(1, setup.hooks.started);
        EXPECT_EQ(0, setup.hooks.ended);
    }
}

TEST(SurfaceEffectSteps, BlindsAndStripsDrawOnlyTheirNewLinesEachStep) {
    // Kind 14 on a rectangle 40 wide: three periods, the third cut at column 40; kind 18 with
    // w = 40: three strips, k runs to 18. Mid-way the destination
    // shows exactly the due columns.
    Image source;
    MakeSource(source);
    for (std::uint32_t kind : {14u, 18u}) {
        EffectRig setup;
        Image destination, original;
        MakeDestination(destination);
        MakeDestination(original);
        // The 40 columns split into 16 + 16 + 8. In kind 18 each strip runs one count behind the
        // one before it, so three strips need 16 + 2 = 18 counts.
        ASSERT_NE(nullptr, setup.factory.Create(kind, 160, &destination, &source, 0, 0, 0, 0,
                                                0, 40, 3, 0));
        setup.clock.AdvanceMs(50);  // kind 14: k = 5; kind 18: k = 18 x 50 / 160 = 5
        setup.scheduler.RunDue(0);
        // For kind 14 columns 0-4, 16-20 and 32-36 are due; for kind 18 they are 0-4, 16-19 and
        // 32-34. Reading on to column 47 also covers 8 columns beside the rectangle.
        for (std::int32_t x = 0; x < 48; ++x) {
            // Strip i of kind 18 shows k - i columns.
            const bool shown = x < 40 && (x % 16) < (kind == 14 ? 5 : 5 - x / 16);
            const std::uint32_t want = shown ? CodedPixel(0x80, x, 1) : PixelAt(original, x, 1);
            EXPECT_EQ(want, PixelAt(destination, x, 1)) << "kind " << kind << " column " << x;
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
