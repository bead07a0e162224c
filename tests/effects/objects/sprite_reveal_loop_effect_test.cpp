// "sp_gfade" and "sp_loop" on the real scheduler over a fake clock, showing image sprites of a
// real canvas.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/objects/sprite_gradient_fade_effect.h"
#include "effects/objects/sprite_loop_effect.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "graphics/compose/blend_tables.h"
#include "graphics/compose/gradient_table.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/effects/busy_hooks.h"
#include "tests/effects/screen_effect_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/script_words.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Test times are offsets from this non-zero origin, so clock time and elapsed time are never the
// same number.
constexpr std::uint32_t kStart = 7000;

using testsupport::SignedWordOf;

// Flattens a RECT into left, top, right, bottom so that EXPECT_EQ can compare and print it. These
// are edges, not sizes: {5, 0, 8, 4} is 3 wide.
std::vector<std::int32_t> Rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Shared base for both effects. Tests start an effect through the derived fixture's Start, then
// move time by hand with At, so nothing depends on real time.
class SpriteEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(
            testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready());
        InitBlendTables();
        ASSERT_EQ(0, m_area.Create(640, 480, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_area, false));
        m_clock.SetMs(kStart);
    }
    // The scheduler goes first because clearing it finishes running effects, which still write to
    // their sprites. The sprite list is then emptied while the derived fixture's sprites still
    // exist, as derived members are destroyed before the canvas.
    void TearDown() override {
        m_scheduler.Clear();
        m_canvas.Sprites().Clear();
    }
    // Takes milliseconds since kStart. The clock is set before the tasks run, so a task sees the
    // same time whether it reads the clock or uses the argument.
    void At(std::uint32_t ms) {
        m_clock.SetMs(kStart + ms);
        m_scheduler.RunDue(kStart + ms);
    }
    // An effect that has ended leaves the scheduler, so a count of zero means that no started
    // effect is still going.
    bool Running() { return m_scheduler.TaskCount() != 0; }

    // Declared first and so destroyed last: the pixel configuration outlives the images and the
    // canvas below.
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    testsupport::FakeClock m_clock;
    // Must follow m_clock, which its initializer uses.
    TaskScheduler m_scheduler{m_clock};
    Image m_area;
    Canvas m_canvas;
};

// An 8 x 4 picture whose pixel (x, y) has alpha 100 + 16y + x, shown at (5, 6).
class GradientFadeTest : public SpriteEffectTest {
protected:
    void SetUp() override {
        SpriteEffectTest::SetUp();
        ASSERT_EQ(0, m_picture.Create(8, 4, 32, 0));
        // The 32 alphas are distinct, from 100 to 155, so a fade applied one row or column off
        // cannot pass unnoticed.
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 8; ++x) m_picture.SetPixel(x, y, Original(x, y));
        m_picture.SetHasAlpha(true);
        // The null source rectangle selects the whole picture, {0, 0, 8, 4}. That rectangle and
        // (5, 6) are what the effect has to put back at its end.
        ASSERT_EQ(0, m_sprite.SetImage(&m_picture, nullptr, 5, 6));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_sprite, 10, 0));
    }
    // Computes the starting value again instead of keeping a copy. For example, (3, 2) has alpha
    // 100 + 32 + 3 = 135, which gives 0x87336699.
    static std::uint32_t Original(std::int32_t x, std::int32_t y) {
        return (static_cast<std::uint32_t>(100 + 16 * y + x) << 24) | 0x00336699u;
    }
    // Reads the stored pixel, not the canvas output, so it shows what the effect wrote into the
    // picture itself. Needs the 32-bit format, and x and y inside 8 x 4.
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<const std::uint32_t*>(m_picture.Row(y))[x];
    }
    // Returns Setup's code. On 0 the effect stays with the scheduler; on another code nothing was
    // queued and the effect is released here.
    std::int32_t Start(std::int32_t duration, std::int32_t direction, std::int32_t width,
                       const char* exponent = nullptr) {
        auto* effect = new SpriteGradientFadeEffect;
        const std::int32_t words[] = {SignedWordOf(&m_sprite), duration, direction, width,
                                      SignedWordOf(exponent)};
        const std::int32_t code = effect->Setup(&m_scheduler, nullptr, words);
        if (code != 0) ReleaseObject(effect);
        return code;
    }
    bool Untouched() {
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 8; ++x)
                if (Pixel(x, y) != Original(x, y)) return false;
        return true;
    }

    // Declared before m_sprite so that the sprite showing it is destroyed first.
    Image m_picture;
    Sprite m_sprite;
};

