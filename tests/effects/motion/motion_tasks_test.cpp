// The three motion tasks on the real scheduler over a fake clock, moving sprites of a real
// canvas and device drawables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/motion/motion_tasks.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/compose/math_tables.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "tests/effects/busy_hooks.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/image_buffer.h"
#include "tests/support/text_mutator.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Drives PathMotion, TrackMotion and ValueMotion through a scheduler whose time moves only when a
// test moves it, so positions at exact milliseconds can be checked. A test gives a motion its
// points, starts it on a target, which fills point 0 from the target's present state, and then
// calls At() with rising offsets from this base. A motion that starts belongs to the scheduler,
// which deletes it once it has finished; one whose start is refused stays with the test. The last
// tests cover device drawables and damaged point texts.
constexpr std::uint32_t kStart = 1000;

class MotionTaskTest : public ::testing::Test {
protected:
    // ASSERT_* is fatal here, so a step that fails keeps the test body from running on a
    // half-built canvas. TearDown still runs after such a failure.
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(
            testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready());
        g_mathTables = &m_tables;
        ASSERT_EQ(0, m_area.Create(640, 480, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_area, false));
        ASSERT_EQ(0, m_picture.Create(100, 80, 32, 0));
        // The source is a 50 by 40 part of a 100 by 80 picture, so its offset can move without the
        // sprite itself moving.
        const RECT source = {0, 0, 50, 40};
        ASSERT_EQ(0, m_sprite.SetImage(&m_picture, &source, 10, 20));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_sprite, 0, 0));
        // 200 by 40 pixels at (100,50), which puts the horizontal centre at 200 and the bottom
        // edge at 90. The track test computes its expected positions from these two lines.
        ASSERT_EQ(0, m_fill.Setup(200, 40, 0xFF102030u, 100, 50));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_fill, 1, 0));
        m_clock.SetMs(kStart);
    }
    void TearDown() override {
        // Tasks hold pointers to the sprites, so they go first, then the canvas's list. The
        // members are destroyed in reverse order, m_fill and m_sprite before m_canvas, and the
        // list must not still name them by then.
        m_scheduler.Clear();
        m_canvas.Sprites().Clear();
        g_mathTables = nullptr;
    }
    // Runs the scheduler at start + ms.
    void At(std::uint32_t ms) {
        // The clock and the time handed to RunDue must agree: PauseKind and ResumeKind take no
        // time argument, yet the time spent paused has to come out right.
        m_clock.SetMs(kStart + ms);
        m_scheduler.RunDue(kStart + ms);
    }

    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    MathTables m_tables;
    testsupport::FakeClock m_clock;
    // Built from m_clock, so it must stay declared after it. Being declared before the sprites, it
    // also outlives them, which is why TearDown empties it by hand.
    TaskScheduler m_scheduler{m_clock};
    Image m_area, m_picture;
    Canvas m_canvas;
    Sprite m_sprite;
    FillRectSprite m_fill;
};

TEST_F(MotionTaskTest, PathMotionFollowsItsPoints) {
    // As the tests here show, the arguments are the time per segment, the delay, whether the
    // target is hidden at the end, the easing exponent, the mode (1 moves the position, 2 scrolls
    // the source), spline, loop and busy mode.
    auto* motion = new PathMotion(TimeSpan::Of<500>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, motion->Parse("(110,20,55) (110,220,255)"));
    // Two points were parsed; the third is point 0, kept for the state the target has when the
    // motion starts.
    EXPECT_EQ(3, motion->PointCount());
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    EXPECT_EQ(kPathMotionOnSprite + 1, motion->Kind()) << "the canvas's own list";
    struct Case {
        std::uint32_t ms;
        std::int32_t x, y, alpha;
    };
    // Values are interpolated within a segment and truncated. At 800 the second segment is 300/500
    // = 0.6 done: y = 20 + 0.6 * 200 = 140 and alpha = 55 + 0.6 * 200 = 175. At 999, y = 219.6
    // gives 219.
    const Case cases[] = {
        {0, 10, 20, 255},    {125, 35, 20, 205},  {250, 60, 20, 155}, {375, 85, 20, 105},
        {500, 110, 20, 55},  {800, 110, 140, 175},  // a step 300 ms late lands where time says
        {999, 110, 219, 254}, {1000, 110, 220, 255},
    };
    for (const Case& c : cases) {
        At(c.ms);
        EXPECT_EQ(c.x, m_sprite.X()) << c.ms;
        EXPECT_EQ(c.y, m_sprite.Y()) << c.ms;
        EXPECT_EQ(c.alpha, m_sprite.Alpha()) << c.ms;
    }
    // The run at 1000 only places the last point; it takes a later run for the task to be gone.
    // Don't touch motion after this.
    At(1001);
    EXPECT_EQ(0, m_scheduler.TaskCount()) << "finished and deleted";
}

