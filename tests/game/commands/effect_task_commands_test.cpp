// The second scheduler's task commands and the named effects (211-221) on the real scheduler
// (fake clock), the real effect registry with the named effects and a fake effect, and screens
// of the real screen device: held and gone tasks, the quake on a screen, refusals, Setup
// failures, the script's word resolver, and releasing objects under running effects while
// freed memory is poisoned.
#include "game/commands/effect_task_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/objects/effect_base.h"
#include "effects/objects/sprite_change_effect.h"
#include "effects/objects/subtractive_random.h"
#include "effects/register_effects.h"
#include "framework/interfaces/deleting_destructor.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/game/commands/device_command_fixture.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/rendered_cache.h"

namespace devicetest {
namespace {

// A task of a chosen kind that counts its steps.
class CountingTask final : public WithDeletingDestructor<CountingTask, ScheduledTask> {
public:
    // The tests pick the kind so that the kind-wide commands 213, 215 and 217 can hit one task and
    // miss the other.
    explicit CountingTask(std::int32_t kind) : m_kind(kind) {}
    std::int32_t XM_METHOD Kind() override { return m_kind; }
    // Answering 0 keeps the task in the scheduler, so the count grows by one for each pass that
    // reaches it; a paused task shows as a count that stands still.
    std::int32_t XM_METHOD Step(std::uint32_t) override {
        ++steps;
        return 0;
    }
    void XM_METHOD Finish() override {}
    int steps = 0;

private:
    std::int32_t m_kind;
};

// What the fake effect does and saw.
struct FakePlan {
    // Setup's answer: 0 lets 218 hand out a handle, while another value, such as the 3 used below,
    // is a refusal.
    std::int32_t setupCode = 0;
    // Joins the scheduler before answering setupCode.
    bool joinFirst = false;
    // Starts at a value that neither expectation (0 or 1) matches, so a Setup that did not run
    // fails the check.
    std::uint8_t busyAtSetup = 0xFF;
    // Counts deleted fakes, not deletions of one fake: one made before the plan was reset adds to
    // the new plan when it goes.
    int deletions = 0;
    int finishes = 0;
    bool finishNow = false;
    // This pointer and the next three hold what the resolver answered for the four parameter
    // words; null means the word was refused or left out.
    Sprite* sprite = nullptr;
    ScreenBuffer* screen = nullptr;
    const char* text = nullptr;
    void* out = nullptr;
};
// Global because the registry creates the fake through a plain function, which leaves a test no
// way to pass the plan in. Assigning a new FakePlan clears the counts, and must happen before the
// 218 call whose Setup fills it.
FakePlan g_plan;

// Params: 0 a sprite word, 1 a screen word, 2 a text word, 3 an out word (4 bytes).
class FakeEffect final : public WithDeletingDestructor<FakeEffect, EffectBase> {
public:
    ~FakeEffect() { ++g_plan.deletions; }
    // Shared on purpose with a CountingTask in the refusal test, and used by 213 to end the fake
    // by kind.
    std::int32_t XM_METHOD Kind() override { return 14001; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return g_plan.finishNow ? 1 : 0; }
    // Counted apart from deletions, because an effect can be finished at once when an object is
    // released, before the checks that follow a later frame.
    void XM_METHOD Finish() override { ++g_plan.finishes; }
    const char* XM_METHOD Name() override { return "fake"; }
    std::uint8_t XM_METHOD Category() override { return 1; }
    // Resolves its four words through the resolver installed at that moment and records the
    // answers, then joins the scheduler. Reading the words here is what shows which resolver 218
    // put in place.
    std::int32_t XM_METHOD Setup(TaskScheduler* scheduler, ScreenBuffer*, const std::int32_t* params) override {
        g_plan.busyAtSetup = BusyState();
        g_plan.sprite = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[0]));
        g_plan.screen = EffectWords()->ScreenBufferOf(static_cast<std::uint32_t>(params[1]));
        g_plan.text = EffectWords()->Text(static_cast<std::uint32_t>(params[2]));
        g_plan.out = EffectWords()->OutWord(static_cast<std::uint32_t>(params[3]), 4);
        // Success needs the join. With joinFirst a refusal comes after the scheduler already holds
        // the effect, the case in which it could be deleted twice.
        if (g_plan.joinFirst || g_plan.setupCode == 0) scheduler->Add(this);
        return g_plan.setupCode;
    }
    // Doubling here and adding 100 in Control keep the two commands apart: for the word 4, 219
    // gives 8 and 220 gives 104.
    std::int32_t XM_METHOD ChangeParams(const std::int32_t* params) override { return params[0] * 2; }
    std::int32_t XM_METHOD Control(const std::int32_t* params) override { return params[0] + 100; }
};

