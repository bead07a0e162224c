// "sp_panime" on the real scheduler over a fake clock, moving an image sprite of a real canvas,
// with its assist; the motion strings' damaged copies played to their end.
#include "effects/objects/sprite_panime_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/objects/subtractive_random.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "tests/effects/busy_hooks.h"
#include "tests/effects/motion/spline_model.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/image_buffer.h"
#include "tests/support/math_constants.h"
#include "tests/support/script_words.h"
#include "tests/support/text_mutator.h"

namespace SORAHANE_TEST_FILE {
namespace {

// The clock does not start at 0, so an effect that took the raw clock reading for its elapsed time
// would land on the wrong values. Times in the tests are offsets from this base.
constexpr std::uint32_t kStart = 5000;

using testsupport::SignedWordOf;

// A 640 x 480 canvas with a 100 x 80 image sprite at (10, 20), priority 50.
class SpritePanimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(
            testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready());
        // The tables are a member of the fixture while the pointer is global, so TearDown has to
        // set it back to null or it would point into a destroyed fixture.
        g_mathTables = &m_tables;
        ASSERT_EQ(0, m_area.Create(640, 480, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_area, false));
        ASSERT_EQ(0, m_picture.Create(100, 80, 32, 0));
        ASSERT_EQ(0, m_sprite.SetImage(&m_picture, nullptr, 10, 20));
        ASSERT_EQ(0, m_canvas.Sprites().Add(&m_sprite, 50, 0));
        m_clock.SetMs(kStart);
        // Command word 0 sets priorities A and B, here both to 0. They are kept outside the
        // fixture and would otherwise carry over from a test that changed them. The temporary
        // vector lives until the call returns, which is as long as its data is needed.
        SpritePanimeAssist(std::vector<std::int32_t>{0, 0, 0}.data());
    }
    void TearDown() override {
        // The tasks go first, while the sprite they move is still in its canvas. The random
        // generator is a local of the tests that install it, so the pointer must not outlast them
        // either.
        m_scheduler.Clear();
        m_canvas.Sprites().Clear();
        SetEffectRandom(nullptr);
        g_mathTables = nullptr;
    }
    // Creates and sets up an effect; the result of Setup.
    std::int32_t Start(const char* text, std::int32_t duration = 1000, bool loop = false,
                       bool counted = false) {
        // On success the scheduler keeps the effect running and m_effect is only a borrowed
        // pointer: it must not be used once the effect has ended or the scheduler was cleared.
        m_effect = new SpritePanimeEffect;
        // Setup takes a flat list of 32-bit words: sprite address, text address, default duration
        // in ms, loop flag, count flag. The addresses travel as signed words.
        const std::int32_t words[] = {SignedWordOf(&m_sprite), SignedWordOf(text), duration, loop, counted};
        const std::int32_t code = m_effect->Setup(&m_scheduler, nullptr, words);
        // Not every nonzero code is a refusal: -1 means that the end state was put at once and
        // nothing was scheduled. In both cases the effect still belongs to the caller and is
        // released here.
        if (code != 0) {
            ReleaseObject(m_effect);
            m_effect = nullptr;
        }
        return code;
    }
    // The time is counted from kStart, not from the previous call. Clock and scheduler get the
    // same reading, so a task sees one time whichever of the two it asks.
    void At(std::uint32_t ms) {
        m_clock.SetMs(kStart + ms);
        m_scheduler.RunDue(kStart + ms);
    }
    bool Running() { return m_scheduler.TaskCount() != 0; }
    std::uint32_t PriorityOf(const Drawable& d) {
        // The node is used unchecked, so the drawable must be in the canvas's list.
        return m_canvas.Sprites().Find(&d)->priority;
    }

    // Declared first and therefore destroyed last: the pixel configuration outlives the images,
    // the canvas and the sprite below.
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    MathTables m_tables;
    testsupport::FakeClock m_clock;
    TaskScheduler m_scheduler{m_clock};
    Image m_area, m_picture;
    Canvas m_canvas;
    Sprite m_sprite;
    SpritePanimeEffect* m_effect = nullptr;
};

// (1 - cos(pi u)) / 2 through a 512-step cosine, as the model of the cosine ease.
double CosineEase(double u) {
    // Half a turn is 256 of the 512 steps and the part is cut to a whole step, so the model has
    // the same steps as a table would. For u = 0.25 the part is 64 and the result (1 - 0.7071) / 2
    // = 0.1464.
    const std::int64_t part = static_cast<std::int64_t>(u * 256.0);
    return (1.0 - std::cos(testsupport::kPi * static_cast<double>(part) / 256.0)) / 2.0;
}