TEST_F(MotionTaskTest, EasingReachesTheLastPointAndIgnoresABadExponent) {
    struct Case {
        double exponent;
        std::int32_t x500, y500;
    };
    // Easing bends the time of the whole path of 1000 ms, not of each segment. Halfway, exponent 2
    // gives 1000 * 0.5^2 = 250, half of segment one, so x = 60. Exponent -2 gives 1000 * (1 -
    // 0.5^2) = 750, half of segment two, so y = 120. Zero, infinite and NaN exponents run
    // linearly.
    const Case cases[] = {
        {2.0, 60, 20},     // t = 250
        {-2.0, 110, 120},  // t = 750
        {0.0, 110, 20},
        {std::numeric_limits<double>::infinity(), 110, 20},
        {-std::numeric_limits<double>::infinity(), 110, 20},
        {std::numeric_limits<double>::quiet_NaN(), 110, 20},
    };
    for (const Case& c : cases) {
        // Point 0 is read from the sprite at the start, and the previous case left it at
        // (110,220), so it has to be put back.
        m_sprite.SetPosition(10, 20);
        auto* motion = new PathMotion(TimeSpan::Of<500>(), TimeSpan::Zero(), false, c.exponent, 1, false, false, 0);
        ASSERT_EQ(0, motion->Parse("(110,20,255)(110,220,255)"));
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
        At(0);
        At(500);
        EXPECT_EQ(c.x500, m_sprite.X()) << c.exponent;
        EXPECT_EQ(c.y500, m_sprite.Y()) << c.exponent;
        At(999);
        // Just before the end the eased time must not carry the sprite past the last point.
        EXPECT_LE(m_sprite.Y(), 220) << c.exponent;
        At(1000);
        EXPECT_EQ(110, m_sprite.X()) << c.exponent;
        EXPECT_EQ(220, m_sprite.Y()) << c.exponent;
        At(1001);
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
}

// Natural spline of the points solved densely, at (s, f).
double DenseNaturalSpline(const std::vector<double>& p, std::size_t s, double f) {
    const std::size_t m = p.size() - 1;
    // One row for each inner point, with its right-hand side in the last column. Row i - 1 says
    // sigma[i-1] + 4 * sigma[i] + sigma[i+1] = p[i+1] - 2p[i] + p[i-1], where sigma is a sixth of
    // the second derivative.
    std::vector<std::vector<double>> a(m - 1, std::vector<double>(m, 0.0));
    for (std::size_t i = 1; i < m; ++i) {
        if (i > 1) a[i - 1][i - 2] = 1;
        a[i - 1][i - 1] = 4;
        if (i + 1 < m) a[i - 1][i] = 1;
        a[i - 1][m - 1] = p[i + 1] - 2 * p[i] + p[i - 1];
    }
    const std::size_t n = m - 1;
    // Forward elimination without row swaps. The diagonal 4 outweighs its neighbours of 1, so no
    // pivot becomes zero.
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t r = c + 1; r < n; ++r) {
            const double k = a[r][c] / a[c][c];
            for (std::size_t j = c; j <= n; ++j) a[r][j] -= k * a[c][j];
        }
    // The two end values stay 0, which is what makes the spline natural. Column j of the matrix
    // therefore belongs to sigma[j + 1].
    std::vector<double> sigma(m + 1, 0.0);
    // Back substitution from the last row up. The index is unsigned, so it is tested before it is
    // decremented and never wraps below zero inside the body.
    for (std::size_t c = n; c-- > 0;) {
        double v = a[c][n];
        for (std::size_t j = c + 1; j < n; ++j) v -= a[c][j] * sigma[j + 1];
        sigma[c + 1] = v / a[c][c];
    }
    // The cubic of segment s: f = 0 gives p[s], and at f = 1 the sigma terms cancel and leave p[s
    // + 1]. For 10, 100, 200, 300 the inner sigmas are 8/3 and -2/3, so s = 0 and f = 0.25 give 10
    // + 0.25 * (90 - 8/3) + 8/3 * 0.015625 = 31.875.
    return p[s] + f * (p[s + 1] - p[s] - (2 * sigma[s] + sigma[s + 1])) + 3 * sigma[s] * f * f +
           (sigma[s + 1] - sigma[s]) * f * f * f;
}

