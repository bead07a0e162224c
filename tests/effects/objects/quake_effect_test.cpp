/*
 * Steps the quake effect over a fake clock and compares the source positions and the rendered
 * pixels of two canvases with offsets worked out separately, by a sine formula for waves and by a
 * twin random generator for jitter. A test starts a quake, steps it at chosen times and then
 * checks what each canvas shows. The effect's own time begins with the first step after its start,
 * not with the start itself, so the tests make that step before those they measure. An end is seen
 * by the handle variable turning null and by both canvases being back at their former position.
 */
#include "effects/objects/quake_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/effects/screen_effect_fixture.h"
#include "tests/support/math_constants.h"

namespace effecttest {
namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::kPi;

class QuakeTest : public ScreenEffectTest {
protected:
    // Sets a quake up on screen 0 through the variadic form; the effect's handle variable is
    // m_handle.
    std::int32_t Start(std::int32_t wave, std::int32_t ax, std::int32_t ay, std::uint32_t duration,
                       const char* endScale, bool fill, bool shake0, bool shake1, bool count) {
        // Lies a second past the current clock, so a quake started later in the same test begins
        // after the last step of the one before, and the clock never runs backwards.
        m_base = m_clock.Milliseconds() + 1000;
        m_quake = new QuakeEffect;
        const std::int32_t code = m_quake->SetupV(&m_scheduler, &m_screen[0], wave, ax, ay,
                                                  duration, TextWord(endScale), fill ? 1 : 0,
                                                  shake0 ? 1 : 0, shake1 ? 1 : 0, count ? 1 : 0);
        // From here on the scheduler keeps the effect and m_handle follows its life. A refused
        // effect has to be released by the test, and m_quake is cleared so that nothing uses it.
        if (code == 0) {
            m_handle = m_quake;
            m_quake->SetOwner(&m_handle);
        } else {
            ReleaseObject(m_quake);
            m_quake = nullptr;
        }
        return code;
    }
    // Times count from shortly after the last Start.
    void StepAt(std::uint32_t time) {
        m_clock.SetMs(m_base + time);
        m_scheduler.RunDue(m_base + time);
    }
    // Checks the stored source position and the pixels, since a right position with a stale
    // picture would otherwise pass. It fits plain mode only while fill mode leaves the position
    // alone.
    void ExpectShows(int n, std::int32_t sx, std::int32_t sy) {
        const POINT p = SourcePosition(n);
        EXPECT_EQ(sx, p.x);
        EXPECT_EQ(sy, p.y);
        EXPECT_EQ(Shifted(n, sx, sy), Rendered(n));
    }