TEST_F(SpritePanimeTest, SegmentsFollowTheStringsTiming) {
    struct Case {
        const char* name;
        const char* text;
        bool loop;
        std::vector<std::vector<std::int32_t>> steps;  // ms, x, y, alpha
        std::uint32_t endsAt;                          // 0: still running after the last step
    };
    // 100 * 0.1464 = 14.6 is cut to 14, so the expected x is 24, against 35 for linear time.
    const std::int32_t cos25 = 10 + static_cast<std::int32_t>(100 * CosineEase(0.25));
    // Each key takes the default 1000 ms unless a number stands before it. Linear: at 250 ms x is
    // 10 + 100 / 4 = 35 and alpha 255 - 200 / 4 = 205. At the half, A2 has covered 0.25 of the way
    // (35) and A-2 0.75 (85). The loop wraps from (110, 120) to (110, 20), so at 2500 ms y is 70
    // and x has not moved.
    const Case cases[] = {
        {"linear by default", "P110,20O55", false,
         {{0, 10, 20, 255}, {250, 35, 20, 205}, {500, 60, 20, 155}, {750, 85, 20, 105}}, 1000},
        {"\"A\" alone eases by the cosine", "A P110,20", false,
         {{250, cos25, 20, 255}, {500, 60, 20, 255}}, 1000},
        {"a power ease", "A2 P110,20", false, {{500, 35, 20, 255}}, 1000},
        {"a slow end", "A-2 P110,20", false, {{500, 85, 20, 255}}, 1000},
        {"a late step carries its time", "P110,20 P110,120", false,
         {{0, 10, 20, 255}, {1250, 110, 45, 255}}, 2000},
        {"durations between keys", "P110,20 200 P110,120", false,
         {{1100, 110, 70, 255}}, 1200},
        {"a loop restarts at key 1, not the start state", "P110,20 P110,120", true,
         {{1500, 110, 70, 255}, {2500, 110, 70, 255}, {3500, 110, 70, 255}}, 0},
        {"bounce out and back", "L40]", false,
         {{0, 10, 20, 255}, {250, 30, 20, 255}, {500, 50, 20, 255}, {999, 11, 20, 255}}, 1000},
        {"a negative bounce starts and ends on the key", "L40]-1", false,
         {{0, 10, 20, 255}, {250, -10, 20, 255}, {500, -30, 20, 255}, {999, 9, 20, 255}}, 1000},
        {"an up-and-down bounce", "L40[", false,
         {{0, 10, 20, 255}, {250, -10, 20, 255}, {500, -30, 20, 255}, {750, -10, 20, 255}}, 1000},
        {"a y bounce", "L40_", false, {{500, 10, 60, 255}}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A motion starts from where the sprite is, and the case before left it on its last key,
        // so place, alpha and clock are put back before Setup reads them.
        m_sprite.SetPosition(10, 20);
        m_sprite.SetAlpha(255);
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, Start(c.text, 1000, c.loop));
        At(0);
        for (const auto& s : c.steps) {
            At(static_cast<std::uint32_t>(s[0]));
            EXPECT_EQ(s[1], m_sprite.X()) << s[0] << " ms";
            EXPECT_EQ(s[2], m_sprite.Y()) << s[0] << " ms";
            EXPECT_EQ(s[3], m_sprite.Alpha()) << s[0] << " ms";
        }
        if (c.endsAt != 0) {
            // One ms before the end and the end itself are both checked, so an effect that stops
            // early fails as well as one that runs on.
            At(c.endsAt - 1);
            EXPECT_TRUE(Running());
            At(c.endsAt);
            EXPECT_FALSE(Running());
        } else {
            EXPECT_TRUE(Running());
        }
        // Looping cases are still running here. Left in the scheduler, they would move the same
        // sprite as the next case.
        m_scheduler.Clear();
    }
}