TEST_F(MotionTaskTest, SplinePathMatchesADenseSolve) {
    // Flat triples of x, y and alpha, one for each point after point 0.
    const std::int32_t words[] = {100, 50, 255, 200, -20, 255, 300, 80, 255};
    auto* motion = new PathMotion(TimeSpan::Of<400>(), TimeSpan::Zero(), false, 0.0, 1, true, false, 0);
    ASSERT_EQ(0, motion->SetPoints(3, words));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    // The model needs point 0 as well, so the sprite's own position (10,20) comes first in each
    // list.
    const std::vector<double> xs = {10, 100, 200, 300}, ys = {20, 50, -20, 80};
    At(0);
    // Stops short of 1200, where s would be 3 and the model would read past its last point.
    for (std::uint32_t ms = 100; ms < 1200; ms += 100) {
        At(ms);
        const std::size_t s = ms / 400;
        const double f = (ms % 400) / 400.0;
        for (auto [got, model] : {std::pair{m_sprite.X(), DenseNaturalSpline(xs, s, f)},
                                  std::pair{m_sprite.Y(), DenseNaturalSpline(ys, s, f)}}) {
            // At a whole number, rounding in the last bits decides whether truncation gives n or n
            // - 1, so both are accepted there. At ms = 400 the model is exactly a given point, for
            // example x = 100. Everywhere else the truncated values must be equal.
            const bool nearInteger = std::fabs(model - std::round(model)) < 1e-6;
            if (nearInteger) EXPECT_LE(std::abs(got - static_cast<std::int32_t>(std::trunc(model))), 1) << ms;
            else EXPECT_EQ(static_cast<std::int32_t>(std::trunc(model)), got) << ms;
        }
    }
}

