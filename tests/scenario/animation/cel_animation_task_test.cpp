// The cel task on a fake clock over QAG data from the animation writer, drawn by a sprite of a
// real canvas: loop counts, catch-up, the next range, start delays, pauses, the start checks,
// and ranges of zero durations under a watchdog.
#include "scenario/animation/cel_animation_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "graphics/data/qag_animation.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/animation_file_writer.h"
#include "tools/content/elg_writer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/step_watchdog.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::QagItemSpec;

// Times in Change, RunUntil and StepAt count from this clock value, so 100 in a test is 5100 on
// the clock.
constexpr std::uint32_t kStart = 5000;
// An item whose picture index is -1 closes a range. It takes a place in the item list, so the
// entry numbers after it shift by one.
constexpr QagItemSpec kEnd = {-1, 0, 0, 0};

// One visible switch: milliseconds after kStart, and the entry's index in the item list of the
// whole file, not within its range. The first entry of range 1 in LoadTwoRanges is therefore 4.
struct Change {
    std::uint32_t at;
    std::int32_t entry;
    bool operator==(const Change& o) const { return at == o.at && entry == o.entry; }
};
// GoogleTest finds this by argument-dependent lookup and prints readable pairs when two change
// lists differ.
void PrintTo(const Change& c, std::ostream* os) { *os << "{" << c.at << ", " << c.entry << "}"; }

class CelAnimationTest : public ::testing::Test {
protected:
    CelAnimationTest() : m_scheduler(m_clock) {}

    void SetUp() override {
        ASSERT_TRUE(m_library.Ready());
        ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                            ElgImageLoader::kTypeString, 1, nullptr, nullptr,
                                            nullptr));
        // The loader host is reached through this global, so it must be set before Load has
        // pictures to decode.
        g_imageLoaderHost = &m_host;
        ASSERT_EQ(0, m_screen.Create(64, 48, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_screen, false));
    }
    void TearDown() override {
        // Tasks go first, while the canvas and the animation they draw from still exist. The
        // global is then cleared before the host unloads, so it never points at a host that is
        // gone.
        m_scheduler.Clear();
        g_imageLoaderHost = nullptr;
        m_host.UnloadAll();
    }

    // Four 2 x 2 pictures of their own colour.
    void Load(std::uint16_t ranges, const std::vector<QagItemSpec>& items) {
        std::vector<testsupport::QagImageSpec> images;
        // Only the lowest colour byte varies: 0x30, 0x70, 0xB0, 0xF0. Four steps of 0x40 do not
        // carry into the next byte.
        for (std::uint32_t i = 0; i < 4; ++i)
            images.push_back({testsupport::EncodeElgPicture(
                                  32, 2, 2, std::vector<std::uint32_t>(4, 0xFF102030u + i * 0x40)),
                              -1, 0});
        const auto file = testsupport::WriteQag(0, 0, ranges, 0, items, images);
        ASSERT_EQ(0, m_animation.LoadFromMemory(file.bytes.data(), file.bytes.size(), false));
    }
    // Range 0: entries 0-2 (pictures 0-2, 100 ms each, at (i, 2i)); range 1: entry 4 (picture
    // 3, 50 ms).
    void LoadTwoRanges() {
        Load(2, {{0, 100, 0, 0}, {1, 100, 1, 2}, {2, 100, 2, 4}, kEnd, {3, 50, 9, 9}, kEnd});
    }

    // Starts a task on the heap and returns the code of its Start. A refused task was not taken
    // over and is deleted here; an accepted one belongs to the scheduler, and m_task only watches
    // it, turning empty when the task ends.
    std::int32_t Start(std::int32_t range, std::int32_t loops, bool catchUp = true,
                       bool finishWhenHeld = true, bool releaseData = false,
                       TimeSpan startDelay = TimeSpan::Zero(), std::int32_t x = 0, std::int32_t y = 0) {
        auto* task = new CelAnimationTask;
        const std::int32_t code = task->Start(&m_scheduler, &m_canvas, &m_animation, range, loops,
                                              3, x, y, catchUp, finishWhenHeld, releaseData,
                                              startDelay);
        if (code != 0) {
            delete task;
            return code;
        }
        m_task.Reset(task);
        return 0;
    }

    // Runs the scheduler every `step` ms up to `until` ms after kStart; the entries shown, one
    // per change. m_endedAt: when the task went (0 while it runs).
    std::vector<Change> RunUntil(std::uint32_t until, std::uint32_t step = 10) {
        std::vector<Change> changes;
        // `until` itself is not run: RunUntil(150) steps last at 140 and leaves the clock at 150,
        // so a following call continues there without repeating a step.
        while (m_task && m_clock.Milliseconds() - kStart < until) {
            const std::int32_t before = m_task->CurrentEntry();
            m_scheduler.RunDue(m_clock.Milliseconds());
            // The task can end inside RunDue, so m_task must be tested before CurrentEntry is read
            // again. m_endedAt is written only here; a test that starts a second task resets it
            // first.
            if (!m_task) {
                m_endedAt = m_clock.Milliseconds() - kStart;
                break;
            }
            if (m_task->CurrentEntry() != before)
                changes.push_back({m_clock.Milliseconds() - kStart, m_task->CurrentEntry()});
            m_clock.AdvanceMs(step);
        }
        return changes;
    }
    // Jumps straight to `at` and runs the scheduler once, with no steps in between; this is how
    // tests make a step late.
    void StepAt(std::uint32_t at) {
        m_clock.SetMs(kStart + at);
        m_scheduler.RunDue(m_clock.Milliseconds());
    }

    // Members are destroyed in reverse order, so the pixel configuration outlives the images, and
    // the clock, declared before the scheduler built on it, outlives that too.
    testsupport::PixelConfigScope m_library{testsupport::PixelConfig::LibraryPortable};
    ImageLoaderHost m_host;
    testsupport::FakeClock m_clock{kStart};
    Image m_screen;
    Canvas m_canvas;
    QagAnimation m_animation;
    TaskScheduler m_scheduler;
    TaskPointer<CelAnimationTask> m_task;
    std::uint32_t m_endedAt = 0;
};