TEST_F(SpritePanimeTest, SplineSegmentsFollowTheModel) {
    // Keys: the start (10, 20), then four; looping wraps from the last key back to key 1.
    const std::vector<double> xs = {10, 100, 300, 250, -40}, ys = {20, 50, -20, 200, 90};
    // The model treats x and y as two separate curves over the same five keys, the start state
    // included.
    const std::vector<double> sx = effecttest::DenseSigma(xs), sy = effecttest::DenseSigma(ys);
    struct Case {
        const char* name;
        const char* text;
        bool cosine;
    };
    const Case cases[] = {
        {"linear time", "S P100,50 P300,-20 P250,200 P-40,90", false},
        {"cosine time", "A S P100,50 P300,-20 P250,200 P-40,90", true},
    };
    // Segment s runs from 1000 s to 1000 (s + 1); segment 4 is the wrap from key 4 to key 1.
    const std::size_t from[] = {0, 1, 2, 3, 4}, to[] = {1, 2, 3, 4, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sprite.SetPosition(10, 20);
        m_clock.SetMs(kStart);
        ASSERT_EQ(0, Start(c.text, 1000, true));
        At(0);
        for (std::size_t seg = 0; seg < 5; ++seg) {
            // Only inner points tell the spline from a straight line, because both pass through
            // the keys. Segment 4 with quarter 2 is checked at 4500 ms.
            for (std::uint32_t quarter : {1u, 2u, 3u}) {
                const std::uint32_t ms = 1000 * static_cast<std::uint32_t>(seg) + 250 * quarter;
                At(ms);
                const double u = quarter / 4.0;
                // The easing bends the time first and the spline is then read at the eased t, so
                // both axes stay on the same curve and only the speed along it changes.
                const double t = c.cosine ? CosineEase(u) : u;
                const std::size_t f = from[seg], k = to[seg];
                EXPECT_TRUE(effecttest::CloseToModel(
                    effecttest::SplineModel(xs[f], xs[k], sx, f, t), m_sprite.X()))
                    << ms << " ms: " << m_sprite.X();
                EXPECT_TRUE(effecttest::CloseToModel(
                    effecttest::SplineModel(ys[f], ys[k], sy, f, t), m_sprite.Y()))
                    << ms << " ms: " << m_sprite.Y();
            }
        }
        // At the end of the wrap the place is compared exactly, without the tolerance of the
        // model: a key must be hit to the pixel.
        At(5000);
        EXPECT_EQ(100, m_sprite.X()) << "the wrap ends on key 1";
        EXPECT_EQ(50, m_sprite.Y());
        m_scheduler.Clear();
    }
}

TEST_F(SpritePanimeTest, TheEndStateOfAFinishedMotion) {
    effecttest::BusyHooks hooks;
    // The last argument asks for the effect to be counted, which the hooks see as one start during
    // Setup and one end when the motion is over. O100 changes the alpha of the key that follows
    // it.
    ASSERT_EQ(0, Start("P110,20 O100P50,60", 1000, false, true));
    EXPECT_EQ(1, hooks.started);
    At(0);
    // One jump from 0 to 2000 ms passes both keys in a single step, and the sprite must still rest
    // on the last one with its alpha.
    At(2000);
    EXPECT_FALSE(Running());
    EXPECT_EQ(50, m_sprite.X());
    EXPECT_EQ(60, m_sprite.Y());
    EXPECT_EQ(100, m_sprite.Alpha());
    EXPECT_EQ(1, hooks.ended);
}

TEST_F(SpritePanimeTest, ALoopEndsAfterItsPassOnceCleared) {
    ASSERT_EQ(0, Start("P110,20 P110,120", 1000, true));
    At(0);
    At(2500);
    // Command 0 clears the loop flag without stopping the effect. At 2500 ms it is halfway through
    // the wrap back to key 1.
    EXPECT_EQ(0, m_effect->ChangeParamsV(0));
    EXPECT_EQ(1, m_effect->ChangeParamsV(1)) << "only command 0 exists";
    At(2999);
    EXPECT_TRUE(Running()) << "the pass in progress plays out";
    // Nothing is checked between these two steps. The test asks only that the effect is over by
    // 4000 ms and that the sprite rests on the last key, y = 120, and not on key 1.
    At(3000);
    At(4000);
    EXPECT_FALSE(Running());
    EXPECT_EQ(120, m_sprite.Y());
}

TEST_F(SpritePanimeTest, ALoopWithoutKeysEnds) {
    ASSERT_EQ(0, Start("F B", 1000, true));
    At(0);
    EXPECT_FALSE(Running()) << "nothing to play: the step does not read the records for ever";
}

TEST_F(SpritePanimeTest, DefaultDurationZeroPutsTheEndStateAtOnce) {
    // With no duration to play, Setup applies the last key itself and answers -1. O128 stands
    // before the last key, so that alpha is part of the end state.
    EXPECT_EQ(-1, Start("P110,20 O128 P70,90", 0));
    EXPECT_FALSE(Running());
    EXPECT_EQ(70, m_sprite.X());
    EXPECT_EQ(90, m_sprite.Y());
    EXPECT_EQ(128, m_sprite.Alpha());
}