TEST_F(MotionTaskTest, PointTextsAndWordLists) {
    struct Case {
        std::string text;
        bool spline;
        std::int32_t code, points;
    };
    // The points column includes point 0, so two groups make 3. A spline refuses a single group,
    // and a refused text leaves no points at all. A group cut off by the end of the text still
    // counts.
    const Case cases[] = {
        {"(1,2,3)(4,5,6)", false, 0, 3},
        {"(1,2,3)", true, 2, 0},
        {"", false, 2, 0},
        {"1,2,3", false, 2, 0},
        {"\x81(1,2,3)(4,5,6)", false, 0, 2},  // the second byte of a character is no "("
        {"(1,2,3)\x81", false, 0, 2},          // a lead byte in last place keeps the terminator
        {"(1,x,3)(4", false, 0, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        // The terminator is the last byte of the buffer. A parser that took it for the second half
        // of a character would go on reading beyond the text.
        bytes.push_back(0);
        const testsupport::GuardedBytes guarded(bytes);
        PathMotion motion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, c.spline, false, 0);
        EXPECT_EQ(c.code, motion.Parse(reinterpret_cast<const char*>(guarded.Data()))) << c.text;
        EXPECT_EQ(c.points, motion.PointCount()) << c.text;
    }
    PathMotion motion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    EXPECT_EQ(1, motion.Parse(nullptr));
    ASSERT_EQ(0, motion.Parse("(1,x,3)(4"));
    EXPECT_EQ(1.0, motion.First(1));
    EXPECT_EQ(1.0, motion.Second(1)) << "an unreadable number keeps the value read before it";

    const std::int32_t words[] = {1, 2, 3};
    // The array holds one point only, so the largest count has to be refused before any word is
    // read. Adding point 0 to it would also overflow 32 bits.
    for (std::int32_t count : {-1, 0, 0x7FFFFFFF}) {
        PathMotion refused(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
        EXPECT_EQ(1, refused.SetPoints(count, words)) << count;
        EXPECT_EQ(0, refused.PointCount()) << count;
    }
    PathMotion spline(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, true, false, 0);
    // Too few points for a spline answer 1 here, whereas Parse answers 2 for the same lack.
    EXPECT_EQ(1, spline.SetPoints(1, words));
    EXPECT_EQ(1, spline.SetPoints(1, nullptr));
}

TEST_F(MotionTaskTest, RunningMotionRefusesAndSegmentTimeZeroEndsAtOnce) {
    auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, motion->Parse("(50,60,70)"));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    // A motion that is running keeps its points: both a new text and a second start answer -1, and
    // the count stays 2.
    EXPECT_EQ(-1, motion->Parse("(1,1,1)(2,2,2)"));
    EXPECT_EQ(2, motion->PointCount());
    EXPECT_EQ(-1, motion->StartOnSprite(&m_scheduler, &m_sprite));
    // Removes the running motion, so that it can neither move the sprite nor count as a task in
    // the checks below.
    m_scheduler.Clear();

    // Can live on the stack because with a segment time of zero the start applies the end state,
    // hides the sprite, as the third argument asks, and answers -2 without adding a task. The busy
    // hooks aren't called either, although busy mode is 1.
    PathMotion instant(TimeSpan::Zero(), TimeSpan::Zero(), true, 0.0, 1, false, false, 1);
    ASSERT_EQ(0, instant.Parse("(50,60,70)"));
    effecttest::BusyHooks hooks;
    EXPECT_EQ(-2, instant.StartOnSprite(&m_scheduler, &m_sprite));
    EXPECT_EQ(50, m_sprite.X());
    EXPECT_EQ(60, m_sprite.Y());
    EXPECT_EQ(70, m_sprite.Alpha());
    EXPECT_FALSE(m_sprite.IsVisible());
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(0, hooks.started);
}

TEST_F(MotionTaskTest, LoopReturnsToPointZeroAndIsNeverCounted) {
    effecttest::BusyHooks hooks;
    // Busy mode 1 is asked for together with the loop. A loop has no end that could count it out
    // again, so it must not be counted in.
    auto* motion = new PathMotion(TimeSpan::Of<500>(), TimeSpan::Zero(), false, 0.0, 1, false, true, 1);
    ASSERT_EQ(0, motion->Parse("(110,20,255)"));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    At(0);
    At(250);
    EXPECT_EQ(60, m_sprite.X());
    // In a motion without a loop this moment would show the last point, x = 110.
    At(500);
    EXPECT_EQ(10, m_sprite.X()) << "the wrap starts again from point 0";
    At(750);
    EXPECT_EQ(60, m_sprite.X());
    EXPECT_EQ(1, m_scheduler.TaskCount());
    EXPECT_EQ(0, hooks.started);
}

TEST_F(MotionTaskTest, BusyCountedOnceAndCountedOutOnDeletion) {
    effecttest::BusyHooks hooks;
    auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 1);
    ASSERT_EQ(0, motion->Parse("(110,20,255)"));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    EXPECT_EQ(1, hooks.started);
    // The mode changes from 1 to 2 when the motion is counted, which marks that an end is owed to
    // the hooks.
    EXPECT_EQ(2, motion->BusyMode());
    At(0);
    At(100);
    // The end is reported when the task goes, which takes one run after the last point at 100.
    At(101);
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(1, hooks.started);
    EXPECT_EQ(1, hooks.ended);
}