TEST_F(GradientFadeTest, RevealsFromEachEdgeWithASoftStrip) {
    struct Case {
        const char* name;
        std::int32_t direction, width;
        std::uint32_t ms;  // of 800
        std::vector<std::int32_t> source;
        std::int32_t x, y;
        std::int32_t stripFrom, stripTo;  // along the direction; the ramp's entry 0 at `first`
        // Negative when the strip's start still lies outside the picture: with -1, pixel 0 takes
        // ramp entry 1.
        std::int32_t first;
    };
    // The edge travels the picture's length plus the strip width, so the strip has left the
    // picture at the end. From the left at 200 of 800 ms it stands at (8 + 4) * 200 / 800 = 3, and
    // the strip covers 3 - 4 = -1 up to 3. From the right the same 3 columns start at 8 - 3 = 5,
    // which moves the sprite to x = 5 + 5 = 10. A hard wipe has no strip: 8 * 400 / 800 = 4.
    const Case cases[] = {
        {"left, 25 %", 0, 4, 200, {0, 0, 3, 4}, 5, 6, 0, 3, -1},
        {"left, 50 %", 0, 4, 400, {0, 0, 6, 4}, 5, 6, 2, 6, 2},
        {"right, 25 %", 1, 4, 200, {5, 0, 8, 4}, 10, 6, 5, 8, 5},
        {"right, 50 %", 1, 4, 400, {2, 0, 8, 4}, 7, 6, 2, 6, 2},
        {"top, 50 %", 2, 4, 400, {0, 0, 8, 4}, 5, 6, 0, 4, 0},
        {"top, 25 %", 2, 4, 200, {0, 0, 8, 2}, 5, 6, 0, 2, -2},
        {"bottom, 25 %", 3, 4, 200, {0, 2, 8, 4}, 5, 8, 2, 4, 2},
        {"direction 5 is the bottom", 5, 4, 200, {0, 2, 8, 4}, 5, 8, 2, 4, 2},
        {"a hard wipe", 0, 0, 400, {0, 0, 4, 4}, 5, 6, 0, 0, 0},
        {"a hard wipe from the bottom", 3, 0, 400, {0, 2, 8, 4}, 5, 8, 0, 0, 0},
    };
    // The cases share one picture and sprite, so each relies on the one before having restored
    // them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewinds the clock, which the previous case left at 800 ms.
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, Start(800, c.direction, c.width));
        EXPECT_FALSE(m_sprite.IsVisible()) << "hidden until the edge moves";
        At(0);
        At(c.ms);
        EXPECT_TRUE(m_sprite.IsVisible());
        EXPECT_EQ(c.source, Rect(m_sprite.SourceRect()));
        EXPECT_EQ(c.x, m_sprite.X());
        EXPECT_EQ(c.y, m_sprite.Y());
        // The weight drops towards the moving edge. From the left or top that edge has the highest
        // coordinate, so the ramp falls; from the right or bottom it has the lowest, so the ramp
        // rises.
        const bool falling = c.direction == 0 || c.direction == 2;
        GradientTable ramp;
        // With width 0 the ramp stays unbuilt. Its entries are not read then, because those cases
        // have an empty strip, 0 to 0.
        if (c.width > 0) {
            ASSERT_EQ(0, ramp.Build(c.width, falling ? 255 : 0, falling ? 0 : 255, 8));
        }
        const bool horizontal = c.direction < 2;
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) {
                const std::int32_t along = horizontal ? x : y;
                std::uint32_t expected = Original(x, y);
                // Pixels outside the strip must keep their alpha even where they are not yet
                // revealed; the source rectangle hides those, not the fade.
                if (along >= c.stripFrom && along < c.stripTo) {
                    const std::uint8_t weight =
                        static_cast<const std::uint8_t*>(ramp.Entries())[along - c.first];
                    // Uses the blend table rather than a multiplication of its own, so the
                    // rounding is the table's and the comparison can be exact.
                    const std::uint8_t alpha = g_blendTables.multiply[weight][expected >> 24];
                    expected = (expected & 0x00FFFFFFu) | (std::uint32_t{alpha} << 24);
                }
                EXPECT_EQ(expected, Pixel(x, y)) << x << "," << y;
            }
        }
        At(800);
        EXPECT_FALSE(Running());
        EXPECT_TRUE(Untouched()) << "the kept alpha is back, byte for byte";
        // The right and bottom wipes also move the sprite, so its position has to return along
        // with the rectangle.
        EXPECT_EQ((std::vector<std::int32_t>{0, 0, 8, 4}), Rect(m_sprite.SourceRect()));
        EXPECT_EQ(5, m_sprite.X());
        EXPECT_EQ(6, m_sprite.Y());
        EXPECT_TRUE(m_sprite.IsVisible());
    }
}