EffectObject* XM_CDECL CreateFake(std::int32_t) { return new FakeEffect; }

// The fake's list-taking assist: the sum of its words, -7 when the installed resolver lets a
// forged text through.
std::uint32_t g_forgedText = 0;
// Gets the words that follow the effect's name in command 221. It asks the resolver about
// g_forgedText first, so its answer depends on which resolver is in place during the call.
std::int32_t XM_CDECL FakeAssist(const std::int32_t* words) {
    if (EffectWords()->Text(g_forgedText) != nullptr) return -7;
    return words[0] + words[1];
}

class EffectTaskCommands : public DeviceCommandTest {
protected:
    // Each test starts with the named effects and the fake registered, and two screens with
    // backgrounds, the second linked to the first. The base goes first because the registry and
    // the image helpers used here come from it.
    void SetUp() override {
        DeviceCommandTest::SetUp();
        g_plan = FakePlan();
        // A fixed seed gives the effects the same random numbers on every run.
        m_random.Seed(20261211);
        // The effects keep using this fixture member through a global pointer, so TearDown has to
        // clear it before the fixture is destroyed.
        SetEffectRandom(&m_random);
        ASSERT_EQ(0, RegisterNamedEffects(m_effects));
        ASSERT_EQ(0, m_effects.RegisterBuiltin(&CreateFake, "fake", 1, nullptr,
                                               reinterpret_cast<EffectAssistFunc>(&FakeAssist), 0));
        for (int n = 0; n < 2; ++n) {
            m_screen[n] = NewScreen(32, 24);
            ASSERT_NE(nullptr, m_screen[n]);
            // A 32 by 24 screen placed at (50, 30) in a 132 by 84 picture has 50 spare pixels left
            // and right and 30 above and below (50 + 32 + 50, 30 + 24 + 30). The quake's shifts of
            // 40 and 20 therefore stay inside the picture in either direction.
            m_background[n] = NewImage(132, 84);
            ASSERT_TRUE(CanvasOf(n)->SetSource(m_background[n], 50, 30, true));
        }
        // The link is set on screen 0 alone; through it a quake started on screen 0 shakes screen
        // 1 as well.
        ASSERT_EQ(0, BufferOf(0)->SetAlternate(BufferOf(1)));
    }
    // The generator stays installed while the base tears down whatever is left, and is taken out
    // before m_random dies with the fixture.
    void TearDown() override {
        DeviceCommandTest::TearDown();
        SetEffectRandom(nullptr);
    }

    ScreenBuffer* BufferOf(int n) { return static_cast<ScreenBuffer*>(m_screen[n]); }
    Canvas* CanvasOf(int n) { return BufferOf(n)->GetCanvas(); }
    // The cast makes the word from the Surface pointer, the form in which the tests below also
    // pass their own screens and pictures.
    std::uint32_t ScreenWord(int n) { return WordOf(static_cast<Surface*>(m_screen[n])); }
    // Reads back where the canvas sits in its background. At rest that is (50, 30), so a quake's
    // shift shows as the difference.
    POINT SourceOf(int n) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        CanvasOf(n)->GetBackground(nullptr, &x, &y, nullptr, nullptr, nullptr);
        return POINT{x, y};
    }
    // A quake of one half wave over a second on screen 0 and its linked screen.
    std::int32_t StartQuake() {
        // Command 218 takes the target screen, the effect's name and then the effect's own words:
        // here 40 and 20 are the widest shifts and 1000 the length in milliseconds. It answers a
        // handle, or 0 when refused.
        return Call(218, {ScreenWord(0), Text("quake"), 1, 40, 20, 1000, Text("1"), 0, 1, 1, 0});
    }
    // Moves the clock and then runs the scheduler once, however large the step. RunFor(0) gives a
    // new effect a first frame at the starting time, so that later steps add up from there.
    void RunFor(std::uint32_t ms) {
        m_clock.AdvanceMs(ms);
        m_scheduler.RunDue(m_clock.Milliseconds());
    }

    SubtractiveRandom m_random;
    MemoryScreen* m_screen[2] = {};
    Image* m_background[2] = {};
};