    QuakeEffect* m_quake = nullptr;
    EffectObject* m_handle = nullptr;
    std::uint32_t m_base = 0;
};

// The shake of a sine wave written out from the description: the half waves times 256 over the
// duration give a phase in 512 steps a turn; the sine in 16.16 scales the truncated amplitude.
std::int32_t WaveOffset(std::int32_t halfWaves, std::int32_t amplitude, double endScale,
                        std::uint32_t duration, std::uint32_t elapsed) {
    // One half wave of amplitude 40 with end scale 0.5, 500 ms into 1000: t is 0.5, the phase 128,
    // the sine 65536, the amplitude stays 40 and the factor is 0.75, which gives 30.
    const double t = static_cast<double>(elapsed) / duration;
    const std::int64_t phase = static_cast<std::int64_t>(halfWaves * 256.0 * t);
    const std::int64_t s = static_cast<std::int64_t>(std::sin(phase * kPi / 256.0) * 65536.0);
    const double f = 1.0 - t * (1.0 - endScale);
    // The amplitude loses its fraction before the factor is applied. At 250 ms of the same wave 40
    // * 46340 >> 16 is 28, and 0.875 * 28 = 24.5 is cut to 24; scaling first and cutting once
    // could give another pixel.
    return static_cast<std::int32_t>(f * static_cast<double>((amplitude * s) >> 16));
}

TEST_F(QuakeTest, OneHalfWaveOverTheDurationScaledTowardsTheEndScale) {
    for (const char* endScale : {"1", "0.5"}) {
        SCOPED_TRACE(endScale);
        const double scale = std::atof(endScale);
        ASSERT_EQ(0, Start(1, 40, 20, 1000, endScale, false, true, true, true));
        EXPECT_EQ(1, m_hooks.started);
        for (std::uint32_t t : {0u, 250u, 500u, 999u}) {
            SCOPED_TRACE(t);
            // The first pass makes the step at 5000, which becomes elapsed time 0 however long
            // after the start it comes.
            StepAt(5000 + t);
            const std::int32_t dx = WaveOffset(1, 40, scale, 1000, t);
            const std::int32_t dy = WaveOffset(1, 20, scale, 1000, t);
            ASSERT_NE(nullptr, m_handle);
            // The source moves against the offset: pushing the picture right by dx means reading
            // it from dx further left.
            for (int n = 0; n < 2; ++n) ExpectShows(n, 50 - dx, 30 - dy);
            if (t == 500) {
                // The full amplitude mid-way only without scaling down.
                EXPECT_EQ(scale == 1.0 ? 40 : 30, dx);
            }
        }
        // Elapsed time equal to the duration already ends the shake and puts both canvases back.
        StepAt(6000);
        EXPECT_EQ(nullptr, m_handle);
        for (int n = 0; n < 2; ++n) ExpectShows(n, 50, 30);
        EXPECT_EQ(m_hooks.started, m_hooks.ended);
        // Cleared so that the second end scale can again expect exactly one counted start.
        m_hooks.started = m_hooks.ended = 0;
    }
}

TEST_F(QuakeTest, OnlyTheChosenCanvasShakes) {
    // The last argument turns counting off, so the hooks must stay at zero while the quake runs.
    ASSERT_EQ(0, Start(1, 40, 20, 1000, nullptr, false, false, true, false));
    StepAt(0);
    StepAt(500);
    ExpectShows(0, 50, 30);
    const POINT p = SourcePosition(1);
    EXPECT_NE(50, p.x);
    EXPECT_EQ(0, m_hooks.started);
}

TEST_F(QuakeTest, HalfWavesTimes256DoNotWrapIntoRandomJitter) {
    // 0x01000000 half waves: times 256 is 2^32, which is 0 in 32 bits, random jitter that
    // would draw from the generator. The wave draws nothing.
    ASSERT_EQ(0, Start(0x01000000, 40, 20, 1000, "1", false, true, false, false));
    // Taken after setup, so that only draws made by the steps would move the index.
    const std::uint16_t index = m_random.Index();
    // At 1 ms the phase is 4294967, which is 311 within a turn of 512. The sine there is about
    // -0.62, so the x offset is -25.
    for (std::uint32_t t : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(t);
        StepAt(t);
        ExpectShows(0, 50 - WaveOffset(0x01000000, 40, 1.0, 1000, t),
                    30 - WaveOffset(0x01000000, 20, 1.0, 1000, t));
    }
    EXPECT_EQ(index, m_random.Index());
    // At 7 ms the phase is 131 within its turn, close to the peak, which gives an offset of 39.
    // This shows that the wave really moves and does not merely match zeros.
    EXPECT_NE(50, SourcePosition(0).x);
}

TEST_F(QuakeTest, RandomJitterPutsTheLargerAxisOnAlternateSides) {
    struct Case {
        std::int32_t ax;
        std::int32_t ay;
    } cases[] = {{30, 4}, {4, 30}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ax) + " x " + std::to_string(c.ay));
        // Zero half waves select the random jitter, and a duration of zero lets it run until it is
        // stopped.
        ASSERT_EQ(0, Start(0, c.ax, c.ay, 0, nullptr, false, true, false, false));
        // Mirrors the side the effect is on; false means that the first step pushes the larger
        // axis to the negative side.
        bool sign = false;
        int positive = 0;
        int negative = 0;
        for (std::uint32_t step = 0; step < 12; ++step) {
            StepAt(100 + step * 16);
            const double ax = c.ax;
            const double ay = c.ay;
            // The draw for x comes first and the one for y second, and both are taken at each step
            // whichever axis is larger. Any other order or count would put the twin out of step.
            const double r1 = m_twin.Next() * 1e-9;
            const double r2 = m_twin.Next() * 1e-9;
            std::int32_t dx;
            std::int32_t dy;
            if (c.ax == c.ay) {
                // Equal amplitudes have no larger axis, so both are spread around zero: r1 = 0.75
                // with 10 gives 7.5 - 5 = 2.5, cut to 2.
                dx = static_cast<std::int32_t>(r1 * ax - ax / 2);
                dy = static_cast<std::int32_t>(r2 * ay - ay / 2);
            } else if (c.ax < c.ay) {
                dx = static_cast<std::int32_t>(r1 * ax - ax / 2);
                // The larger axis uses its whole amplitude and only the sign alternates: r2 = 0.5
                // with 30 gives -15 on one step and, for the same draw, 15 on the next.
                dy = static_cast<std::int32_t>(sign ? r2 * ay : -r2 * ay);
            } else {
                dx = static_cast<std::int32_t>(sign ? r1 * ax : -r1 * ax);
                dy = static_cast<std::int32_t>(r2 * ay - ay / 2);
            }
            sign = !sign;
            const POINT p = SourcePosition(0);
            ASSERT_EQ(50 - dx, p.x);
            ASSERT_EQ(30 - dy, p.y);
            if (c.ax != c.ay) {
                // Turns the source position back into the offset of the larger axis, so the side
                // is checked on what the canvas holds and not on the computed dx or dy.
                const std::int32_t larger = c.ax > c.ay ? 50 - p.x : 30 - p.y;
                // Even steps push the larger axis one way (the source moves the other way).
                if (step % 2 == 0)
                    EXPECT_LE(larger, 0);
                else
                    EXPECT_GE(larger, 0);
                // The comparisons above let zero pass on either side, so real pushes are counted,
                // and each side needs at least one.
                positive += larger > 0;
                negative += larger < 0;
            }
        }
        if (c.ax != c.ay) {
            EXPECT_GT(positive, 0);
            EXPECT_GT(negative, 0);
        }
        // This jitter has no length, so it has to be cancelled before the next case starts a quake
        // on the same canvases.
        m_scheduler.Cancel(m_quake);
        StepAt(10000);
        EXPECT_EQ(nullptr, m_handle);
        ExpectShows(0, 50, 30);
    }
}