TEST_F(MotionTaskTest, DelayShowsTheTargetAndTheEndHidesIt) {
    m_sprite.SetVisible(0);
    // A delay of 300 ms and then 100 ms of movement: the sprite stays hidden and still until 300,
    // is halfway at 350, and is hidden again on reaching its last point at 400.
    auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Of<300>(), true, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, motion->Parse("(110,20,255)"));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    At(0);
    At(299);
    EXPECT_FALSE(m_sprite.IsVisible());
    EXPECT_EQ(10, m_sprite.X());
    At(300);
    EXPECT_TRUE(m_sprite.IsVisible());
    At(350);
    EXPECT_EQ(60, m_sprite.X());
    At(400);
    EXPECT_FALSE(m_sprite.IsVisible());
    EXPECT_EQ(110, m_sprite.X());
}

TEST_F(MotionTaskTest, KindsCancelAndPause) {
    // Never added to the canvas, so its motion gets a kind one lower than that of m_sprite. That
    // lets the test pause one and leave the other running.
    Sprite loose;
    ASSERT_EQ(0, loose.SetImage(&m_picture, nullptr, 0, 0));
    auto* onLoose = new PathMotion(TimeSpan::Of<1000>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, onLoose->Parse("(100,0,255)"));
    ASSERT_EQ(0, onLoose->StartOnSprite(&m_scheduler, &loose));
    EXPECT_EQ(12003, onLoose->Kind());
    auto* mine = new PathMotion(TimeSpan::Of<1000>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, mine->Parse("(110,20,255)"));
    ASSERT_EQ(0, mine->StartOnSprite(&m_scheduler, &m_sprite));
    EXPECT_EQ(12004, mine->Kind());
    At(0);
    At(250);
    EXPECT_EQ(35, m_sprite.X());
    m_scheduler.PauseKind(12004);
    At(750);
    EXPECT_EQ(35, m_sprite.X()) << "paused";
    EXPECT_EQ(75, loose.X()) << "the other kind runs on";
    m_scheduler.ResumeKind(12004);
    // The 500 ms between pause and resume don't count: 760 - 500 = 260, and 10 + 100 * 0.26 = 36.
    At(760);
    EXPECT_EQ(36, m_sprite.X()) << "continues where it stopped: t = 260";
    m_scheduler.CancelKind(12004);
    EXPECT_EQ(110, m_sprite.X()) << "cancelled: the final state";
    // 761 is still within the loose sprite's 1000 ms, so its motion is the one task left after the
    // cancelled one has gone.
    m_scheduler.RunDue(kStart + 761);
    EXPECT_EQ(1, m_scheduler.TaskCount());

    auto* track = new TrackMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 0, 0, true, true, false, 0);
    ASSERT_EQ(0, track->Parse("(100,40,255)"));
    ASSERT_EQ(0, track->Start(&m_scheduler, &m_fill));
    EXPECT_EQ(12006, track->Kind());
    auto* value = new ValueMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
    ASSERT_EQ(0, value->Parse("(64,1.0,255)"));
    ASSERT_EQ(0, value->Start(&m_scheduler, &loose));
    EXPECT_EQ(12007, value->Kind());
    m_scheduler.Clear();  // before the loose sprite goes
}