// Covers the commands for one task (211 asks whether it is held, 214 pauses, 216 resumes, 212 ends
// it) and their kind-wide partners (215 pauses, 217 resumes, 213 ends). For 215 and 217 the kind
// -1 stands for every kind.
TEST_F(EffectTaskCommands, TaskCommandsOnHeldAndGoneTasks) {
    auto* first = new CountingTask(5);
    auto* second = new CountingTask(6);
    ASSERT_EQ(0, m_scheduler.Add(first));
    ASSERT_EQ(0, m_scheduler.Add(second));
    const std::uint32_t a = WordOf(first);
    const std::uint32_t b = WordOf(second);
    // Its address stays a well-formed word after the access is revoked, but a command that read
    // through it instead of looking it up would crash the test.
    testsupport::NoAccessPage forged;
    forged.Revoke();

    EXPECT_EQ(1, Call(211, {a}));
    // No word, an unreadable address, and a live object that is not a task: each has to answer 0,
    // so the word must be looked up among the held tasks.
    for (const std::uint32_t none : {0u, forged.Word(), ScreenWord(0)}) {
        EXPECT_EQ(0, Call(211, {none}));
        EXPECT_EQ(0, Call(214, {none}));
        EXPECT_EQ(0, Call(216, {none}));
    }
    EXPECT_EQ(1, Call(214, {a}));
    RunFor(10);
    EXPECT_EQ(0, first->steps) << "paused";
    // The second task's step proves that the pass took place, so the first one's 0 comes from the
    // pause.
    EXPECT_EQ(1, second->steps);
    EXPECT_EQ(1, Call(216, {a}));
    RunFor(10);
    // One step, not two: the frame missed while paused is not made up.
    EXPECT_EQ(1, first->steps);

    // Unlike the single-task commands, which answer 1 for a task they found, the kind-wide ones
    // answer 0.
    EXPECT_EQ(0, Call(215, {6}));
    // By now the tasks have taken 1 and 2 steps; the checks below compare against these counts to
    // stay independent of the frames before.
    const int firstBefore = first->steps;
    const int secondBefore = second->steps;
    RunFor(10);
    EXPECT_EQ(secondBefore, second->steps) << "kind 6 paused";
    EXPECT_EQ(firstBefore + 1, first->steps);
    EXPECT_EQ(0, Call(217, {static_cast<std::uint32_t>(-1)}));
    RunFor(10);
    EXPECT_EQ(secondBefore + 1, second->steps) << "every kind resumed";
    EXPECT_EQ(0, Call(215, {static_cast<std::uint32_t>(-1)}));
    const int stepsBefore = first->steps + second->steps;
    RunFor(10);
    EXPECT_EQ(stepsBefore, first->steps + second->steps) << "every kind paused";
    EXPECT_EQ(0, Call(217, {static_cast<std::uint32_t>(-1)}));

    // Command 212 takes the address of a script variable that holds the task's word, not the word
    // itself, because it also clears the variable.
    const std::uint32_t variable = Out(4);
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &a, 4);
    EXPECT_EQ(1, Call(212, {variable}));
    EXPECT_EQ(0, At(variable));
    RunFor(10);
    EXPECT_EQ(0, Call(211, {a})) << "gone";
    // Puts the stale word back to show that ending an unknown task still clears the variable but
    // answers 0.
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &a, 4);
    EXPECT_EQ(0, Call(212, {variable})) << "no longer held";
    EXPECT_EQ(0, At(variable)) << "the variable is cleared all the same";
    EXPECT_EQ(0, Call(212, {0}));
    EXPECT_EQ(0, Call(213, {6}));
    RunFor(10);
    EXPECT_EQ(0, Call(211, {b}));
    EXPECT_EQ(0, m_scheduler.TaskCount());
}