TEST_F(SpritePanimeTest, SetupCodes) {
    // Code 2 stands for a text that cannot be used, whether it has an unknown letter or is null,
    // and below for a sprite outside a canvas. Code 1 stands for a null sprite or scheduler.
    EXPECT_EQ(2, Start("P1 x"));
    EXPECT_EQ(2, Start(nullptr));
    Sprite loose;
    ASSERT_EQ(0, loose.SetImage(&m_picture, nullptr, 0, 0));
    // One effect goes through three refused setups in a row, so a refusal must leave it fit for
    // another Setup and for the release at the end.
    auto* effect = new SpritePanimeEffect;
    const char* text = "P1";
    const std::int32_t outside[] = {SignedWordOf(&loose), SignedWordOf(text), 1000, 0, 0};
    EXPECT_EQ(2, effect->Setup(&m_scheduler, nullptr, outside)) << "a sprite in no canvas";
    const std::int32_t noSprite[] = {0, SignedWordOf(text), 1000, 0, 0};
    EXPECT_EQ(1, effect->Setup(&m_scheduler, nullptr, noSprite));
    const std::int32_t words[] = {SignedWordOf(&m_sprite), SignedWordOf(text), 1000, 0, 0};
    EXPECT_EQ(1, effect->Setup(nullptr, nullptr, words));
    ReleaseObject(effect);
    EXPECT_FALSE(Running());
}

TEST_F(SpritePanimeTest, AZoomTooLargeForACacheAnswers4) {
    EXPECT_EQ(4, Start("Z9999999999999 P1"));
    // 100 * 20000000 = 2000000000 is still below 2147483647, so the sides pass the range check and
    // it is the memory for the cache that fails. The value in the line above is already out of
    // range per side.
    EXPECT_EQ(4, Start("Z20000000 P1")) << "within int32 per side, but no memory for it";
    // The two refusals left the sprite at zoom 1, so half of the way to 2 is 1.5.
    EXPECT_EQ(0, Start("Z2 P10,20"));
    At(0);
    At(500);
    EXPECT_DOUBLE_EQ(1.5, m_sprite.Zoom());
    At(1000);
    EXPECT_DOUBLE_EQ(2.0, m_sprite.Zoom());
}

TEST_F(SpritePanimeTest, RandomDurations) {
    // Two generators with the same seed give the same numbers, so the twin foretells what the
    // effect draws from the installed one.
    SubtractiveRandom random, twin;
    random.Seed(4301);
    twin.Seed(4301);
    // Without a generator the record is skipped: the default duration stays.
    ASSERT_EQ(0, Start("t500,1500 P110,20"));
    At(0);
    At(250);
    EXPECT_EQ(35, m_sprite.X());
    m_scheduler.Clear();

    SetEffectRandom(&random);
    struct Case {
        const char* text;
        std::uint32_t duration;  // 0: from the twin generator
    };
    const Case cases[] = {
        {"t500,1500 P110,20", 0},
        {"t500,499 P110,20", 500},  // range 0: the minimum
        {"t0,-1 P110,20", 1},       // range 0 and minimum 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_sprite.SetPosition(10, 20);
        m_clock.SetMs(kStart);
        // Every random record draws once, whatever its range.
        const std::uint32_t draw = twin.Next();
        // Both limits belong to the range: 1500 - 500 + 1 = 1001 values, so the rest of the
        // division gives 500 to 1500. A maximum one below the minimum makes the range 0, which
        // cannot be divided by and yields the minimum.
        const std::uint32_t duration = c.duration != 0 ? c.duration : 500 + draw % 1001;
        ASSERT_EQ(0, Start(c.text));
        At(0);
        // For the 1 ms case this is a second step at 0, which must not end the effect.
        At(duration - 1);
        EXPECT_TRUE(Running());
        At(duration);
        EXPECT_FALSE(Running());
        EXPECT_EQ(110, m_sprite.X());
    }
}