TEST_F(QuakeTest, StopRequests) {
    // With a duration a stop means nothing: the shake runs its time.
    ASSERT_EQ(0, Start(0, 8, 8, 1000, nullptr, false, true, false, false));
    StepAt(0);
    // The request is accepted with code 0 even though it changes nothing.
    EXPECT_EQ(0, m_quake->ChangeParamsV(0));
    StepAt(500);
    EXPECT_NE(nullptr, m_handle);
    StepAt(1000);
    EXPECT_EQ(nullptr, m_handle);
    ExpectShows(0, 50, 30);

    // Waves of 1000 ms: the stop waits for the end of the current wave.
    ASSERT_EQ(0, Start(1000, 40, 0, 0, nullptr, false, true, false, false));
    StepAt(2000);
    // A quarter of the wave gives 511 * 0.25 = 127.75, cut to phase 127. The sine there is just
    // under 1, so 40 becomes 39.
    StepAt(2250);
    // elapsed / W in reals: a quarter wave is at the full amplitude.
    EXPECT_EQ(50 - 39, SourcePosition(0).x);  // phase 127 of 511
    const std::int32_t stop[1] = {0};
    EXPECT_EQ(0, m_quake->ChangeParams(stop));
    StepAt(2500);
    // One millisecond before the wave that began at 2000 is over, the effect is still alive
    // although the stop came at 2250.
    StepAt(2999);
    EXPECT_NE(nullptr, m_handle);
    StepAt(3000);
    EXPECT_EQ(nullptr, m_handle);
    ExpectShows(0, 50, 30);

    // A nonzero word 0 asks nothing.
    ASSERT_EQ(0, Start(0, 8, 8, 0, nullptr, false, true, false, false));
    StepAt(4000);
    EXPECT_EQ(0, m_quake->ChangeParamsV(1));
    StepAt(4100);
    EXPECT_NE(nullptr, m_handle);
    // Random jitter stops at the next step.
    EXPECT_EQ(0, m_quake->ChangeParamsV(0));
    StepAt(4116);
    EXPECT_EQ(nullptr, m_handle);
    ExpectShows(0, 50, 30);
}