TEST_F(EffectTaskCommands, QuakeShakesTheScreenAndEndsOnItsOwn) {
    const std::int32_t quake = StartQuake();
    ASSERT_NE(0, quake);
    // The handle from 218 doubles as a task word, so the task commands accept it too.
    EXPECT_EQ(1, Call(211, {static_cast<std::uint32_t>(quake)}));
    EXPECT_TRUE(CommandTasks().Uses(quake, ScreenWord(0)));
    // Screen 1 was not among the script's words; the quake uses it through the link. This record
    // is what lets a release of the linked screen cancel the quake.
    EXPECT_TRUE(CommandTasks().Uses(quake, WordOf(BufferOf(1))));
    // The first frame falls at the start, so the next one is 500 of the 1000 ms in, at the top of
    // the half wave: (50 - 40, 30 - 20) is (10, 10).
    RunFor(0);
    RunFor(500);
    for (int n = 0; n < 2; ++n) {
        const POINT at = SourceOf(n);
        EXPECT_EQ(50 - 40, at.x) << "a half wave peaks mid-way";
        EXPECT_EQ(30 - 20, at.y);
    }
    // -2 means a live effect without such a control, while -1, checked after the end, means the
    // word names no effect.
    EXPECT_EQ(-2, Call(220, {static_cast<std::uint32_t>(quake), 1})) << "the quake has no controls";
    // 500 + 600 = 1100 ms is past the length of 1000; the extra short frame gives the scheduler
    // one more pass before the task is checked as gone.
    RunFor(600);
    RunFor(10);
    for (int n = 0; n < 2; ++n) EXPECT_EQ(50, SourceOf(n).x) << "put back at the end";
    EXPECT_EQ(0, Call(211, {static_cast<std::uint32_t>(quake)}));
    EXPECT_EQ(-1, Call(219, {static_cast<std::uint32_t>(quake), 0})) << "after the end";
    EXPECT_EQ(-1, Call(220, {static_cast<std::uint32_t>(quake), 0}));
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

TEST_F(EffectTaskCommands, RefusedTargetsNamesAndWords) {
    EXPECT_EQ(0, Call(218, {WordOf(m_background[0]), Text("quake"), 1, 40, 20, 1000, 0, 0, 1, 1, 0}))
        << "a software image is no screen";
    // An unknown name, no name and no target are each refused, and the task count below shows that
    // none of them left an effect behind.
    EXPECT_EQ(0, Call(218, {ScreenWord(0), Text("no such effect")}));
    EXPECT_EQ(0, Call(218, {ScreenWord(0), 0}));
    EXPECT_EQ(0, Call(218, {0, Text("quake")}));
    EXPECT_EQ(0, m_scheduler.TaskCount());
    // Has the fake effect's kind, so a match by kind would wrongly accept it; 219 and 220 must
    // look the word up among the effects made by 218.
    auto* task = new CountingTask(14001);
    ASSERT_EQ(0, m_scheduler.Add(task));
    EXPECT_EQ(-1, Call(219, {WordOf(task), 1})) << "a held task that no effect command made";
    EXPECT_EQ(-1, Call(220, {WordOf(task), 1}));
    EXPECT_EQ(-1, Call(219, {0, 1}));
    EXPECT_EQ(-1, Call(221, {Text("quake"), 1, 2})) << "no assist function";
    EXPECT_EQ(-1, Call(221, {Text("unknown"), 1, 2}));
    EXPECT_EQ(-1, Call(221, {0}));
    testsupport::NoAccessPage forged;
    forged.Revoke();
    // FakeAssist tests this word on its next call. Its own answers could be -7 or 3 + 4 = 7, so
    // the -1 expected here is the command's.
    g_forgedText = forged.Word();
    // The trusting resolver would hand the assist the forged text (-7); the script's refuses it.
    EXPECT_EQ(-1, Call(221, {Text("fake"), 3, 4})) << "the script's resolver is installed around the call";
    EXPECT_EQ(nullptr, EffectWords()->ImageSprite(0)) << "and taken away after it";
}

// Runs the fake through success and both kinds of refusal, checking each time what Setup saw and
// that the effect is deleted exactly once.
TEST_F(EffectTaskCommands, FakeEffectSetupOutcomesAndTheBusyOverride) {
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&sprite, m_background[0], nullptr, 0, 0));
    const std::uint32_t out = Out(4);
    testsupport::NoAccessPage forged;
    forged.Revoke();
    struct Case {
        const char* name;
        std::int32_t code;
        bool joinFirst;
        bool redrawOff;
    };
    const Case cases[] = {
        {"set up", 0, false, false},
        {"set up, continuous redrawing off", 0, false, true},
        {"refused", 3, false, false},
        {"refused after joining", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_plan = FakePlan();
        g_plan.setupCode = c.code;
        g_plan.joinFirst = c.joinFirst;
        m_settings.redrawOff = c.redrawOff;
        const std::int32_t effect =
            Call(218, {ScreenWord(1), Text("fake"), WordOf(sprite), ScreenWord(0), Text("words"), out});
        // The busy state is forced to 1 around Setup unless the redrawOff setting is on, in which
        // case Setup sees 0.
        EXPECT_EQ(c.redrawOff ? 0 : 1, g_plan.busyAtSetup);
        EXPECT_EQ(sprite, g_plan.sprite);
        // Screen 0 is the parameter and screen 1 the target, so mixing the two up would show here.
        EXPECT_EQ(BufferOf(0), g_plan.screen);
        EXPECT_STREQ("words", g_plan.text);
        EXPECT_EQ(reinterpret_cast<void*>(static_cast<std::uintptr_t>(out)), g_plan.out);
        if (c.code == 0) {
            ASSERT_NE(0, effect);
            EXPECT_TRUE(CommandTasks().Uses(effect, WordOf(sprite)));
            EXPECT_TRUE(CommandTasks().Uses(effect, ScreenWord(0)));
            EXPECT_EQ(8, Call(219, {static_cast<std::uint32_t>(effect), 4}));
            EXPECT_EQ(104, Call(220, {static_cast<std::uint32_t>(effect), 4}));
            // Paused first and then ended by kind: the deletion checked after the next frame must
            // not depend on the effect being resumed.
            EXPECT_EQ(1, Call(214, {static_cast<std::uint32_t>(effect)}));
            EXPECT_EQ(0, Call(213, {14001}));
        } else {
            EXPECT_EQ(0, effect);
        }
        RunFor(10);
        // A leak would leave 0 here and a second delete would make 2. In the case that joined
        // before refusing, the command and the scheduler both know the effect, yet one deletion is
        // allowed.
        EXPECT_EQ(1, g_plan.deletions) << "deleted once";
        EXPECT_EQ(0, m_scheduler.TaskCount());
        EXPECT_EQ(0, CommandTasks().LiveCount());
    }
    // Object and out words the resolver refuses reach the effect as missing ones, and so does
    // the text left out with 0.
    g_plan = FakePlan();
    // The sprite and screen words are swapped and the out word is unreadable. Setup gets nulls but
    // the effect still runs, so refused object and out words do not fail 218 by themselves.
    const std::int32_t effect =
        Call(218, {ScreenWord(1), Text("fake"), ScreenWord(0), WordOf(sprite), 0, forged.Word()});
    ASSERT_NE(0, effect);
    EXPECT_EQ(nullptr, g_plan.sprite) << "a screen is no sprite";
    EXPECT_EQ(nullptr, g_plan.screen) << "a sprite is no screen";
    EXPECT_EQ(nullptr, g_plan.text);
    EXPECT_EQ(nullptr, g_plan.out);
    // A text word that is no text is not taken for the left-out one: the effect is dropped.
    g_plan = FakePlan();
    // The effect made just above is still running, so the dropped one is checked against this
    // count and not against 0.
    const auto tasks = m_scheduler.TaskCount();
    // The fake's Setup answers 0 and has joined the scheduler by then, so the refusal comes from
    // the bad text word alone and the joined effect has to be taken out again.
    EXPECT_EQ(0, Call(218, {ScreenWord(1), Text("fake"), WordOf(sprite), ScreenWord(0), forged.Word(), 0}));
    EXPECT_EQ(nullptr, g_plan.text) << "the effect read it as no text";
    RunFor(10);
    EXPECT_EQ(1, g_plan.deletions) << "the dropped effect is deleted once";
    EXPECT_EQ(tasks, m_scheduler.TaskCount()) << "only the effect made before runs";
    EXPECT_TRUE(m_region.GuardsIntact());
}