// Exponent "2" squares the progress: 400 / 800 becomes 0.25, or 200 ms, and the edge stands at 12
// * 0.25 = 3, as in the linear case at 200 ms.
TEST_F(GradientFadeTest, FinishRestoresAndEasingBends) {
    ASSERT_EQ(0, Start(800, 0, 4, "2"));
    At(0);
    At(400);  // eased to 200 ms
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 3, 4}), Rect(m_sprite.SourceRect()));
    // Shows that the strip has changed pixels by now, so the check after Clear proves a real
    // restore.
    EXPECT_FALSE(Untouched());
    m_scheduler.Clear();  // finishes the effect
    EXPECT_TRUE(Untouched());
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 8, 4}), Rect(m_sprite.SourceRect()));
    EXPECT_TRUE(m_sprite.IsVisible());

    ASSERT_EQ(0, Start(800, 1, 4));
    // No At call came before this, so the effect finishes without a single run and must still undo
    // the hiding done by Setup.
    m_scheduler.Clear();
    EXPECT_TRUE(m_sprite.IsVisible()) << "finished before it started: just shown";
}

TEST_F(GradientFadeTest, DurationZeroShowsTheSpriteAtOnce) {
    // Hidden beforehand, so that only Setup can have made the sprite visible.
    m_sprite.SetVisible(0);
    // Setup answers -1 when it has finished the job by itself: the sprite is shown, nothing is
    // queued and Start releases the effect.
    EXPECT_EQ(-1, Start(0, 0, 4));
    EXPECT_TRUE(m_sprite.IsVisible());
    EXPECT_FALSE(Running());
    const std::int32_t noSprite[] = {0, 800, 0, 0, 0};
    auto* effect = new SpriteGradientFadeEffect;
    EXPECT_EQ(1, effect->Setup(&m_scheduler, nullptr, noSprite));
    ReleaseObject(effect);
}

TEST_F(GradientFadeTest, AnExponentWordAlsoCountsTheEffect) {
    effecttest::BusyHooks hooks;
    ASSERT_EQ(0, Start(800, 0, 0));
    EXPECT_EQ(0, hooks.started);
    // The pointer decides, not the text: "0" counts although it names a zero exponent.
    ASSERT_EQ(0, Start(800, 0, 0, "0"));
    EXPECT_EQ(1, hooks.started) << "a non-null word 4 counts the effect";
    // Ends both effects, yet only the counted one reports its end, so the two counts balance. Done
    // here while the hooks still exist.
    m_scheduler.Clear();
    EXPECT_EQ(1, hooks.ended);
}