// Range 0 lasts 3 x 100 ms, so two loops end at 600. With loops 0 the last entry's time is over at
// 300; the task then holds, and finish-when-held ends it one 10 ms step later, at 310.
TEST_F(CelAnimationTest, LoopCounts) {
    struct Case {
        const char* name;
        std::int32_t loops;
        bool finishWhenHeld;
        std::vector<Change> changes;
        std::uint32_t endedAt;  // 0: still running at 1000 ms
    };
    const Case cases[] = {
        {"loops 2 plays the range twice and ends", 2, true,
         {{100, 1}, {200, 2}, {300, 0}, {400, 1}, {500, 2}}, 600},
        {"loops 0 holds the last entry", 0, false, {{100, 1}, {200, 2}}, 0},
        {"loops 0 with finish-when-held ends at the next step", 0, true, {{100, 1}, {200, 2}}, 310},
        {"loops -1 repeats", -1, true,
         {{100, 1}, {200, 2}, {300, 0}, {400, 1}, {500, 2}, {600, 0}, {700, 1}, {800, 2}, {900, 0}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.SetMs(kStart);
        m_endedAt = 0;
        LoadTwoRanges();
        ASSERT_EQ(0, Start(0, c.loops, true, c.finishWhenHeld));
        EXPECT_EQ(1, m_canvas.Sprites().Count());
        EXPECT_EQ(c.changes, RunUntil(1000));
        EXPECT_EQ(c.endedAt, m_endedAt);
        if (c.endedAt != 0) {
            EXPECT_EQ(0, m_canvas.Sprites().Count()) << "the sprite leaves with the task";
        } else {
            EXPECT_EQ(c.loops == 0 ? CelAnimationTask::kHolding : CelAnimationTask::kRunning,
                      m_task->State());
        }
        // A task still running must go before the next case loads the animation again.
        m_scheduler.Clear();
    }
}

TEST_F(CelAnimationTest, ALateStepCatchesUpOnlyWithCatchUp) {
    struct Case {
        bool catchUp;
        std::int32_t at500;
        std::int32_t at700;
    };
    // Durations 100, 150, 100, 200, 100, 100: 500 ms cover the first three entries.
    const Case cases[] = {{true, 3, 5}, {false, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catchUp ? "catch-up" : "one entry per step");
        m_clock.SetMs(kStart);
        Load(1, {{0, 100, 0, 0}, {1, 150, 1, 1}, {2, 100, 2, 2}, {3, 200, 3, 3}, {0, 100, 4, 4},
                 {1, 100, 5, 5}, kEnd});
        ASSERT_EQ(0, Start(0, -1, c.catchUp, true, false, TimeSpan::Zero(), 10, 20));
        StepAt(0);
        StepAt(500);
        EXPECT_EQ(c.at500, m_task->CurrentEntry());
        const QagItem& shown = m_animation.Item(c.at500);
        EXPECT_EQ(&m_animation.ImageAt(shown.image), m_task->GetSprite().GetImage());
        // The start position is added to the entry's own: entry 3 at (3, 3) is drawn at (13, 23).
        EXPECT_EQ(shown.x + 10, m_task->GetSprite().X());
        EXPECT_EQ(shown.y + 20, m_task->GetSprite().Y());
        StepAt(510);
        EXPECT_EQ(c.at500, m_task->CurrentEntry());
        StepAt(700);
        EXPECT_EQ(c.at700, m_task->CurrentEntry());
        m_scheduler.Clear();
    }
}

TEST_F(CelAnimationTest, TheNextRangeFollowsTheCurrentOne) {
    LoadTwoRanges();
    ASSERT_EQ(0, Start(0, -1));
    RunUntil(150);
    // The argument is a loop count, not a range index; the range asked for is the one after the
    // current. The endless range 0 still finishes its pass, so entry 4 appears at 300 and its 50
    // ms end at 350.
    m_task->RequestNextRange(1);
    EXPECT_EQ((std::vector<Change>{{200, 2}, {300, 4}}), RunUntil(340));
    ASSERT_TRUE(m_task);
    EXPECT_EQ(1, m_task->Range());
    RunUntil(400);
    EXPECT_EQ(350u, m_endedAt) << "range 1 played once";
}

// A range's loops and the start delay are one length, and so are the next range's loops: a count
// of a short range held the animation (and a wait on it) for years, so a start or a request whose
// whole passes a day is refused; loops without end, and a hold, have no end to bound.
TEST_F(CelAnimationTest, LoopsAndADelayPastADayAreRefused) {
    LoadTwoRanges();  // range 0 is 300 ms, range 1 is 50 ms
    constexpr std::uint32_t kDay = TimeSpan::kLongestMs;
    struct Row {
        std::int32_t range, loops;
        std::uint32_t delay;
        std::int32_t code;
    };
    // The limit is inclusive: 288000 x 300 ms and 1728000 x 50 ms are each exactly 86400000 ms. A
    // delay of kDay - 299 plus one loop of 300 is 1 ms too long. 0x7FFFFFFF x 300 does not fit 32
    // bits and would wrap to -300 as a signed value, which a plain upper limit would let through.
    const Row rows[] = {
        {0, 288000, 0, 0},      {0, 288001, 0, 5},      {0, 0x7FFFFFFF, 0, 5}, {1, 1728000, 0, 0},
        {1, 1728001, 0, 5},     {0, 1, kDay - 300, 0},  {0, 1, kDay - 299, 5}, {0, 2, kDay - 599, 5},
        {0, -1, kDay, 0},       {0, 0, kDay, 0},        {0, INT32_MIN, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "range " << row.range << ", " << row.loops << " loops after "
                                        << row.delay);
        const TimeSpan delay = *TimeSpan::FromWord(static_cast<std::int32_t>(row.delay));
        EXPECT_EQ(row.code, Start(row.range, row.loops, true, true, false, delay));
        EXPECT_EQ(row.code == 0 ? 1 : 0, m_scheduler.TaskCount());
        m_scheduler.Clear();
    }
    ASSERT_EQ(0, Start(0, -1));
    EXPECT_FALSE(m_task->RequestNextRange(1728001)) << "range 1 past a day";
    EXPECT_FALSE(m_task->RequestNextRange(0x7FFFFFFF));
    // Past the end of the first pass at 300, where a request that had been kept would have
    // switched to range 1.
    RunUntil(350);
    ASSERT_TRUE(m_task);
    EXPECT_EQ(0, m_task->Range()) << "a refused request asks nothing";
    EXPECT_TRUE(m_task->RequestNextRange(1728000));
    // Loops answers the requested count at once, before the range changes.
    EXPECT_EQ(1728000, m_task->Loops());
}

TEST_F(CelAnimationTest, AMissingNextRangeEndsTheTaskAndReleasesTheData) {
    // Range 1 exists but starts with its end mark; range 2 does not exist.
    Load(2, {{0, 100, 0, 0}, kEnd, kEnd});
    // The count is set by hand to stand for the reference the task gives up. The animation is a
    // fixture member, so its count can still be read after it reaches 0.
    m_animation.refCount = 1;
    ASSERT_EQ(0, Start(0, -1, true, true, true));
    RunUntil(50);
    m_task->RequestNextRange(1);
    RunUntil(300);
    EXPECT_EQ(100u, m_endedAt);
    EXPECT_EQ(0, m_animation.refCount) << "the reference given up";
    LoadTwoRanges();
    m_animation.refCount = 1;
    m_clock.SetMs(kStart);
    m_endedAt = 0;
    // Range 1 is the last one here, so the request names a range past the end, and the task goes
    // when its 50 ms are over.
    ASSERT_EQ(0, Start(1, -1, true, true, true));
    RunUntil(20);
    m_task->RequestNextRange(1);
    RunUntil(300);
    EXPECT_EQ(50u, m_endedAt);
    EXPECT_EQ(0, m_animation.refCount);
}

TEST_F(CelAnimationTest, AStartDelayHidesTheSpriteUntilItHasPassed) {
    LoadTwoRanges();
    // The first entry's 100 ms count from the end of the delay, not from the start: it is shown at
    // 250 and gives way at 350.
    ASSERT_EQ(0, Start(0, -1, true, true, false, TimeSpan::Of<250>()));
    EXPECT_FALSE(m_task->GetSprite().IsVisible());
    StepAt(0);
    StepAt(240);
    EXPECT_FALSE(m_task->GetSprite().IsVisible());
    EXPECT_EQ(0, m_task->CurrentEntry());
    StepAt(250);
    EXPECT_TRUE(m_task->GetSprite().IsVisible());
    StepAt(340);
    EXPECT_EQ(0, m_task->CurrentEntry());
    StepAt(350);
    EXPECT_EQ(1, m_task->CurrentEntry());
}

TEST_F(CelAnimationTest, APausedCelShowsTheSameEntryWhenResumed) {
    LoadTwoRanges();
    ASSERT_EQ(0, Start(0, -1));
    RunUntil(150);
    ASSERT_EQ(1, m_task->CurrentEntry());
    // Entry 1 has been up for 50 of its 100 ms. The clock goes on to 1150 during the pause, and
    // the remaining 50 ms run from there.
    m_scheduler.PauseKind(CelAnimationTask::kKind);
    EXPECT_TRUE(RunUntil(1150).empty());
    m_scheduler.ResumeKind(CelAnimationTask::kKind);
    // Shown at 100 and paused for 1000 ms: the next entry is due at 1200.
    EXPECT_EQ((std::vector<Change>{{1200, 2}}), RunUntil(1250));
}

TEST_F(CelAnimationTest, StartRefusals) {
    Load(3, {{0, 100, 0, 0}, kEnd, {1, 100, 0, 0}, kEnd, kEnd});
    // Each start of this task is refused, so the scheduler never takes hold of an object on the
    // stack.
    CelAnimationTask task;
    EXPECT_EQ(1, task.Start(nullptr, &m_canvas, &m_animation, 0, 1, 0, 0, 0, true, true, false, TimeSpan::Zero()));
    EXPECT_EQ(1, task.Start(&m_scheduler, nullptr, &m_animation, 0, 1, 0, 0, 0, true, true, false, TimeSpan::Zero()));
    EXPECT_EQ(1, task.Start(&m_scheduler, &m_canvas, nullptr, 0, 1, 0, 0, 0, true, true, false, TimeSpan::Zero()));
    EXPECT_EQ(2, Start(-1, 1));
    EXPECT_EQ(2, Start(3, 1));
    EXPECT_EQ(3, Start(2, 1)) << "a range that starts with its end mark";
    EXPECT_EQ(0, m_scheduler.TaskCount());
    EXPECT_EQ(0, m_canvas.Sprites().Count());
    ASSERT_EQ(0, Start(1, 1));
    // The arguments are valid; code 4 comes from the task already being started.
    EXPECT_EQ(4, m_task->Start(&m_scheduler, &m_canvas, &m_animation, 0, 1, 0, 0, 0, true, true,
                               false, TimeSpan::Zero()));
}

TEST_F(CelAnimationTest, AnEntryNamingAMissingImageKeepsThePictureShown) {
    // The entry naming picture 7 still becomes current and uses up its 100 ms; only the sprite's
    // picture stays as it was.
    Load(1, {{0, 100, 0, 0}, {7, 100, 0, 0}, {1, 100, 0, 0}, kEnd});  // four images
    ASSERT_EQ(0, Start(0, -1));
    StepAt(0);
    StepAt(100);
    EXPECT_EQ(1, m_task->CurrentEntry());
    EXPECT_EQ(&m_animation.ImageAt(0), m_task->GetSprite().GetImage());
    StepAt(200);
    EXPECT_EQ(&m_animation.ImageAt(1), m_task->GetSprite().GetImage());
}

// Entries of duration 0 use up no time, so a catch-up loop that waits to reach the present would
// never leave the step. Passing the range at most once per step bounds it: one of two loops is
// left after the step at 10, none after 20.
TEST_F(CelAnimationTest, ARangeOfZeroDurationsPassesAtMostOncePerStep) {
    Load(1, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, kEnd});
    ASSERT_EQ(0, Start(0, 2));
    // Declared before the first step so that it covers all of them; a step that never returned
    // would otherwise hang the test run instead of failing.
    testsupport::StepWatchdog watchdog(20000, "a step over entries of duration 0");
    StepAt(0);
    StepAt(10);
    ASSERT_TRUE(m_task) << "one pass, back at the first entry";
    EXPECT_EQ(0, m_task->CurrentEntry());
    EXPECT_EQ(1, m_task->Loops());
    StepAt(20);
    EXPECT_FALSE(m_task) << "the second pass was the last loop";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