// "sp_change" as a script makes it: the new and the old sprite are the device's, and the effect
// takes the old one over with its picture. Mode 2 with the scale flag between equally wide
// pictures shows the working picture through the working sprite's rendered cache; while the
// zoom holds at 2 nothing about the render changes, yet every frame's cross-fade must reach the
// cache.
TEST_F(EffectTaskCommands, SpriteChangeCrossFadesThroughTheCacheAtAConstantZoom) {
    MemoryScreen* const screen = NewScreen(320, 240);
    Canvas* const canvas = static_cast<ScreenBuffer*>(screen)->GetCanvas();
    // Red holds the tag, green the row and blue the column, so no two pixels match and the two
    // pictures differ in red alone. Alpha varies too: at x 50, y 10 it is (40 + 350 + 110) & 0xFF
    // = 244. A shifted or stale cache therefore cannot pass for the right one.
    auto picture = [this](std::uint32_t tag) {
        Image* const image = NewImage(100, 20);
        for (std::int32_t y = 0; y < 20; ++y)
            for (std::int32_t x = 0; x < 100; ++x)
                reinterpret_cast<std::uint32_t*>(image->Row(y))[x] =
                    (static_cast<std::uint32_t>(40 + 7 * x + 11 * y) & 0xFF) << 24 | tag << 16 | y << 8 | x;
        image->SetHasAlpha(true);
        image->SetOriginX(50);
        image->SetOriginY(20);
        return image;
    };
    Sprite* fresh = nullptr;
    Sprite* old = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&fresh, picture(2), nullptr, 0, 0));
    ASSERT_EQ(0, m_device.CreateSprite(&old, picture(1), nullptr, 60, 100));
    ASSERT_EQ(0, canvas->Sprites().Add(fresh, 20, 0));
    ASSERT_EQ(0, canvas->Sprites().Add(old, 10, 0));
    old->SetVisible(1);
    // New sprite, old sprite, motion, mode 2, priority 30, scale flag, 1000 ms, not counted.
    const std::int32_t handle = Call(218, {WordOf(static_cast<Surface*>(screen)), Text("sp_change"), WordOf(fresh),
                                           WordOf(old), Text("Z2 P10,50"), 2, 30, 1, 1000, 0});
    ASSERT_NE(0, handle);
    // The handle is the address of the EffectObject base. Going through that type first lets
    // static_cast adjust the pointer to the full object, which a direct reinterpret_cast would not
    // do.
    auto* const effect = static_cast<SpriteChangeEffect*>(reinterpret_cast<EffectObject*>(static_cast<std::uintptr_t>(handle)));
    Sprite* const working = effect->WorkingSprite();
    ASSERT_NE(nullptr, working);
    // "Z2" zooms from 1 to 2 over the first second; the second second holds zoom 2.
    RunFor(0);
    RunFor(1000);
    // These frames fall at 1250, 1500 and 1750 ms, inside the hold, where the cross-fade changes
    // pixels and the zoom does not.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        SCOPED_TRACE(1000 + 250 * quarter);
        RunFor(250);
        // Confirms the condition the test rests on: if the zoom moved, the cache would be redrawn
        // for that reason and a missed cross-fade could go unnoticed.
        EXPECT_DOUBLE_EQ(2.0, working->Zoom());
        testsupport::ExpectCacheShowsThePicture(*working, effect->WorkingImage());
    }
    RunFor(250);
    RunFor(10);
    EXPECT_EQ(0, Call(211, {static_cast<std::uint32_t>(handle)})) << "ended";
    EXPECT_TRUE(fresh->IsVisible());
    // The sprite is gone, so its pointer serves as a word to look up and is not followed.
    EXPECT_EQ(nullptr, m_device.FindSpriteDrawable(WordOf(old))) << "the old sprite went with the effect";
}