TEST_F(GradientFadeTest, LongDurationsOverWidePicturesDoNotWrap) {
    Image wide;
    ASSERT_EQ(0, wide.Create(2048, 1, 32, 0));
    Sprite sprite;
    ASSERT_EQ(0, sprite.SetImage(&wide, nullptr, 0, 0));
    ASSERT_EQ(0, m_canvas.Sprites().Add(&sprite, 11, 0));
    auto* effect = new SpriteGradientFadeEffect;
    // With width 0 the travel is just 2048. At 2500000 ms the product is 5120000000, beyond 32
    // bits; divided by 3000000 it gives 1706, while a product wrapped to 32 bits would give 275.
    const std::int32_t words[] = {SignedWordOf(&sprite), 3000000, 0, 0, 0};
    ASSERT_EQ(0, effect->Setup(&m_scheduler, nullptr, words));
    At(0);
    At(2500000);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 1706, 1}), Rect(sprite.SourceRect()));
    // Finishes the effect while the local sprite and image it works on are still alive.
    m_scheduler.Clear();
}

// A 16 x 4 picture scrolled through a window at (30, 40).
class SpriteLoopTest : public SpriteEffectTest {
protected:
    void SetUp() override {
        SpriteEffectTest::SetUp();
        ASSERT_EQ(0, m_picture.Create(16, 4, 32, 0));
        ASSERT_EQ(0, m_tall.Create(4, 16, 32, 0));
    }
    // Places and queues a loop; Place's result.
    std::int32_t Start(Image* image, std::int32_t window, std::uint8_t direction,
                       std::uint32_t period, std::int32_t repeat) {
        m_effect = new SpriteLoopEffect;
        // The dereference needs a period that FromWord accepts, so rejected periods are tested
        // through Setup in SpriteLoopSetupTest.
        const std::int32_t code =
            m_effect->Place(&m_canvas, image, 30, 40, window, 200, 20, direction,
                            *TimeSpan::FromWord(static_cast<std::int32_t>(period)), repeat);
        // Add is tried only after Place succeeded. If either fails, the effect is still ours to
        // release, and the pointer is cleared so that it does not dangle.
        if (code != 0 || m_scheduler.Add(m_effect) != TaskScheduler::kAdded) {
            ReleaseObject(m_effect);
            m_effect = nullptr;
        }
        return code;
    }
    // source rectangle and position of sprite n, or {} when hidden.
    std::vector<std::int32_t> Shown(int n) {
        const Sprite& s = m_effect->SpriteOf(n);
        // A hidden sprite's rectangle and position are left out, as they may be stale and do not
        // matter.
        if (!s.IsVisible()) return {};
        std::vector<std::int32_t> v = Rect(s.SourceRect());
        v.push_back(s.X());
        v.push_back(s.Y());
        return v;
    }

    Image m_picture, m_tall;
    // Not owned after a successful Start: the scheduler holds the effect, so use this only while
    // the task is queued. Each Start overwrites it.
    SpriteLoopEffect* m_effect = nullptr;
};