TEST_F(MotionTaskTest, TrackKeepsTheCentreAndFollowsOutsideMoves) {
    // fixedBase tells whether positions are reckoned from where the track began. With it, a move
    // from outside is overwritten by the next step; without it, the move is kept, so 10 pixels
    // turn the end at 150 into 160.
    struct Case {
        bool fixedBase;
        std::int32_t outsideMove, endX;
    };
    const Case cases[] = {{true, 0, 150}, {false, 0, 150}, {false, 10, 160}, {true, 10, 150}};
    for (const Case& c : cases) {
        // A size of 0 by 0 gives the sprite its own 200 by 40 back, which every case needs because
        // the track before it left 100 by 20.
        m_fill.SetSizeAndPosition(0, 0, 100, 50);
        // Anchor 1 keeps the horizontal centre and anchor 2 the bottom edge. Halfway the size is
        // 150 by 30, so x = 200 - 75 = 125 and y = 90 - 30 = 60; at the end it is 100 by 20 at
        // (150,70).
        auto* track = new TrackMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, 2, c.fixedBase, false, false, 0);
        ASSERT_EQ(0, track->Parse("(100,20,255)"));
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, track->Start(&m_scheduler, &m_fill));
        At(0);
        At(50);
        EXPECT_EQ(125, m_fill.X());
        EXPECT_EQ(60, m_fill.Y()) << "bottom edge fixed: 40 -> 30 high";
        m_fill.MoveBy(c.outsideMove, 0);
        At(100);
        EXPECT_EQ(c.endX, m_fill.X()) << c.fixedBase << " " << c.outsideMove;
        EXPECT_EQ(70, m_fill.Y());
        EXPECT_EQ(100, m_fill.Width() ? m_fill.DisplaySize().cx : 0);
        // Lets the finished track go before the next case starts another one on the same sprite.
        At(101);
    }
}

TEST_F(MotionTaskTest, TransformCachesThatCannotBeMadeAnswerTwo) {
    // These motions are on the stack because each start is expected to fail, and a failed start
    // leaves the motion with its caller. If one succeeded, the scheduler would hold a pointer to a
    // local.
    ValueMotion value(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
    ASSERT_EQ(0, value.Parse("(0,1e12,255)"));
    EXPECT_EQ(2, value.Start(&m_scheduler, &m_sprite));
    // Here the target is the reason: a zoom of 2 is ordinary, but the filled rectangle can't take
    // it.
    ValueMotion onFill(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
    ASSERT_EQ(0, onFill.Parse("(0,2,255)"));
    EXPECT_EQ(2, onFill.Start(&m_scheduler, &m_fill));
    TrackMotion track(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 0, 0, true, true, false, 0);
    ASSERT_EQ(0, track.Parse("(2147483647,2147483647,255)"));
    EXPECT_EQ(2, track.Start(&m_scheduler, &m_sprite));
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(MotionTaskTest, ValueMotionReadsZoomWords) {
    ValueMotion value(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
    const std::string longWord(40, '3');
    // The middle group has a zoom word of 40 characters, and the last has a letter after its
    // number, where reading stops at 0.5. Only the zoom is kept from the group before; the angle
    // and the byte of each group are still read.
    ASSERT_EQ(0, value.Parse(("(10,1.5,255)(20," + longWord + ",128)(30,0.5x,7)").c_str()));
    EXPECT_EQ(1.5, value.Second(1));
    EXPECT_EQ(1.5, value.Second(2)) << "a zoom word over 31 characters keeps the value before it";
    EXPECT_EQ(128, value.Byte(2));
    EXPECT_EQ(20.0, value.First(2));
    EXPECT_EQ(0.5, value.Second(3));
    EXPECT_EQ(7, value.Byte(3));

    auto* motion = new ValueMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
    ASSERT_EQ(0, motion->Parse("(128,2,100)"));
    ASSERT_EQ(0, motion->Start(&m_scheduler, &m_sprite));
    At(0);
    // Halfway from angle 0 and zoom 1 to angle 128 and zoom 2.
    At(50);
    EXPECT_EQ(64, m_sprite.Angle());
    EXPECT_EQ(1.5, m_sprite.Zoom());
    At(100);
    EXPECT_EQ(128, m_sprite.Angle());
    EXPECT_EQ(2.0, m_sprite.Zoom());
    EXPECT_EQ(100, m_sprite.Alpha());
}

TEST_F(MotionTaskTest, ModeTwoScrollsTheSource) {
    auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 2, false, false, 0);
    ASSERT_EQ(0, motion->Parse("(40,30,255)"));
    ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
    At(0);
    At(50);
    EXPECT_EQ(20, m_sprite.SourceRect().left);
    EXPECT_EQ(15, m_sprite.SourceRect().top);
    EXPECT_EQ(10, m_sprite.X()) << "the position stays";
    At(100);
    EXPECT_EQ(40, m_sprite.SourceRect().left);
    PathMotion onFill(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 2, false, false, 0);
    ASSERT_EQ(0, onFill.Parse("(40,30,255)"));
    // A filled rectangle has no source to scroll, so mode 2 is refused and the motion stays with
    // the test.
    EXPECT_EQ(2, onFill.StartOnSprite(&m_scheduler, &m_fill));
}

// Point 0 of a source-scrolling motion is where the source already is: the offset last scrolled
// to, whatever rectangle of the picture the sprite was given.
TEST_F(MotionTaskTest, ModeTwoStartsFromTheSourceOffset) {
    struct Case {
        const char* name;
        RECT source;
        POINT scrolled;
        std::int32_t leftAt0, leftAt50, leftAt100;
    };
    // Offsets count from the left edge of the given rectangle, 40. In the second case the motion
    // runs from 10 to 80, so halfway it is at 45 and left = 85, and at the end left = 120. The
    // rectangle isn't held inside the picture, which is only 100 wide.
    const Case cases[] = {
        {"a source that starts at 40", {40, 20, 90, 60}, {0, 0}, 40, 80, 120},
        {"a source at 40 scrolled by 10 first", {40, 20, 90, 60}, {10, 4}, 50, 85, 120},
    };
    std::uint32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, m_sprite.SetImage(&m_picture, &c.source, 10, 20));
        ASSERT_EQ(0, m_sprite.ScrollSource(c.scrolled.x, c.scrolled.y));
        auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 2, false, false, 0);
        ASSERT_EQ(0, motion->Parse("(80,30,255)"));
        ASSERT_EQ(0, motion->StartOnSprite(&m_scheduler, &m_sprite));
        // A motion's time starts with its first run, not with StartOnSprite: in the second case
        // the clock moves on by 900 ms between the two, and the source must still be at its
        // starting offset.
        At(base);
        EXPECT_EQ(c.leftAt0, m_sprite.SourceRect().left) << "no jump on the first frame";
        EXPECT_EQ(20 + c.scrolled.y, m_sprite.SourceRect().top);
        At(base + 50);
        EXPECT_EQ(c.leftAt50, m_sprite.SourceRect().left);
        At(base + 100);
        EXPECT_EQ(c.leftAt100, m_sprite.SourceRect().left);
        EXPECT_EQ(20 + 30, m_sprite.SourceRect().top);
        base += 1000;
    }
}