// "sp_change" and "sp_cfade" take the script's old sprite over with its picture. The device lets
// go of both as owner: the script's releases leave them to the effect, which deletes them when
// it ends; a motion that moved the old sprite is cancelled before the sprite goes, and their
// words name nothing afterwards. An old sprite the device cannot give away (one that shows a
// screen) is refused and stays the script's.
TEST_F(EffectTaskCommands, ChangeEffectsTakeTheScriptsOldSpriteAndPictureOver) {
    MemoryScreen* const screen = NewScreen(320, 240);
    const std::uint32_t screenWord = WordOf(static_cast<Surface*>(screen));
    Canvas* const canvas = static_cast<ScreenBuffer*>(screen)->GetCanvas();
    // Uses EXPECT and not ASSERT, because a failed ASSERT returns without a value, which does not
    // compile in a lambda that returns a sprite.
    auto listedSprite = [&](Surface* picture, std::int32_t priority) {
        Sprite* sprite = nullptr;
        EXPECT_EQ(0, m_device.CreateSprite(&sprite, picture, nullptr, 60, 100));
        EXPECT_EQ(0, canvas->Sprites().Add(sprite, priority, 0));
        sprite->SetVisible(1);
        return sprite;
    };
    auto picture = [this] {
        Image* const image = NewImage(100, 20);
        image->FillValue(0xFF204080, nullptr);
        image->SetOriginX(50);
        image->SetOriginY(20);
        return image;
    };
    // The words of 218 for the new and the old sprite: "sp_change" in a mode, or "sp_cfade".
    auto effectWords = [&](const char* name, std::uint32_t mode, Sprite* fresh, Sprite* old) {
        // "sp_cfade" takes neither a motion text nor a mode, so its list is shorter and the mode
        // argument is ignored. Both lists carry priority 30 and a length of 200 ms.
        if (std::strcmp(name, "sp_cfade") == 0)
            return std::vector<std::uint32_t>{screenWord, Text(name), WordOf(fresh), WordOf(old), 30, 200, 0};
        return std::vector<std::uint32_t>{screenWord, Text(name), WordOf(fresh), WordOf(old), Text("P10,50"), mode,
                                          30, 0, 200, 0};
    };
    struct Case {
        const char* name;
        std::uint32_t mode;
    };
    const Case cases[] = {{"sp_change", 1}, {"sp_change", 2}, {"sp_cfade", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
        Sprite* const fresh = listedSprite(picture(), 20);
        Image* const oldPicture = picture();
        Sprite* const old = listedSprite(oldPicture, 10);
        // The words are taken while the objects live; after the effect ends they serve to show
        // that the lookups find nothing.
        const std::uint32_t oldWord = WordOf(old);
        const std::uint32_t pictureWord = WordOf(static_cast<Surface*>(oldPicture));
        // Starts a motion on the old sprite with a time of 1000, well beyond the effect's 200 ms,
        // so it is still running when the sprite is deleted and its cancellation can be seen.
        const std::uint32_t motion = static_cast<std::uint32_t>(
            Call(447, {oldWord, 1000, 1, [&] {
                     const std::uint32_t at = Out(12);
                     const std::int32_t point[3] = {90, 100, 255};
                     std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), point, sizeof point);
                     return at;
                 }(),
                 0, 0, 0xFFFF}));
        ASSERT_NE(0u, motion);
        const std::int32_t effect = Call(218, effectWords(c.name, c.mode, fresh, old));
        ASSERT_NE(0, effect);
        // 2 tells the script that the object is lent to an effect and was not released; a plain
        // release answers 0, as for the new sprite at the end of the loop.
        EXPECT_EQ(2, m_device.ReleaseSprite(old)) << "the effect's now";
        EXPECT_EQ(2, m_device.ReleaseImage(oldPicture));
        EXPECT_EQ(nullptr, m_device.FindSprite(oldWord)) << "its word answers as released while the effect runs";
        EXPECT_EQ(nullptr, m_device.FindSurface(pictureWord)) << "and so does its picture's";
        // In scope for the rest of this pass of the loop, so it covers the running effect and the
        // deletions at its end, and any later use of the freed sprite or picture reads poison.
        testsupport::PoisonFreedMemory poison;
        RunFor(0);
        RunFor(100);
        EXPECT_EQ(1, Call(211, {motion})) << "the motion runs on";
        // 100 + 150 = 250 ms is past the effect's 200, but far short of the motion's time.
        RunFor(150);
        RunFor(10);
        EXPECT_EQ(0, Call(211, {static_cast<std::uint32_t>(effect)})) << "ended";
        EXPECT_GE(poison.FreedAt(oldPicture), 0) << "the effect deleted the picture";
        EXPECT_GE(poison.FreedAt(old), 0) << "and the sprite";
        EXPECT_EQ(nullptr, m_device.FindSpriteDrawable(oldWord));
        EXPECT_EQ(nullptr, m_device.FindSurface(pictureWord));
        EXPECT_EQ(nullptr, CommandTasks().FindTask(motion)) << "the motion was cancelled before the sprite went";
        // Neither the sprite nor its picture may stay on the device's list of lent objects once
        // the effect has deleted them.
        EXPECT_EQ(0, m_device.LentCount());
        EXPECT_TRUE(fresh->IsVisible());
        RunFor(10);
        EXPECT_EQ(0, m_scheduler.TaskCount());
        EXPECT_EQ(0, m_device.ReleaseSprite(fresh));
    }
    {
        SCOPED_TRACE("an old sprite that shows a screen");
        Sprite* const fresh = listedSprite(picture(), 20);
        // The screen stands in the place of a picture here, which makes the sprite one that the
        // device will not lend out.
        Sprite* const old = listedSprite(NewScreen(100, 20), 10);
        for (const char* name : {"sp_change", "sp_cfade"}) {
            EXPECT_EQ(0, Call(218, effectWords(name, 1, fresh, old))) << name;
            // While lent, a sprite's word finds nothing, so finding it here shows that the refusal
            // left no half-made loan.
            EXPECT_EQ(old, m_device.FindSprite(WordOf(old))) << name;
            EXPECT_TRUE(fresh->IsVisible()) << name;
        }
        EXPECT_EQ(0, m_scheduler.TaskCount());
        EXPECT_EQ(0, m_device.ReleaseSprite(old)) << "still the script's";
    }
}