TEST_F(QuakeTest, FillModeDrawsTheShiftedSourceWithFilledStrips) {
    // The quake's shift of the source is minus its offset: amplitudes (3, -2) at the middle of
    // one half wave move the source by (-3, 2); (-(w + 5), 0) by w + 5, past the picture.
    struct Case {
        // In the second case the source is read from 5 pixels past the right edge of the picture,
        // so every screen pixel has to be the fill colour.
        std::int32_t ax;
        std::int32_t ay;
        std::int32_t shiftX;
        std::int32_t shiftY;
    } cases[] = {{3, -2, -3, 2}, {-(kWidth + 100 + 5), 0, kWidth + 100 + 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shiftX) + ", " + std::to_string(c.shiftY));
        // The background at source position 0.
        for (int n = 0; n < 2; ++n) ASSERT_TRUE(CanvasOf(n)->SetSource(&m_background[n], 0, 0, true));
        ASSERT_EQ(0, Start(1, c.ax, c.ay, 1000, "1", true, true, true, false));
        for (int n = 0; n < 2; ++n) {
            // Setup itself makes the scaled cache, before any step has run.
            ASSERT_NE(nullptr, CanvasOf(n)->Scaled());
            // The new cache shows the picture unmoved until the first step.
            EXPECT_EQ(Shifted(n, 0, 0), Rendered(n));
        }
        // The second step lies at the peak of the half wave, phase 128, where the offset is the
        // whole amplitude and the shift is exact.
        StepAt(0);
        StepAt(500);
        const std::int32_t w = m_background[0].Width();
        const std::int32_t h = m_background[0].Height();
        for (int n = 0; n < 2; ++n) {
            std::vector<std::uint32_t> expected;
            for (std::int32_t y = 0; y < kHeight; ++y) {
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    const std::int32_t sx = x + c.shiftX;
                    const std::int32_t sy = y + c.shiftY;
                    // Pixels whose shifted source lies outside the picture take the canvas's own
                    // fill colour, which differs by the index n from one screen to the other.
                    const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    expected.push_back(inside ? BackgroundPixel(n, sx, sy) : kFill[n]);
                }
            }
            EXPECT_EQ(expected, Rendered(n));
            // The source position itself never moves in fill mode.
            EXPECT_EQ(0, SourcePosition(n).x);
        }
        // The end drops the cache, and the canvas draws straight from its unmoved source again.
        StepAt(1000);
        EXPECT_EQ(nullptr, m_handle);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(nullptr, CanvasOf(n)->Scaled());
            ExpectShows(n, 0, 0);
        }
    }
}

TEST_F(QuakeTest, CancelRestoresPositionsAndDropsTheCache) {
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "fill" : "plain");
        ASSERT_EQ(0, Start(4, 12, 7, 1000, nullptr, fill, true, true, true));
        StepAt(0);
        // Four half waves put the phase at 102 after 100 ms, well away from rest, so the cancel
        // has something to undo.
        StepAt(100);
        EXPECT_NE(Shifted(0, 50, 30), Rendered(0));
        EXPECT_TRUE(m_scheduler.Cancel(m_quake));
        StepAt(200);
        EXPECT_EQ(nullptr, m_handle);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(nullptr, CanvasOf(n)->Scaled());
            ExpectShows(n, 50, 30);
        }
        // A cancelled quake has to report its end like one that ran out, or whoever counts running
        // effects would wait for good.
        EXPECT_EQ(m_hooks.started, m_hooks.ended);
    }
}

TEST_F(QuakeTest, SetupRefusals) {
    // The last word asks for counting, so a refused setup that had already reported a start would
    // show in the hooks.
    const std::int32_t words[9] = {1, 4, 4, 1000, 0, 0, 1, 1, 1};
    struct Case {
        const char* what;
        bool random;
        bool scheduler;
        bool linked;
        bool params;
        std::int32_t code;
    } cases[] = {{"no generator", false, true, true, true, 5},
                 {"no scheduler", true, false, true, true, 1},
                 {"no linked screen", true, true, false, true, 1},
                 {"no parameters", true, true, true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEffectRandom(c.random ? &m_random : nullptr);
        // The link is set or removed for each case, so that every refusal has a single cause.
        ASSERT_EQ(0, m_screen[0].SetAlternate(c.linked ? &m_screen[1] : nullptr));
        auto* quake = new QuakeEffect;
        EXPECT_EQ(c.code, quake->Setup(c.scheduler ? &m_scheduler : nullptr, &m_screen[0],
                                       c.params ? words : nullptr));
        ReleaseObject(quake);
        EXPECT_EQ(0, m_scheduler.TaskCount());
        EXPECT_EQ(0, m_hooks.started);
        EXPECT_EQ(0, m_hooks.ended);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace effecttest