TEST_F(SpritePanimeTest, AssistPrioritiesApplyToEffectsMadeLater) {
    ASSERT_EQ(0, Start("F P1,1"));
    At(0);
    EXPECT_EQ(0u, PriorityOf(m_sprite)) << "priority A was 0 when it was made";
    m_scheduler.Clear();
    // Word 0 selects the setting of priorities, followed by A for the letter F and B for the
    // letter B. An effect made earlier would keep the values it was made with.
    const std::int32_t configure[] = {0, 7, 9};
    EXPECT_EQ(0, SpritePanimeAssist(configure));
    ASSERT_EQ(0, Start("F P1,1 B P2,2"));
    At(0);
    EXPECT_EQ(7u, PriorityOf(m_sprite));
    // B stands between the two keys, so the change from 7 to 9 comes when the first key is
    // reached, not at the start.
    At(1000);
    EXPECT_EQ(9u, PriorityOf(m_sprite));
    At(2000);
    EXPECT_FALSE(Running());
    EXPECT_EQ(9u, PriorityOf(m_sprite)) << "the final action B";
}

TEST_F(SpritePanimeTest, AssistAppliesTheEndStateAndFillsItsOutWords) {
    std::int32_t x = 0, y = 0, opacity = 0, priority = 0, px = 0, py = 0;
    // The -1 makes a written 0 visible: a text without Z or R reports 0.0 for both.
    float zoom = -1, rotation = -1;
    const char* text = "P30,40 O77 F";
    // Word 0 is 1 for applying a text to a sprite at once, then come sprite, text and eight
    // addresses for the results.
    std::int32_t words[] = {1, SignedWordOf(&m_sprite), SignedWordOf(text), SignedWordOf(&x), SignedWordOf(&y), SignedWordOf(&opacity),
                            SignedWordOf(&priority), SignedWordOf(&zoom), SignedWordOf(&rotation), SignedWordOf(&px), SignedWordOf(&py)};
    EXPECT_EQ(0, SpritePanimeAssist(words));
    EXPECT_EQ(30, m_sprite.X());
    EXPECT_EQ(40, m_sprite.Y());
    EXPECT_EQ(77, m_sprite.Alpha());
    // The priority word does not hold a layer number but which letter came last: 1 for F here, and
    // 2 for B in the test of ControlV.
    EXPECT_EQ((std::vector<std::int32_t>{30, 40, 77, 1}),
              (std::vector<std::int32_t>{x, y, opacity, priority}));
    EXPECT_EQ(0.0f, zoom);
    EXPECT_EQ(0.0f, rotation);
    const char* turned = "P5,6 R0.25";
    words[2] = SignedWordOf(turned);
    EXPECT_EQ(0, SpritePanimeAssist(words));
    // Angles count 512 steps to a turn, so 0.25 * 512 = 128.
    EXPECT_EQ(128, m_sprite.Angle());
    EXPECT_EQ(0.25f, rotation);
    const char* bad = "P1 x";
    words[2] = SignedWordOf(bad);
    // A value that the text could not produce shows that a failed evaluation writes nothing to the
    // result words.
    x = -5;
    EXPECT_EQ(4, SpritePanimeAssist(words)) << "the evaluation's code";
    EXPECT_EQ(-5, x);
    // The text is still the bad one, so the answer 1 also shows that the sprite is checked before
    // the text is evaluated.
    words[1] = 0;
    EXPECT_EQ(1, SpritePanimeAssist(words));
    // The words after the third are zero by the rules of aggregate initialization, which makes all
    // eight result addresses null.
    std::int32_t nullOuts[11] = {1, SignedWordOf(&m_sprite), SignedWordOf(text)};
    EXPECT_EQ(0, SpritePanimeAssist(nullOuts)) << "null out-words are skipped";
}

TEST_F(SpritePanimeTest, ControlReportsTheEndState) {
    ASSERT_EQ(0, Start("P30,40 O77 Z2 R0.5 B"));
    std::int32_t x = 0, y = 0, opacity = 0, priority = 0, px = 0, py = 0;
    float zoom = 0, rotation = 0, transform = 0;
    // No step has run yet, so these values come from the evaluation in Setup and tell where the
    // motion will end, not where the sprite is now.
    EXPECT_EQ(0, m_effect->ControlV(SignedWordOf(&x), SignedWordOf(&y), SignedWordOf(&opacity), SignedWordOf(&priority),
                                    SignedWordOf(&zoom), SignedWordOf(&rotation), SignedWordOf(&px), SignedWordOf(&py),
                                    SignedWordOf(&transform)));
    EXPECT_EQ((std::vector<std::int32_t>{30, 40, 77, 2, 320, 480}),
              (std::vector<std::int32_t>{x, y, opacity, priority, px, py}));
    EXPECT_EQ(2.0f, zoom);
    EXPECT_EQ(0.5f, rotation);
    EXPECT_EQ(1.0f, transform);
}