// Releasing an object under a running effect cancels the effect first (its end puts the canvases
// back while they are whole); later frames never reach the freed objects, whose memory is
// poisoned.
TEST_F(EffectTaskCommands, ReleasingObjectsUnderRunningEffectsCancelsThemFirst) {
    // Declared before the releases and kept to the end of the test, so all three blocks run with
    // freed memory poisoned.
    testsupport::PoisonFreedMemory poison;
    {
        SCOPED_TRACE("the quaking screen");
        const std::int32_t quake = StartQuake();
        ASSERT_NE(0, quake);
        RunFor(0);
        RunFor(300);
        // Makes sure the linked screen really is displaced; otherwise the check that it is put
        // back would pass without any cancelling.
        ASSERT_NE(50, SourceOf(1).x);
        // m_screen[0] dangles from here until the next block replaces it, so the checks in between
        // use screen 1.
        ASSERT_EQ(0, m_device.ReleaseImage(m_screen[0]));
        EXPECT_EQ(50, SourceOf(1).x) << "the linked screen is put back";
        EXPECT_EQ(-1, Call(219, {static_cast<std::uint32_t>(quake), 0}));
        // These frames reach 600 ms, still within the quake's 1000, so a quake that had not been
        // cancelled would go on drawing on the freed screen.
        for (int frame = 0; frame < 3; ++frame) RunFor(100);
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
    {
        SCOPED_TRACE("the linked screen");
        // The background outlived the released screen and is used again; the new screen needs its
        // source and its link set as in SetUp.
        m_screen[0] = NewScreen(32, 24);
        ASSERT_TRUE(CanvasOf(0)->SetSource(m_background[0], 50, 30, true));
        ASSERT_EQ(0, BufferOf(0)->SetAlternate(BufferOf(1)));
        const std::int32_t quake = StartQuake();
        ASSERT_NE(0, quake);
        RunFor(0);
        RunFor(300);
        ASSERT_EQ(0, m_device.ReleaseImage(m_screen[1]));
        EXPECT_EQ(50, SourceOf(0).x);
        for (int frame = 0; frame < 3; ++frame) RunFor(100);
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
    {
        SCOPED_TRACE("a sprite the effect resolved, then every object");
        // This replacement gets no background and no link, as it serves merely as the target of
        // the fake effect.
        m_screen[1] = NewScreen(32, 24);
        Sprite* sprite = nullptr;
        ASSERT_EQ(0, m_device.CreateSprite(&sprite, m_background[0], nullptr, 0, 0));
        const std::int32_t fake = Call(218, {ScreenWord(1), Text("fake"), WordOf(sprite), 0, 0, 0});
        ASSERT_NE(0, fake);
        ASSERT_EQ(0, m_device.ReleaseSprite(sprite));
        // Checked before another frame runs, so the effect must have been finished by the release
        // itself.
        EXPECT_EQ(1, g_plan.finishes);
        EXPECT_EQ(nullptr, CommandTasks().FindEffect(fake));
        EXPECT_EQ(-1, Call(220, {static_cast<std::uint32_t>(fake), 0}));
        RunFor(10);
        // Names no objects in its words, so the target screen is its one tie to the device; the
        // second finish below shows that the target counts as used too.
        ASSERT_NE(0, Call(218, {ScreenWord(1), Text("fake"), 0, 0, 0, 0}));
        EXPECT_EQ(0, Call(200, {}));
        EXPECT_EQ(2, g_plan.finishes) << "destroying every object ends the effect on a screen first";
        RunFor(10);
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
}

}  // namespace
}  // namespace devicetest