// Window 0 means the full picture length. At 400 of 1600 ms the offset is 16 * 400 / 1600 = 4: the
// first sprite shows columns 4 to 16, and the second adds columns 0 to 4 right after it, at 30 +
// 12 = 42. Reversed, the start is 16 - 4 = 12, so the second sprite begins at 30 + 4 = 34.
TEST_F(SpriteLoopTest, AWindowOfThePicturesLength) {
    struct Case {
        const char* name;
        bool tall;
        std::uint8_t direction;
        std::uint32_t ms;  // of 1600
        std::vector<std::int32_t> first, second;
    };
    const Case cases[] = {
        {"offset 0: one sprite", false, 0, 0, {0, 0, 16, 4, 30, 40}, {}},
        {"offset 4", false, 0, 400, {4, 0, 16, 4, 30, 40}, {0, 0, 4, 4, 42, 40}},
        {"reversed, offset 4", false, 1, 400, {12, 0, 16, 4, 30, 40}, {0, 0, 12, 4, 34, 40}},
        {"reversed, offset 0: one sprite", false, 1, 0, {0, 0, 16, 4, 30, 40}, {}},
        {"vertical, offset 4", true, 2, 400, {0, 4, 4, 16, 30, 40}, {0, 0, 4, 4, 30, 52}},
        {"vertical reversed, offset 12", true, 3, 1200, {0, 4, 4, 16, 30, 40},
         {0, 0, 4, 4, 30, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, Start(c.tall ? &m_tall : &m_picture, 0, c.direction, 1600, 0));
        At(0);
        At(c.ms);
        EXPECT_EQ(c.first, Shown(0));
        EXPECT_EQ(c.second, Shown(1));
        // Ends this loop before the next case rewinds the clock.
        m_scheduler.Clear();
    }
}

TEST_F(SpriteLoopTest, AShortWindowAndALongOne) {
    ASSERT_EQ(0, Start(&m_picture, 6, 0, 1600, 0));
    At(0);
    At(400);
    // Columns 4 to 10 fit inside the 16, so the second sprite is not needed.
    EXPECT_EQ((std::vector<std::int32_t>{4, 0, 10, 4, 30, 40}), Shown(0));
    EXPECT_EQ((std::vector<std::int32_t>{}), Shown(1));
    At(1400);
    // At offset 14 only 2 columns remain, so the other 6 - 2 = 4 come from the picture's start,
    // placed at 30 + 2 = 32.
    EXPECT_EQ((std::vector<std::int32_t>{14, 0, 16, 4, 30, 40}), Shown(0));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 4, 4, 32, 40}), Shown(1));
    // A window longer than the picture is refused, since two sprites could not fill it without
    // repeating.
    EXPECT_EQ(2, Start(&m_picture, 17, 0, 1600, 0));
    EXPECT_EQ(1, Start(nullptr, 0, 0, 1600, 0));
}

TEST_F(SpriteLoopTest, RepeatsAndStops) {
    ASSERT_EQ(0, Start(&m_picture, 0, 0, 1600, 2));
    EXPECT_FALSE(m_effect->RunsUntilStopped()) << "a repeat count ends it by itself";
    At(0);
    At(1600);
    // One millisecond before 2 * 1600, to pin the end to the exact boundary.
    At(3199);
    EXPECT_TRUE(Running());
    At(3200);
    EXPECT_FALSE(Running()) << "two cycles";

    m_clock.SetMs(kStart);
    ASSERT_EQ(0, Start(&m_picture, 0, 0, 1600, 0));
    EXPECT_TRUE(m_effect->RunsUntilStopped()) << "endless";
    At(0);
    At(800);
    // Command 0 does not stop the loop at once: asked at 800 ms, it still runs at 1599 and ends at
    // 1600.
    EXPECT_EQ(0, m_effect->ChangeParamsV(0));
    EXPECT_FALSE(m_effect->RunsUntilStopped()) << "asked to stop at the end of the cycle";
    At(1599);
    EXPECT_TRUE(Running());
    At(1600);
    EXPECT_FALSE(Running()) << "stopped at the cycle's end";
}

