/*
 * Checks an effect that moves the canvas's view of its background along a script of moves. Start
 * hands the words to a new effect, the scheduler is run at chosen times, and the result is read
 * either as the canvas's source offset or as painted pixels compared with View. In the plain mode
 * the source offset itself moves; with the cache word the picture is drawn into the canvas's
 * scaled copy and the offset waits until the end; with the snapshot word a picture of the canvas
 * is moved in place of the background. The script's time counts from the effect's first run, and
 * at its end the final position is put on the canvas.
 */
#include "effects/objects/bg_panime_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/interfaces/effect_runs_until_stopped.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "tests/effects/screen_effect_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using namespace effecttest;

// The background is 132 x 84; canvas 0 shows it from (50, 30).
constexpr std::int32_t kSourceWidth = kWidth + 100;
constexpr std::int32_t kSourceHeight = kHeight + 60;

class BgPanimeTest : public ScreenEffectTest {
protected:
    // Empties the pointer while the fixture's scheduler is still up; as a member it would
    // otherwise outlive the base TearDown.
    void TearDown() override {
        m_effect.Reset();
        ScreenEffectTest::TearDown();
    }

    struct Words {
        const char* script;
        std::int32_t duration = 1000;
        std::int32_t cache = 0;
        std::int32_t snapshot = 0;
        std::int32_t hide = 0;
        std::int32_t loop = 0;
        std::int32_t count = 0;
    };
    // Sets an effect up on screen 0: 0, or Setup's code (the effect is then deleted).
    std::int32_t Start(const Words& w) {
        auto* effect = new BgPanimeEffect;
        // Setup reads the words by position, so this order must match the effect's.
        const std::int32_t words[7] = {TextWord(w.script), w.duration, w.cache, w.snapshot, w.hide, w.loop, w.count};
        const std::int32_t code = effect->Setup(&m_scheduler, &m_screen[0], words);
        // After any code but 0 the caller still has the effect and must delete it. That includes
        // -1, the answer for a script that was finished during the setup.
        if (code != 0) {
            effect->DeletingDestructor(1);
            return code;
        }
        m_effect.Reset(effect);
        return 0;
    }
    // What the canvas paints into its target now (the lists as the canvas draws them).
    std::vector<std::uint32_t> Painted() {
        // Marks the whole canvas first, so that the redraw covers the full target and not just
        // what the effect marked.
        CanvasOf(0)->InvalidateAll();
        CanvasOf(0)->Redraw(nullptr, nullptr, 0, 0);
        Image* target = m_screen[0].GetImage();
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(target->Row(y));
            pixels.insert(pixels.end(), row, row + kWidth);
        }
        return pixels;
    }
    // The background seen from (sx, sy), the fill colour where it does not reach.
    static std::vector<std::uint32_t> View(std::int32_t sx, std::int32_t sy) {
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::int32_t u = x + sx, v = y + sy;
                // Tested against the whole background and not the window: from (-10, 0) the first
                // ten columns are fill colour.
                const bool inside = u >= 0 && v >= 0 && u < kSourceWidth && v < kSourceHeight;
                pixels.push_back(inside ? BackgroundPixel(0, u, v) : kFill[0]);
            }
        }
        return pixels;
    }

    // Does not own the effect: it turns empty when the effect ends, which is how the tests see the
    // end.
    TaskPointer<BgPanimeEffect> m_effect;
};