// A device drawable of any kind that records its position.
class KindDrawable final : public DeviceDrawable {
public:
    explicit KindDrawable(DeviceDrawableKind kind) : m_kind(kind) {}
    DeviceDrawableKind Kind() const override { return m_kind; }
    std::int32_t GetX() const override { return x; }
    std::int32_t GetY() const override { return y; }
    void SetPosition(std::int32_t nx, std::int32_t ny) override { x = nx; y = ny; }
    void SetSize(std::int32_t, std::int32_t) override {}
    void SetSizeAndPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void MoveBy(std::int32_t, std::int32_t) override {}
    bool HitTest(std::int32_t, std::int32_t, bool) override { return false; }
    bool Overlaps(DeviceDrawable*) override { return false; }
    bool GetBounds(RECT*) override { return false; }
    std::int32_t Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice*) override { return 0; }
    std::int32_t RestoreContent() override { return 0; }
    std::int32_t x = 3, y = 4;

private:
    DeviceDrawableKind m_kind;
};

TEST_F(MotionTaskTest, StartOnObjectByDrawableKind) {
    for (DeviceDrawableKind kind : {kDrawableSurfaceSprite, kDrawableSurfaceSpriteEx,
                                    kDrawableTransitionSprite, kDrawablePrimMovie,
                                    kDrawableRenderStateBlock, kDrawableTextureStageBlock}) {
        KindDrawable object(kind);
        auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
        ASSERT_EQ(0, motion->Parse("(53,54,200)"));
        const std::int32_t result = motion->StartOnObject(&m_scheduler, &object);
        // Relies on the order of the enum: the state blocks come after the kinds that can be
        // placed. The refused motion was never handed over, so it is deleted here.
        if (kind >= kDrawableRenderStateBlock) {
            EXPECT_EQ(2, result) << kind;
            delete motion;
            continue;
        }
        ASSERT_EQ(0, result) << kind;
        EXPECT_EQ(12000, motion->Kind());
        EXPECT_EQ(3.0, motion->First(0));
        EXPECT_EQ(0, motion->Byte(0)) << "no opacity for kind " << kind;
        // Cancelling puts the object at the last point at once, without any time passing.
        m_scheduler.CancelKind(12000);
        EXPECT_EQ(53, object.x);
        EXPECT_EQ(54, object.y);
        // Object is gone at the end of this pass, so the cancelled motion gets its last run while
        // the object still exists.
        m_scheduler.RunDue(kStart);
    }
    ColourRectSprite rect;
    ASSERT_EQ(0, rect.SetUp(10, 10, 0x80FFFFFFu, 7, 8));
    auto* motion = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, motion->Parse("(53,54,200)"));
    ASSERT_EQ(0, motion->StartOnObject(&m_scheduler, &rect));
    EXPECT_EQ(0x80, motion->Byte(0)) << "the colour's top byte";
    At(0);
    At(50);
    // Opacity goes from 128 to 200, so halfway it is 128 + 36 = 164, read from the top byte of the
    // first vertex's colour.
    EXPECT_EQ(0x80 + (200 - 0x80) / 2, rect.Vertices()[0].diffuse >> 24);
    At(100);
    EXPECT_EQ(200u, rect.Vertices()[0].diffuse >> 24);
    EXPECT_EQ(53, rect.GetX());

    PolygonSprite empty;
    auto* onPolygon = new PathMotion(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, false, false, 0);
    ASSERT_EQ(0, onPolygon->Parse("(1,1,9)"));
    ASSERT_EQ(0, onPolygon->StartOnObject(&m_scheduler, &empty));
    EXPECT_EQ(0, onPolygon->Byte(0)) << "a polygon without vertices";
    // The rectangle and the polygon are locals and are destroyed before TearDown runs, so the
    // motions that point to them have to go here.
    m_scheduler.Clear();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE

namespace SORAHANE_TEST_FILE {
namespace {

// Whatever the damage, a text is either accepted with at least one point besides point 0, or
// answers 2 and leaves none. Code 1 can't occur, as the pointer is never null.
TEST(MotionPointTexts, DamagedTextsAnswerACodeAndKeepThePointsInStep) {
    const char* bases[] = {"(110,20,55) (110,220,255)", "(1,2.5,3)(-4,5,6)(7,8,9)"};
    for (const char* base : bases) {
        for (const std::string& text : testsupport::MutatedTexts(base, 4302, 80)) {
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            bytes.push_back(0);
            const testsupport::GuardedBytes guarded(bytes);
            const char* t = reinterpret_cast<const char*>(guarded.Data());
            PathMotion path(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, true, false, 0);
            TrackMotion track(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, 1, 1, false, true, false, 0);
            ValueMotion value(TimeSpan::Of<100>(), TimeSpan::Zero(), false, 0.0, true, true, false, 0);
            // The braces matter: they fix evaluation from left to right, so PointCount is read
            // after Parse. With std::make_pair the order would be open and the count could be the
            // one from before parsing.
            for (auto [code, points] : {std::pair{path.Parse(t), path.PointCount()},
                                        std::pair{track.Parse(t), track.PointCount()},
                                        std::pair{value.Parse(t), value.PointCount()}}) {
                EXPECT_TRUE(code == 0 || code == 2) << text;
                if (code == 2) EXPECT_EQ(0, points) << text;
                else EXPECT_GE(points, 2) << text;
            }
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