TEST_F(SpritePanimeTest, SetUpFromARecordList) {
    // The parentheses set every field to zero, so only the fields that matter are filled in. The
    // effect takes the array over in the call below.
    std::unique_ptr<MotionRecord[]> records(new MotionRecord[3]());
    records[0].kind = kMotionKey;
    records[0].a = 10;
    records[0].b = 20;
    records[0].byte = 255;
    records[0].zoom = 1.0;
    records[1].kind = kMotionDuration;
    records[1].a = 400;
    // The copy carries key index 0 along with the other fields, so the index has to be set anew
    // for the second key.
    records[2] = records[0];
    records[2].a = 50;
    records[2].keyIndex = 1;
    PanimeRecordSetup setup;
    setup.count = 3;
    setup.keyCount = 2;
    auto* effect = new SpritePanimeEffect;
    ASSERT_EQ(0, effect->SetupFromRecords(&m_sprite, std::move(records), setup));
    // No scheduler takes part here: the test calls Step itself, and the time of the first call
    // counts as zero. 200 of 400 ms is half of the way from 10 to 50, so 30. Step answers 0 while
    // there is more to play and 1 at the end.
    EXPECT_EQ(0, effect->Step(kStart));
    EXPECT_EQ(0, effect->Step(kStart + 200));
    EXPECT_EQ(30, m_sprite.X());
    EXPECT_EQ(1, effect->Step(kStart + 400));
    EXPECT_EQ(50, m_sprite.X());
    EXPECT_EQ(1, effect->SetupFromRecords(&m_sprite, nullptr, setup));
    ReleaseObject(effect);
}

TEST_F(SpritePanimeTest, DamagedStringsPlayToTheirEnd) {
    SubtractiveRandom random;
    random.Seed(4301);
    SetEffectRandom(&random);
    const char* bases[] = {
        "P100,200 1000 P300,200", "c>2+1 O128 t500,1500 A2.5 S p5,-5 F !c B",
        "M10>3 L20 $2%1[1]2^1_1 o5,6 z Z1.5 R0.25 N !", "!l 250 !r u d i l r 0 P-5,-6",
    };
    int played = 0;
    for (const char* base : bases) {
        for (const std::string& text : testsupport::MutatedTexts(base, 4301, 60)) {
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            // The vector holds the characters without their end, so the closing zero is added as
            // the last byte of the buffer.
            bytes.push_back(0);
            const testsupport::GuardedBytes guarded(bytes);
            const char* t = reinterpret_cast<const char*>(guarded.Data());
            // Some of the texts turn and zoom the sprite, and the next one must not start from
            // that state.
            m_sprite.SetPosition(10, 20);
            m_sprite.SetRotationZoom(0, 1.0);
            std::uint32_t now = kStart;
            m_clock.SetMs(now);
            const std::int32_t code = Start(t);
            // A damaged text may be refused (2) or ask for a zoom without a cache (4). Any other
            // code would mean a failed check that has nothing to do with the text.
            ASSERT_TRUE(code == 0 || code == 2 || code == 4) << text << ": " << code;
            if (code != 0) continue;
            ++played;
            const MotionPath& path = m_effect->Path();
            const std::int32_t budget = 12 * path.RecordCount() + 4;
            // Copied by value before the first step, because the path belongs to the effect and is
            // gone once the motion has ended. The maximum turns a negative index, for no key, into
            // the first record.
            const MotionRecord last = path.Records()[std::max(0, path.m_lastKeyRecord)];
            std::int32_t steps = 0;
            // Every segment lasts less than 0xC0000000 ms: twelve steps 2^28 ms apart end it.
            for (; Running() && steps < budget; ++steps) {
                m_clock.SetMs(now);
                m_scheduler.RunDue(now);
                // The 32-bit time runs over after 16 such steps, so long motions also show that
                // elapsed time is taken as an unsigned difference.
                now += 0x10000000u;
            }
            EXPECT_FALSE(Running()) << text;
            EXPECT_EQ(last.a, m_sprite.X()) << text << ": the end lies on the last key";
            EXPECT_EQ(last.b, m_sprite.Y()) << text;
            EXPECT_EQ(last.byte, m_sprite.Alpha()) << text;
            m_scheduler.Clear();
        }
    }
    // Keeps the test from passing when nearly every damaged text is refused and nothing is played.
    EXPECT_GT(played, 20);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