TEST_F(BgPanimeTest, TheSourceOffsetFollowsTheScriptAtEachPhase) {
    struct Phase {
        std::uint32_t ms;
        std::int32_t x, y;
    };
    // Positions follow from the distance covered, cut to whole pixels. The hop of 40 reaches 90 at
    // 500 ms; at 999 ms it has come back 39.92, cut to 39, and so stands at 51.
    const struct {
        const char* name;
        const char* script;
        std::vector<Phase> phases;
    } cases[] = {
        {"straight", "P90,50", {{0, 50, 30}, {250, 60, 35}, {500, 70, 40}, {750, 80, 45}}},
        {"cosine easing is half-way at half time", "A P90,50", {{0, 50, 30}, {500, 70, 40}}},
        {"a hop out and back", "L40]", {{0, 50, 30}, {250, 70, 30}, {500, 90, 30}, {750, 70, 30}, {999, 51, 30}}},
        // A negative amplitude hops the other way from the key and back to it.
        {"a negative hop", "L40]-1", {{0, 50, 30}, {250, 30, 30}, {500, 10, 30}, {750, 30, 30}, {999, 49, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_scheduler.Clear();
        // A script starts from the canvas's current offset, so the end position left by the case
        // before has to be undone.
        ASSERT_TRUE(CanvasOf(0)->SetSource(&m_background[0], 50, 30, true));
        ASSERT_EQ(0, Start({c.script}));
        for (const Phase& p : c.phases) {
            m_scheduler.RunDue(1000 + p.ms);
            EXPECT_EQ(p.x, SourcePosition(0).x) << p.ms << " ms";
            EXPECT_EQ(p.y, SourcePosition(0).y) << p.ms << " ms";
        }
        m_scheduler.RunDue(2000);
        EXPECT_FALSE(m_effect) << "the end of the script ends the effect";
    }
    EXPECT_EQ(50, SourcePosition(0).x) << "a hop ends on its key";
}

TEST_F(BgPanimeTest, TheEndPutsTheEndPositionOnTheCanvas) {
    // The duration holds for one move, not for the script, so two moves take 2000 ms.
    ASSERT_EQ(0, Start({"P90,50 P20,10"}));
    m_scheduler.RunDue(1000);
    m_scheduler.RunDue(2500);
    // 1500 ms after the first run is half-way through the second move, from 90 to 20.
    EXPECT_EQ(55, SourcePosition(0).x);
    m_scheduler.RunDue(3000);
    EXPECT_FALSE(m_effect);
    EXPECT_EQ(20, SourcePosition(0).x);
    EXPECT_EQ(10, SourcePosition(0).y);
    // A duration of 0 goes to the end at once and is not scheduled.
    Words w{"P70,60"};
    w.duration = 0;
    // The end position is already on the canvas when -1 comes back.
    EXPECT_EQ(-1, Start(w));
    EXPECT_EQ(70, SourcePosition(0).x);
    EXPECT_EQ(60, SourcePosition(0).y);
    // Finish does the same mid-way.
    ASSERT_EQ(0, Start({"P10,10"}));
    m_scheduler.RunDue(4000);
    m_scheduler.RunDue(4500);
    // Half-way from 70 to 10 the view stands at 40; Finish skips the rest.
    m_effect->Finish();
    EXPECT_EQ(10, SourcePosition(0).x);
}

TEST_F(BgPanimeTest, ALoopRestartsAtTheFirstMove) {
    Words w{"P90,30 P50,30"};
    w.loop = 1;
    ASSERT_EQ(0, Start(w));
    m_scheduler.RunDue(1000);
    for (std::uint32_t pass = 0; pass < 3; ++pass) {
        // One pass is two moves, 2000 ms. The samples fall half-way out and half-way back, both at
        // 70, so a restart at the wrong move or time would shift them.
        m_scheduler.RunDue(1500 + 2000 * pass);
        EXPECT_EQ(70, SourcePosition(0).x) << pass;
        m_scheduler.RunDue(2500 + 2000 * pass);
        EXPECT_EQ(70, SourcePosition(0).x) << pass;
    }
    EXPECT_TRUE(m_effect);
}

TEST_F(BgPanimeTest, CacheModeCopiesThePictureAndFillsWhatItDoesNotCover) {
    // The end lies left of and above the background, so that part of the view has to be filled.
    Words w{"P-30,-10"};
    w.cache = 1;
    ASSERT_EQ(0, Start(w));
    EXPECT_EQ(1, m_effect->Mode());
    ASSERT_NE(nullptr, CanvasOf(0)->Scaled());
    EXPECT_EQ(View(50, 30), Painted()) << "the start position from the set-up on";
    const struct {
        std::uint32_t ms;
        std::int32_t x, y;
    } phases[] = {{250, 30, 20}, {500, 10, 10}, {750, -10, 0}, {999, -29, -9}};
    m_scheduler.RunDue(1000);
    for (const auto& p : phases) {
        m_scheduler.RunDue(1000 + p.ms);
        EXPECT_EQ(View(p.x, p.y), Painted()) << p.ms << " ms";
        // Other readers of the canvas keep seeing the starting offset until the effect ends.
        EXPECT_EQ(50, SourcePosition(0).x) << "the source stays where it was";
    }
    m_scheduler.RunDue(2000);
    EXPECT_FALSE(m_effect);
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled()) << "the end drops the cache";
    EXPECT_EQ(-30, SourcePosition(0).x);
    EXPECT_EQ(-10, SourcePosition(0).y);
}

TEST_F(BgPanimeTest, ASecondCacheUserIsRefusedAndTheFirstDropsTheCacheAtItsEnd) {
    Words w{"P60,30"};
    w.cache = 1;
    ASSERT_EQ(0, Start(w));
    TaskPointer<BgPanimeEffect> first;
    first.Reset(m_effect.Get());
    // Letting go of the pointer does not end the effect; first goes on following it while a second
    // setup is tried.
    m_effect.Reset();
    // A script is not read for a canvas that shows a cached copy.
    EXPECT_EQ(2, Start(w));
    ASSERT_NE(nullptr, CanvasOf(0)->Scaled()) << "the refusal leaves the first one's cache";
    m_scheduler.RunDue(1000);
    m_scheduler.RunDue(2000);
    EXPECT_FALSE(first);
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    EXPECT_EQ(View(60, 30), Painted()) << "the canvas shows its source again";
    // A cache that another effect made (here the canvas's own scaled copy) is not taken.
    ASSERT_EQ(0, CanvasOf(0)->CreateScaled(false));
    EXPECT_EQ(2, Start(w));
    EXPECT_NE(nullptr, CanvasOf(0)->Scaled());
    // The offset-only form needs no cache, whatever the other words say.
    CanvasOf(0)->DropScaled();
    Words offsetOnly{"P80,30"};
    // This value overrides the three words set after it: the mode stays 0, no copy is made and the
    // effect does not loop.
    offsetOnly.cache = BgPanimeEffect::kOffsetOnly;
    offsetOnly.snapshot = 1;
    offsetOnly.hide = 1;
    offsetOnly.loop = 1;
    ASSERT_EQ(0, Start(offsetOnly));
    EXPECT_EQ(0, m_effect->Mode());
    EXPECT_FALSE(EffectRunsUntilStopped(m_effect.Get())) << "nor does it loop";
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled());
    m_scheduler.RunDue(3000);
    m_scheduler.RunDue(3500);
    // Starts at 60, where the first effect ended, and is half-way to 80.
    EXPECT_EQ(70, SourcePosition(0).x);
}

TEST_F(BgPanimeTest, ARefusedSetupLeavesTheCanvasAsItWas) {
    Words w{"P60,30"};
    w.cache = 1;
    w.snapshot = 1;
    auto* effect = new BgPanimeEffect;
    // The scheduler holds the effect already, so the Add inside Setup fails after the canvas has
    // been prepared.
    ASSERT_EQ(0, m_scheduler.Add(effect));
    const std::int32_t words[7] = {TextWord(w.script), 1000, 1, 1, 0, 0, 0};
    EXPECT_EQ(2, effect->Setup(&m_scheduler, &m_screen[0], words)) << "the scheduler refuses it";
    // Finishing an effect whose setup failed must not move the view to (60, 30); the last line
    // still expects it at (50, 30).
    effect->Finish();
    EXPECT_EQ(nullptr, CanvasOf(0)->Scaled()) << "the cache it made is dropped";
    // The source must be the background again and not the snapshot that was asked for.
    EXPECT_EQ(&m_background[0], [&] {
        Surface* source = nullptr;
        CanvasOf(0)->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
        return source;
    }());
    m_scheduler.Clear();
    EXPECT_EQ(2, Start({"?"})) << "a script that does not parse";
    const std::int32_t none[7] = {TextWord("P1,1"), 1000, 0, 0, 0, 0, 0};
    BgPanimeEffect unscheduled;
    EXPECT_EQ(1, unscheduled.Setup(nullptr, &m_screen[0], none));
    EXPECT_EQ(View(50, 30), Painted());
}

TEST_F(BgPanimeTest, TheSnapshotHidesTheSpriteListsUntilTheEnd) {
    FillRectSprite sprite;
    ASSERT_EQ(0, sprite.Setup(4, 4, 0xFFFF0000u, 2, 2));
    ASSERT_EQ(0, CanvasOf(0)->Sprites().Add(&sprite, 1, 0));
    // From (0, 0) the half-way point to (8, 4) is (4, 2), which the comparison below uses.
    ASSERT_TRUE(CanvasOf(0)->SetSource(&m_background[0], 0, 0, true));
    const std::vector<std::uint32_t> before = Painted();
    ASSERT_EQ(0xFFFF0000u, before[2 * kWidth + 2]);
    Words w{"P8,4"};
    w.snapshot = 1;
    ASSERT_EQ(0, Start(w));
    EXPECT_EQ(2, m_effect->Mode());
    m_scheduler.RunDue(1000);
    m_scheduler.RunDue(1500);
    // The snapshot (background and sprite) seen from (4, 2); the live sprite is not drawn.
    const std::vector<std::uint32_t> mid = Painted();
    // Stops short of the last two rows and four columns, which the moved snapshot does not cover.
    // A live sprite would still show red at (2, 2), where the snapshot has its pixel (6, 4).
    for (std::int32_t y = 0; y + 2 < kHeight; ++y)
        for (std::int32_t x = 0; x + 4 < kWidth; ++x)
            ASSERT_EQ(before[(y + 2) * kWidth + x + 4], mid[y * kWidth + x]) << x << "," << y;
    m_scheduler.RunDue(2000);
    EXPECT_FALSE(m_effect);
    Surface* source = nullptr;
    CanvasOf(0)->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(&m_background[0], source) << "the saved source is back";
    const std::vector<std::uint32_t> after = Painted();
    EXPECT_EQ(0xFFFF0000u, after[2 * kWidth + 2]) << "the sprite is drawn again";
    EXPECT_EQ(BackgroundPixel(0, 8, 4), after[0]) << "at the end position";
    // The list holds a pointer to a local object, which is destroyed before the fixture's canvas.
    CanvasOf(0)->Sprites().Remove(&sprite);
}

TEST_F(BgPanimeTest, ControlGivesTheEndPosition) {
    BgPanimeEffect fresh;
    std::int32_t x = 0, y = 0;
    // Control takes the addresses to write to as 32-bit words.
    const std::int32_t outs[2] = {static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&x)),
                                  static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&y))};
    EXPECT_EQ(1, fresh.Control(outs)) << "no script";
    ASSERT_EQ(0, Start({"P90,50 P20,10"}));
    // Answers with the last position of the whole script, (20, 10), before the effect has run
    // once.
    EXPECT_EQ(0, m_effect->Control(outs));
    EXPECT_EQ(20, x);
    EXPECT_EQ(10, y);
    const std::int32_t nullOuts[2] = {0, 0};
    // Null addresses are skipped and are no error.
    EXPECT_EQ(0, m_effect->Control(nullOuts));
}