TEST_F(SpriteLoopTest, ShowMoveAndOpacityRedrawAtOnce) {
    ASSERT_EQ(0, Start(&m_picture, 0, 0, 1600, 0));
    At(0);
    At(400);
    EXPECT_EQ(0, m_effect->ChangeParamsV(1, 0));
    EXPECT_EQ((std::vector<std::int32_t>{}), Shown(0));
    EXPECT_EQ((std::vector<std::int32_t>{}), Shown(1));
    // The loop keeps advancing while hidden, so showing it again at 800 ms uses offset 8, not the
    // 4 it was hidden at.
    At(800);
    // Moving a hidden loop only stores the position; the sprites appear there with the next
    // command. No At call follows, so the commands themselves must update the sprites.
    EXPECT_EQ(0, m_effect->ChangeParamsV(2, 100, 50));
    EXPECT_EQ(0, m_effect->ChangeParamsV(1, 1));
    EXPECT_EQ((std::vector<std::int32_t>{8, 0, 16, 4, 100, 50}), Shown(0));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 8, 4, 108, 50}), Shown(1));
    // (0, 0) is a real position, not a request to leave the loop where it is.
    EXPECT_EQ(0, m_effect->ChangeParamsV(2, 0, 0));
    EXPECT_EQ((std::vector<std::int32_t>{8, 0, 16, 4, 0, 0}), Shown(0));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 8, 4, 8, 0}), Shown(1));
    // Only the low byte counts: 0x1234 becomes 0x34, on both sprites.
    EXPECT_EQ(0, m_effect->ChangeParamsV(3, 0x1234));
    EXPECT_EQ(0x34, m_effect->SpriteOf(0).Alpha());
    EXPECT_EQ(0x34, m_effect->SpriteOf(1).Alpha());
}

TEST_F(SpriteLoopTest, LongPeriodsAndLongGaps) {
    Image wide;
    ASSERT_EQ(0, wide.Create(2048, 1, 32, 0));
    ASSERT_EQ(0, Start(&wide, 0, 0, 3000000, 0));
    At(0);
    At(2500000);
    EXPECT_EQ(1706, m_effect->Offset()) << "elapsed x length in 64 bits";
    // Jumps from the first period into the sixth in a single run. The remainder of 1500000 is half
    // a period, so the offset is 2048 / 2 = 1024.
    At(5 * 3000000u + 1500000);
    EXPECT_EQ(1024, m_effect->Offset()) << "whole periods skipped at once";
    // A further step checks that the period start was moved correctly by the jump: 750000 is a
    // quarter period, so 512.
    At(6 * 3000000u + 750000);
    EXPECT_EQ(512, m_effect->Offset());
    EXPECT_TRUE(Running());
}

// Covers the route through Setup, where the picture comes from a file name, unlike SpriteLoopTest,
// which hands an image to Place.
class SpriteLoopSetupTest : public effecttest::ScreenEffectTest {};

TEST_F(SpriteLoopSetupTest, SetupCodes) {
    WritePicture("SYS\\LOOP.ELG", 16, 4, std::vector<std::uint32_t>(64, 0xFF808080u));
    const char* name = "SYS\\LOOP.ELG";
    const char* missing = "SYS\\NONE.ELG";
    struct Case {
        const char* file;
        std::int32_t window;
        std::int32_t period;
        std::int32_t code;
    };
    // A period read unsigned would scroll for weeks.
    const Case cases[] = {{name, 0, 1000, 0},  {missing, 0, 1000, 2},    {name, 17, 1000, 3},
                          {nullptr, 0, 1000, 2}, {name, 0, -1, 3},         {name, 0, 0x7FFFFFFF, 3},
                          {name, 0, static_cast<std::int32_t>(0x80000000u), 3}};
    // Code 2 means that no picture could be had, from a null or missing name. Code 3 covers a
    // window of 17 over 16 columns and periods that are negative or too large.
    for (const Case& c : cases) {
        auto* effect = new SpriteLoopEffect;
        const std::int32_t words[] = {SignedWordOf(c.file), 1, 2, c.window, 255, 5, 0, c.period, 0, 1};
        const std::int32_t code = effect->Setup(&m_scheduler, &m_screen[0], words);
        EXPECT_EQ(c.code, code) << (c.file ? c.file : "null");
        if (code != 0) ReleaseObject(effect);
    }
    // Only the first case is accepted, so the refused ones must have left neither a count nor a
    // task behind.
    EXPECT_EQ(1, m_hooks.started);
    EXPECT_EQ(1, m_scheduler.TaskCount());
    m_clock.SetMs(m_clock.Milliseconds() + 250);
    m_scheduler.RunDue(0);
    m_scheduler.Clear();
    EXPECT_EQ(1, m_hooks.ended);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