TEST_F(BgPanimeTest, AssistPutsTheEndPositionOnTheScreensCanvas) {
    auto word = [](const void* p) { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p)); };
    std::int32_t x = 0, y = 0;
    const std::int32_t words[4] = {word(&m_screen[1]), TextWord("P90,50 P20,10"), word(&x), word(&y)};
    // Works without a scheduler run: the screen's canvas has the script's last position as soon as
    // the call returns.
    EXPECT_EQ(0, PanimeAssist(words));
    EXPECT_EQ(20, x);
    EXPECT_EQ(10, y);
    EXPECT_EQ(20, SourcePosition(1).x);
    EXPECT_EQ(10, SourcePosition(1).y);
    EXPECT_EQ(50, SourcePosition(0).x) << "only the screen named";
    const std::int32_t nullOuts[4] = {word(&m_screen[1]), TextWord("P7,8"), 0, 0};
    EXPECT_EQ(0, PanimeAssist(nullOuts));
    EXPECT_EQ(7, SourcePosition(1).x);
    const std::int32_t notScreen[4] = {word(static_cast<Surface*>(&m_background[0])), TextWord("P7,8"), 0, 0};
    // A plain image is a surface but has no canvas to move, so it is refused before anything
    // changes.
    EXPECT_EQ(-1, PanimeAssist(notScreen));
    const std::int32_t badScript[4] = {word(&m_screen[1]), TextWord("?"), word(&x), word(&y)};
    EXPECT_NE(0, PanimeAssist(badScript));
    EXPECT_EQ(7, SourcePosition(1).x) << "a failing script changes nothing";
    // The output still holds the value of the first call, so a failing script writes no results
    // either.
    EXPECT_EQ(20, x);
}

TEST_F(BgPanimeTest, CountedOnlyWhenAsked) {
    Words w{"P60,30"};
    ASSERT_EQ(0, Start(w));
    EXPECT_EQ(0, m_hooks.started);
    m_scheduler.Clear();
    w.count = 1;
    ASSERT_EQ(0, Start(w));
    EXPECT_EQ(1, m_hooks.started);
    m_scheduler.Clear();
    // Clearing the scheduler counts as an end, so the hooks stay in pairs even when the script was
    // never run.
    EXPECT_EQ(1, m_hooks.ended);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
