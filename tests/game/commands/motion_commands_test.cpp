// The motion commands (315, 316, 446-450) and the size motion (54): the set-up values each
// command hands a recording motion factory, with the option group present and absent, the power
// texts, the point arrays' bounds and the failure paths; then real motions on a real screen
// device: one moves a sprite, and releasing a moving drawable (270, 202, 200) cancels the motion
// while the drawable is still whole.
#include "game/commands/motion_commands.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/interfaces/deleting_destructor.h"
#include "framework/runtime/time_span.h"
#include "graphics/device/primitive_sprites.h"
#include "game/commands/surface_resolution.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "tests/game/commands/device_command_fixture.h"
#include "tests/graphics/poisoning_delete.h"

#include <gtest/gtest.h>

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::WordOf;

// As the first word of the option group, this value means the group is absent. The cases below put
// other values behind it and expect the defaults anyway, so a command must ignore those words.
constexpr std::uint32_t W = 0xFFFF;

// The task a recorded motion puts on the scheduler; counts its deletions.
class RecordedTask final : public WithDeletingDestructor<RecordedTask, ScheduledTask> {
public:
    // The counter lives in the factory, so it can still be read after the task is gone. The
    // factory has to outlive the tasks that point at it.
    explicit RecordedTask(int* deleted) : m_deleted(deleted) {}
    ~RecordedTask() { ++*m_deleted; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    void XM_METHOD Finish() override {}

private:
    int* m_deleted;
};

// One motion as the factory saw it. The pointers start out null and are filled in by the start
// calls, so a null object or sprite means that kind of start was not made.
struct Record {
    ScriptMotionKind kind{};
    MotionSetup setup;
    std::string text;
    std::vector<std::int32_t> points;
    TaskScheduler* scheduler = nullptr;
    const void* object = nullptr;
    const void* sprite = nullptr;
};

// Stands in for the real motion factory. Create opens a record, the motion it returns writes into
// that record as a command drives it, and parseResult and startResult let a test choose which
// stage fails.
class RecordingFactory final : public ScriptMotionFactory {
public:
    // Owns its task until the scheduler accepts it. After that the scheduler holds the task and
    // the motion may be deleted on its own, which is why one flag decides who frees the task.
    class Motion final : public ScriptMotion {
    public:
        Motion(RecordingFactory& factory, Record& record)
            : m_factory(factory), m_record(record), m_task(new RecordedTask(&factory.deleted)) {}
        ~Motion() override {
            // A task that was not queued has no other owner, so it is freed here and counted in
            // deleted. Freeing a queued one here would leave the scheduler with a dangling
            // pointer.
            if (!m_queued) m_task->DeletingDestructor(xm::kDeleteMemory);
        }
        std::int32_t Parse(const char* text) override {
            m_record.text = text;
            return m_factory.parseResult;
        }
        std::int32_t SetPoints(std::int32_t count, const std::int32_t* words) override {
            // The count is in triples, not words: a count of 2 copies 6 words. Copying them lets a
            // test compare the points after the script memory has changed.
            m_record.points.assign(words, words + 3 * count);
            return 0;
        }
        std::int32_t StartOnObject(TaskScheduler& scheduler, DeviceDrawable* object) override {
            m_record.object = object;
            return Start(scheduler);
        }
        std::int32_t StartOnSprite(TaskScheduler& scheduler, Drawable* sprite) override {
            m_record.sprite = sprite;
            return Start(scheduler);
        }
        ScheduledTask* Task() override { return m_task; }

    private:
        std::int32_t Start(TaskScheduler& scheduler) {
            m_record.scheduler = &scheduler;
            // The scheduler is recorded before this exit, so a forced start failure still shows
            // which scheduler was passed. The task stays unqueued and the destructor frees it.
            if (m_factory.startResult != 0) return m_factory.startResult;
            // Ownership passes over just when Add answers kAdded. With any other answer the flag
            // stays false, Start returns 2 and the motion still frees its task.
            m_queued = scheduler.Add(m_task) == TaskScheduler::kAdded;
            return m_queued ? 0 : 2;
        }
        RecordingFactory& m_factory;
        Record& m_record;
        RecordedTask* m_task;
        bool m_queued = false;
    };

    ScriptMotion* Create(ScriptMotionKind kind, const MotionSetup& setup) override {
        // The record is added first because the motion keeps a reference to it, and that reference
        // must point at the element inside the vector.
        records.emplace_back();
        records.back().kind = kind;
        records.back().setup = setup;
        return new Motion(*this, records.back());
    }

    std::vector<Record> records{};
    // Counts deleted tasks, not motions. A refused motion adds one through its destructor, while a
    // motion that started adds one when its queued task is deleted.
    int deleted = 0;
    std::int32_t parseResult = 0;
    std::int32_t startResult = 0;

    // Motions hold references into records, and a reallocation would leave those dangling.
    // Reserving 64 keeps the elements in place as long as a test makes no more motions than that;
    // raise the number before adding a test that does.
    RecordingFactory() { records.reserve(64); }
};

class MotionCommands : public devicetest::DeviceCommandTest {
protected:
    // Builds one drawable of each family: a 10 by 8 colour rectangle at (4, 5) for 315 and 316,
    // and a 10 by 8 sprite at (3, 2) for the others. Later tests rely on these sizes and
    // positions, such as the scaled size 15 by 12.
    void SetUp() override {
        DeviceCommandTest::SetUp();
        SetScriptMotionFactory(&m_factory);
        ASSERT_EQ(0, m_device.CreateColourRect(&m_rect, 10, 8, 0xFF00FF00, 4, 5));
        m_image = NewImage(10, 8);
        ASSERT_EQ(0, m_device.CreateSprite(&m_sprite, m_image, nullptr, 3, 2));
    }
    void TearDown() override {
        // The hook holds a plain pointer to a member of this fixture, so it is cleared before the
        // fixture goes away and before the base class tears down the device.
        SetScriptMotionFactory(nullptr);
        DeviceCommandTest::TearDown();
    }
    std::uint32_t RectWord() { return WordOf(m_rect); }
    std::uint32_t SpriteWord() { return WordOf(m_sprite); }
    // count triples in the region; their word.
    std::uint32_t Points(const std::vector<std::int32_t>& words) {
        // Four bytes a word, so the six words of two triples take 24 bytes. The result is a 32-bit
        // script word, widened through uintptr_t before it becomes a pointer.
        const std::uint32_t at = Out(words.size() * 4);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), words.data(), words.size() * 4);
        return at;
    }
    // Asks the scheduler itself whether the handle word is the address of a task it holds, without
    // going through a script command.
    bool Held(std::uint32_t word) { return m_scheduler.Contains(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word))); }

    RecordingFactory m_factory;
    ColourRectSprite* m_rect = nullptr;
    Image* m_image = nullptr;
    Sprite* m_sprite = nullptr;
};

// Builds an expected set-up in the order segment time, delay, show, power, options. The time words
// must be ones TimeSpan accepts, and at most six options may be given. Options left out keep the
// MotionSetup defaults, so a four-value case also checks that the command left the last two alone.
MotionSetup Values(std::int32_t segment, std::int32_t delay, bool show, double power, std::vector<std::uint32_t> options) {
    MotionSetup setup;
    setup.segmentTime = TimeSpan::FromWord(segment).value();
    setup.delay = TimeSpan::FromWord(delay).value();
    setup.show = show;
    setup.power = power;
    for (std::size_t i = 0; i < options.size(); ++i) setup.options[i] = options[i];
    return setup;
}

// Compares field by field so a failure names the case and the option. The power is compared
// exactly, which works because values such as 2.5 and -1.5 have an exact binary form.
void ExpectSetup(const MotionSetup& expected, const MotionSetup& got, const std::string& name) {
    EXPECT_EQ(expected.segmentTime.Ms(), got.segmentTime.Ms()) << name;
    EXPECT_EQ(expected.delay.Ms(), got.delay.Ms()) << name;
    EXPECT_EQ(expected.show, got.show) << name;
    EXPECT_EQ(expected.power, got.power) << name;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected.options[i], got.options[i]) << name << " option " << i;
}

TEST_F(MotionCommands, EachCommandHandsOverItsSetUpValuesWithAndWithoutTheOptionGroup) {
    const std::uint32_t text = Text("(1,2,3)(4,5,6)");
    const std::uint32_t power = Text("2.5");
    const std::uint32_t points = Points({1, 2, 3, 4, 5, 6});
    // The words are the script arguments in order. onSprite tells which start call is expected,
    // and so which drawable the record must name.
    struct Case {
        const char* name;
        int opcode;
        std::vector<std::uint32_t> words;
        ScriptMotionKind kind;
        MotionSetup expected;
        bool onSprite;
    };
    const std::uint32_t r = RectWord(), s = SpriteWord();
    // The word after the show flag opens the option group. In the first case it is 0x102 and the
    // expected option is 2, so just the low byte counts. The power text sits inside the group but
    // goes to power, so the words 0x102, 1, power, 1, 3 become options 2, 1, 1, 3 and power 2.5.
    // With 0xFFFF there, the power is 0 even though a valid text follows.
    const std::vector<Case> cases = {
        {"315 group", 315, {r, 40, text, 7, 1, 0x102, 1, power, 1, 3}, ScriptMotionKind::kPath, Values(40, 7, true, 2.5, {2, 1, 1, 3}), false},
        {"315 defaults", 315, {r, 40, text, 7, 0, W, 1, power, 1, 1}, ScriptMotionKind::kPath, Values(40, 7, false, 0, {1, 0, 0, 0}), false},
        {"316 group", 316, {r, 30, 2, points, 5, 1, 0, 0, power, 0, 1}, ScriptMotionKind::kPath, Values(30, 5, true, 2.5, {0, 0, 0, 1}), false},
        {"316 defaults", 316, {r, 30, 2, points, 5, 1, W, 1, power, 1, 1}, ScriptMotionKind::kPath, Values(30, 5, true, 0, {1, 0, 0, 0}), false},
        {"446 group", 446, {s, 20, text, 0, 0, 2, 0, power, 0, 0}, ScriptMotionKind::kPath, Values(20, 0, false, 2.5, {2, 0, 0, 0}), true},
        {"446 defaults", 446, {s, 20, text, 0, 0, W, 9, power, 9, 9}, ScriptMotionKind::kPath, Values(20, 0, false, 0, {1, 0, 0, 0}), true},
        {"447 group", 447, {s, 20, 2, points, 1, 0, 0, 1, power, 1, 0}, ScriptMotionKind::kPath, Values(20, 1, false, 2.5, {0, 1, 1, 0}), true},
        {"447 defaults", 447, {s, 20, 2, points, 1, 0, W, 1, power, 1, 0}, ScriptMotionKind::kPath, Values(20, 1, false, 0, {1, 0, 0, 0}), true},
        {"448 group", 448, {s, 10, text, 2, 1, 0, 2, 0, 1, power, 1, 0}, ScriptMotionKind::kTrack, Values(10, 2, true, 2.5, {0, 2, 0, 1, 1, 0}), true},
        {"448 defaults", 448, {s, 10, text, 2, 1, W, 0, 0, 0, power, 1, 1}, ScriptMotionKind::kTrack, Values(10, 2, true, 0, {1, 1, 1, 1, 0, 0}), true},
        {"449 group", 449, {s, 10, 2, points, 2, 1, 2, 0, 0, 0, power, 0, 1}, ScriptMotionKind::kTrack, Values(10, 2, true, 2.5, {2, 0, 0, 0, 0, 1}), true},
        {"449 defaults", 449, {s, 10, 2, points, 2, 1, W, 0, 0, 0, power, 0, 1}, ScriptMotionKind::kTrack, Values(10, 2, true, 0, {1, 1, 1, 1, 0, 0}), true},
        {"450 group", 450, {s, 15, text, 3, 0, 0, 1, power, 1, 1}, ScriptMotionKind::kValue, Values(15, 3, false, 2.5, {0, 1, 1, 1}), true},
        {"450 defaults", 450, {s, 15, text, 3, 0, W, 0, power, 1, 1}, ScriptMotionKind::kValue, Values(15, 3, false, 0, {1, 1, 0, 0}), true},
    };
    for (const Case& c : cases) {
        const std::size_t before = m_factory.records.size();
        const std::uint32_t handle = static_cast<std::uint32_t>(Call(c.opcode, c.words));
        // This must be an ASSERT: without a new record, back() would read the previous case's
        // record or an empty vector.
        ASSERT_EQ(before + 1, m_factory.records.size()) << c.name;
        const Record& record = m_factory.records.back();
        EXPECT_NE(0u, handle) << c.name;
        EXPECT_TRUE(Held(handle)) << c.name;
        EXPECT_EQ(c.kind, record.kind) << c.name;
        ExpectSetup(c.expected, record.setup, c.name);
        EXPECT_EQ(&m_scheduler, record.scheduler) << c.name;
        if (c.onSprite) {
            // The cast to Drawable comes before the cast to void because the record took its
            // pointer through that base. With several bases, the address of the whole object could
            // differ from the address of the base part.
            EXPECT_EQ(static_cast<const void*>(static_cast<Drawable*>(m_sprite)), record.sprite) << c.name;
        } else {
            EXPECT_EQ(static_cast<const void*>(static_cast<DeviceDrawable*>(m_rect)), record.object) << c.name;
        }
        // These three opcodes take a count and an array address, and the remaining ones take a
        // text. Checking both forms shows that the right reader was used.
        if (c.opcode == 316 || c.opcode == 447 || c.opcode == 449) {
            EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}), record.points) << c.name;
        } else {
            EXPECT_EQ("(1,2,3)(4,5,6)", record.text) << c.name;
        }
        // Repeats the call with just the drawable word swapped: a sprite for 315 and 316, the
        // rectangle for the sprite commands. The answer must be 0, so a valid drawable of the
        // wrong family is refused too.
        EXPECT_EQ(0, Call(c.opcode, [&] {
                      auto words = c.words;
                      words[0] = c.onSprite ? RectWord() : SpriteWord();
                      return words;
                  }()))
            << c.name << ": a word of the other family";
    }
    // The tasks that started are still queued, and deleting their motions must not have deleted
    // them. A count above 0 would mean a task was freed while the scheduler held it.
    EXPECT_EQ(0, m_factory.deleted);
}

// A negative segment time or delay would move for weeks, and one past a day is no motion's
// either: every motion command refuses it before a motion is made.
TEST_F(MotionCommands, ATimeOrDelayTheSpanRefusesIsRefusedBeforeAMotionIsMade) {
    const std::uint32_t text = Text("(1,2,3)(4,5,6)");
    const std::uint32_t points = Points({1, 2, 3, 4, 5, 6});
    const std::uint32_t minus = static_cast<std::uint32_t>(-1);
    const std::uint32_t lowest = 0x80000000u;
    const std::uint32_t highest = 0x7FFFFFFFu;
    // One millisecond above the longest span, to pin the exact upper limit. The words above cover
    // the signed extremes: 0x80000000 is the lowest 32-bit value and 0x7FFFFFFF the highest.
    const std::uint32_t pastADay = TimeSpan::kLongestMs + 1;
    const std::uint32_t r = RectWord(), s = SpriteWord();
    struct Case {
        const char* name;
        int opcode;
        std::vector<std::uint32_t> words;
    };
    // The delay is word 3 for the text commands and word 4 for the array commands, because count
    // and array take two places. For 54 the length is word 2.
    const std::vector<Case> cases = {
        {"315 time", 315, {r, minus, text, 7, 1, W}},  {"315 delay", 315, {r, 40, text, minus, 1, W}},
        {"316 time", 316, {r, minus, 2, points, 5, 1, W}}, {"446 time", 446, {s, minus, text, 0, 0, W}},
        {"447 delay", 447, {s, 20, 2, points, minus, 0, W}}, {"448 time", 448, {s, minus, text, 2, 1, W}},
        {"449 time", 449, {s, minus, 2, points, 2, 1, W}}, {"450 delay", 450, {s, 15, text, minus, 0, W}},
        {"54 size", 54, {s, 0, minus, Text("2"), 0}},
        {"315 time 0x80000000", 315, {r, lowest, text, 7, 1, W}}, {"316 delay 0x7FFFFFFF", 316, {r, 30, 2, points, highest, 1, W}},
        {"446 delay past a day", 446, {s, 20, text, pastADay, 0, W}}, {"448 time past a day", 448, {s, pastADay, text, 2, 1, W}},
        {"450 time 0x7FFFFFFF", 450, {s, highest, text, 3, 0, W}}, {"54 size 0x7FFFFFFF", 54, {s, 0, highest, Text("2"), 0}},
    };
    for (const Case& c : cases) {
        const std::size_t made = m_factory.records.size();
        EXPECT_EQ(0, Call(c.opcode, c.words)) << c.name;
        // Comparing the record count separates an early refusal from a motion that was made and
        // then failed, since both answer 0.
        EXPECT_EQ(made, m_factory.records.size()) << c.name << ": a motion was made";
    }
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

TEST_F(MotionCommands, PowerTextsThatAreNoFiniteNumberGiveLinear) {
    struct Case {
        const char* name;
        std::uint32_t word;
        double power;
    };
    // A null word, a text without a number and the values that are not finite all give 0. A finite
    // negative number passes through unchanged, so the sign is not what gets a text rejected.
    const std::vector<Case> cases = {{"null", 0, 0.0},
                                     {"nan", Text("nan"), 0.0},
                                     {"1e999", Text("1e999"), 0.0},
                                     {"-inf", Text("-inf"), 0.0},
                                     {"no number", Text("fast"), 0.0},
                                     {"negative", Text("-1.5"), -1.5}};
    const std::uint32_t text = Text("(1,2,3)(4,5,6)");
    for (const Case& c : cases) {
        // The group's first word is 1 and not 0xFFFF, so the power text is really read. With the
        // group absent the power would be 0 whatever the text says.
        ASSERT_NE(0, Call(446, {SpriteWord(), 20, text, 0, 0, 1, 0, c.word, 0, 0})) << c.name;
        EXPECT_EQ(c.power, m_factory.records.back().setup.power) << c.name;
    }
    // A word that is neither 0 nor a text is no power text: the motion is refused, none made.
    const std::size_t made = m_factory.records.size();
    EXPECT_EQ(0, Call(446, {SpriteWord(), 20, text, 0, 0, 1, 0, 0x00000010, 0, 0}));
    EXPECT_EQ(made, m_factory.records.size());
}

TEST_F(MotionCommands, AFailedParseOrStartLeavesNoTaskAndDeletesTheMotionOnce) {
    const std::uint32_t text = Text("(1,2,3)");
    m_factory.parseResult = 2;
    EXPECT_EQ(0, Call(446, {SpriteWord(), 20, text, 0, 0, W}));
    // The task was not queued, so the motion's destructor is what deletes it. A count of 0 would
    // be a leak and 2 a double deletion.
    EXPECT_EQ(1, m_factory.deleted);
    EXPECT_EQ(0, CommandTasks().LiveCount());
    EXPECT_EQ(0, Call(450, {SpriteWord(), 20, 0, 0, 0, W})) << "a null points text";
    // The count rises here as well, so a motion had been made by the time the null text was
    // refused. This differs from a bad time or delay, which is refused before that.
    EXPECT_EQ(2, m_factory.deleted);

    m_factory.parseResult = 0;
    // Parsing now succeeds, so the failure comes from the start call. The command must answer 0
    // for a negative result as it did for a positive one.
    m_factory.startResult = -2;
    EXPECT_EQ(0, Call(448, {SpriteWord(), 0, text, 0, 0, W}));
    EXPECT_EQ(3, m_factory.deleted);
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

TEST_F(MotionCommands, PointArraysMustLieWholeInScriptMemory) {
    const std::uint32_t points = Points({1, 2, 3, 4, 5, 6});
    const std::uint32_t regionEnd = WordOf(m_region.Bytes()) + commandtest::GuardedRegion::kSize;
    struct Case {
        const char* name;
        std::uint32_t count;
        std::uint32_t array;
    };
    // Two triples need 24 bytes, and regionEnd - 20 leaves 20, so the last word would lie outside.
    // The count 0x15555556 times 12 bytes is 4294967304, which wraps to 8 in 32 bits; a check on
    // the wrapped size would let it through.
    const Case cases[] = {{"count 0", 0, points},
                          {"negative count", 0xFFFFFFFFu, points},
                          {"triples past the region", 2, regionEnd - 20},
                          {"a count whose size passes 32 bits", 0x15555556u, points},
                          {"a null array", 2, 0}};
    for (const Case& c : cases) {
        for (int opcode : {316, 447, 449}) {
            const std::uint32_t target = opcode == 316 ? RectWord() : SpriteWord();
            EXPECT_EQ(0, Call(opcode, {target, 20, c.count, c.array, 0, 0, W})) << c.name << " " << opcode;
        }
    }
    EXPECT_TRUE(m_factory.records.empty()) << "nothing is made";
    // One triple is 12 bytes and ends exactly at the region's end. This guards against a bounds
    // check that is off by one in the strict direction.
    EXPECT_NE(0, Call(449, {SpriteWord(), 20, 1, regionEnd - 12, 0, 0, W})) << "the last triple of the region";
}

TEST_F(MotionCommands, StartedMotionsAreFoundBy211AndCancelledBy212) {
    const std::uint32_t handle = static_cast<std::uint32_t>(Call(446, {SpriteWord(), 20, Text("(1,2,3)"), 0, 0, W}));
    ASSERT_NE(0u, handle);
    EXPECT_EQ(1, Call(211, {handle}));
    const std::uint32_t variable = Out(4);
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(variable)), &handle, 4);
    // 212 takes the address of a variable holding the handle, while 211 takes the handle itself.
    // That is why the handle is first copied into script memory.
    EXPECT_EQ(1, Call(212, {variable}));
    // The scheduler gets a pass before the checks, which expect the handle to be unknown and the
    // task deleted exactly once.
    m_scheduler.RunDue(m_clock.Milliseconds());
    EXPECT_EQ(0, Call(211, {handle}));
    EXPECT_EQ(1, m_factory.deleted);
}

TEST_F(MotionCommands, SizeMotionRefusesBadScaleTextsAndBuildsTwoTrackPoints) {
    struct Refused {
        const char* name;
        std::vector<std::uint32_t> words;
    };
    // The words are drawable, mode, length, scale text and power text. The scale 1e9 is finite,
    // but 10 pixels times it is 10000000000, which does not fit in 32 bits, so the size has to be
    // checked after scaling as well.
    const std::vector<Refused> refused = {
        {"null scale", {SpriteWord(), 0, 100, 0, 0}},
        {"nan", {SpriteWord(), 0, 100, Text("nan"), 0}},
        {"1e999", {SpriteWord(), 0, 100, Text("1e999"), 0}},
        {"a scaled size past 32 bits", {SpriteWord(), 0, 100, Text("1e9"), 0}},
        {"mode 2", {SpriteWord(), 2, 100, Text("2"), 0}},
        {"no drawable", {0, 0, 100, Text("2"), 0}},
        {"a forged drawable", {0x5150, 0, 100, Text("2"), 0}},
    };
    for (const Refused& c : refused) EXPECT_EQ(0, Call(54, c.words)) << c.name;
    EXPECT_TRUE(m_factory.records.empty());

    ASSERT_NE(0, Call(54, {SpriteWord(), 0, 301, Text("1.5"), Text("-2")}));
    const Record& grow = m_factory.records.back();
    EXPECT_EQ(ScriptMotionKind::kTrack, grow.kind);
    // The length covers two segments, so 301 is halved in whole numbers to 150. The power text -2
    // passes through as -2.0.
    ExpectSetup(Values(150, 0, false, -2.0, {1, 1, 1, 0, 0, 1}), grow.setup, "grow");
    // The first point is the scaled size, 10 * 1.5 = 15 by 8 * 1.5 = 12, and the second is the
    // sprite's own 10 by 8.
    EXPECT_EQ((std::vector<std::int32_t>{15, 12, 255, 10, 8, 255}), grow.points);

    ASSERT_NE(0, Call(54, {SpriteWord(), 0, 100, Text("0.25"), 0}));
    // With mode word 0 the scale picks the first two options: 1.5 gave 1 and 1, and 0.25 gives 2
    // and 2. Mode word 1 below gives 1 as the first option for the same 0.25.
    ExpectSetup(Values(50, 0, false, 0.0, {2, 2, 1, 0, 0, 1}), m_factory.records.back().setup, "shrink");
    ASSERT_NE(0, Call(54, {SpriteWord(), 1, 100, Text("0.25"), 0}));
    EXPECT_EQ(1u, m_factory.records.back().setup.options[0]) << "mode word 1";
}

// A scale text that holds no number reads as 0, as the C library reads it: the drawable
// shrinks to nothing.
TEST_F(MotionCommands, SizeMotionReadsAScaleTextWithoutANumberAsZero) {
    for (const char* text : {"big", "", " x1"}) {
        SCOPED_TRACE(text);
        ASSERT_NE(0, Call(54, {SpriteWord(), 0, 100, Text(text), 0}));
        ExpectSetup(Values(50, 0, false, 0.0, {2, 2, 1, 0, 0, 1}), m_factory.records.back().setup, "to nothing");
        // Scale 0 turns the first point into 0 by 0, while the second keeps the full 10 by 8.
        EXPECT_EQ((std::vector<std::int32_t>{0, 0, 255, 10, 8, 255}), m_factory.records.back().points);
    }
}

// ---- Real motions ----

class RealMotionCommands : public MotionCommands {
protected:
    void SetUp() override {
        MotionCommands::SetUp();
        // The base set-up installs the recording factory, so it has to be removed after that call.
        // Doing it first would leave these tests running on recorded motions.
        SetScriptMotionFactory(nullptr);
    }
    // Puts a value into script memory and returns its address, for commands such as 212 and 270
    // that take a variable instead of the value.
    std::uint32_t Variable(std::uint32_t value) {
        const std::uint32_t at = Out(4);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &value, 4);
        return at;
    }
    // Moves the clock by a difference, not to an absolute time, then lets the scheduler run what
    // is due. Run(0) gives it a pass without any time going by.
    void Run(std::uint32_t ms) {
        m_clock.AdvanceMs(ms);
        m_scheduler.RunDue(m_clock.Milliseconds());
    }
};

TEST_F(RealMotionCommands, APathMotionMovesASprite) {
    const std::uint32_t handle = static_cast<std::uint32_t>(Call(447, {SpriteWord(), 100, 2, Points({13, 2, 255, 13, 22, 255}), 0, 0, W}));
    ASSERT_NE(0u, handle);
    Run(0);  // the first step takes the start time
    Run(50);
    // At 50 ms the sprite is inside the first 100 ms segment, on its way from x = 3 to x = 13. The
    // test checks a range so it does not depend on rounding.
    EXPECT_GT(m_sprite->X(), 3);
    EXPECT_LT(m_sprite->X(), 13);
    // This goes well past the 200 ms of both segments, so the sprite must stop on the last point
    // and the task must be gone.
    Run(300);
    EXPECT_EQ(13, m_sprite->X());
    EXPECT_EQ(22, m_sprite->Y());
    EXPECT_EQ(0, Call(211, {handle}));
}

TEST_F(RealMotionCommands, APathMotionMovesASpriteOnACanvas) {
    MemoryScreen* const screen = NewScreen(32, 24);
    Canvas* const canvas = CanvasOfScreen(WordOf(static_cast<Surface*>(screen)));
    ASSERT_NE(nullptr, canvas);
    Image* const picture = NewImage(4, 4);
    picture->FillValue(0xFFFF0000, nullptr);
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&sprite, picture, nullptr, 2, 2));
    ASSERT_EQ(0, canvas->Sprites().Add(sprite, 0, 0));
    Image shot;
    ASSERT_EQ(0, shot.Create(32, 24, 32, 0));
    ASSERT_EQ(0, canvas->Render(&shot, 0, 0, false));
    // The 4 by 4 picture at (2, 2) covers pixels 2 to 5 both ways, so (3, 3) is inside it. The
    // mask drops the alpha byte from the comparison.
    EXPECT_EQ(0xFF0000u, shot.GetPixel(3, 3) & 0xFFFFFF);

    ASSERT_NE(0, Call(447, {WordOf(sprite), 40, 2, Points({12, 2, 255, 20, 14, 255}), 0, 0, 1, 1, 0, 0, 0}));
    Run(0);
    Run(200);
    ASSERT_EQ(0, canvas->Render(&shot, 0, 0, false));
    // At its last point (20, 14) the picture covers x 20 to 23 and y 14 to 17, so (21, 15) is
    // inside it.
    EXPECT_EQ(0xFF0000u, shot.GetPixel(21, 15) & 0xFFFFFF) << "the sprite at its last point";
    EXPECT_NE(0xFF0000u, shot.GetPixel(3, 3) & 0xFFFFFF) << "and no longer at its start";
}

// Mode 2 scrolls the source from where it already is: a sprite that shows the picture from
// (40, 20) keeps showing it from there on the first frame, then moves on by the points' offsets.
TEST_F(RealMotionCommands, ASourceScrollStartsWhereTheSpritesSourceIs) {
    Image* const picture = NewImage(200, 100);
    const RECT window = {40, 20, 90, 60};
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&sprite, picture, &window, 5, 6));
    const std::uint32_t handle =
        static_cast<std::uint32_t>(Call(447, {WordOf(sprite), 100, 1, Points({80, 30, 255}), 0, 0, 2, 0, 0, 0, 0}));
    ASSERT_NE(0u, handle);
    struct Frame {
        std::uint32_t ms;
        LONG left, top;
    };
    // The point (80, 30) is an offset from the window's corner (40, 20). Half way, at 50 ms, that
    // gives 40 + 40 = 80 and 20 + 15 = 35; at 100 ms it gives 120 and 50.
    const Frame frames[] = {{0, 40, 20}, {50, 80, 35}, {100, 120, 50}};
    std::uint32_t now = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.ms);
        // Run takes a step, so the previous frame's time is subtracted: the three calls advance
        // the clock by 0, 50 and 50 ms.
        Run(f.ms - now);
        now = f.ms;
        EXPECT_EQ(f.left, sprite->SourceRect().left);
        EXPECT_EQ(f.top, sprite->SourceRect().top);
        EXPECT_EQ(50, sprite->Width()) << "the window keeps its size";
    }
    EXPECT_EQ(5, sprite->X()) << "the sprite itself stays";
    Run(10);
    EXPECT_EQ(0, Call(211, {handle})) << "ended";
}

// The start delay and the segments are one length: each within a day, together past it, they
// held the motion (and a wait on it) for longer than a day.
TEST_F(RealMotionCommands, ADelayAndSegmentsTogetherPastADayAreRefused) {
    constexpr std::uint32_t kDay = TimeSpan::kLongestMs;
    struct Row {
        std::uint32_t delay;
        bool starts;
    };
    // Two segments of 100 ms after the delay.
    for (const Row row : {Row{kDay - 200, true}, Row{kDay - 199, false}, Row{kDay, false}}) {
        SCOPED_TRACE(row.delay);
        const auto handle = static_cast<std::uint32_t>(
            Call(447, {SpriteWord(), 100, 2, Points({13, 2, 255, 13, 22, 255}), row.delay, 0, W}));
        EXPECT_EQ(row.starts, handle != 0);
        EXPECT_EQ(row.starts ? 1 : 0, CommandTasks().LiveCount());
        if (handle == 0) continue;
        // The accepted motion would otherwise stay queued for a day of clock time, so it is
        // cancelled to leave no live task for the next row.
        EXPECT_EQ(1, Call(212, {Variable(handle)}));
        Run(0);
        EXPECT_EQ(0, CommandTasks().LiveCount());
    }
}

TEST_F(RealMotionCommands, AStartWithSegmentTime0SetsTheEndAndAnswers0) {
    // An answer of 0 does not mean failure here. There is nothing left to schedule, so no handle
    // exists, yet the sprite has already moved to x = 40.
    EXPECT_EQ(0, Call(447, {SpriteWord(), 0, 1, Points({40, 30, 255}), 0, 0, W}));
    EXPECT_EQ(40, m_sprite->X());
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

// Each release of a moving drawable cancels the motion (its end state applied to the whole
// drawable) before the drawable goes; nothing touches it afterwards.
TEST_F(RealMotionCommands, ReleasingAMovingDrawableCancelsItsMotionFirst) {
    struct Case {
        const char* name;
        std::function<std::int32_t(MotionCommands&, std::uint32_t)> release;
    };
    const std::vector<Case> cases = {
        {"270", [this](MotionCommands&, std::uint32_t word) { return Call(270, {Variable(word)}); }},
        {"202", [this](MotionCommands&, std::uint32_t) { return Call(202, {0, 0}); }},
        {"200", [this](MotionCommands&, std::uint32_t) { return Call(200, {}); }},
    };
    for (const Case& c : cases) {
        ColourRectSprite* rect = nullptr;
        // A new rectangle is made for each case because the release frees it.
        ASSERT_EQ(0, m_device.CreateColourRect(&rect, 6, 6, 0xFF0000FF, 0, 0));
        const std::uint32_t word = WordOf(rect);
        const std::uint32_t handle = static_cast<std::uint32_t>(Call(316, {word, 100, 2, Points({10, 0, 255, 20, 0, 255}), 0, 0, W}));
        ASSERT_NE(0u, handle) << c.name;
        Run(30);
        // Set up before the release so that it sees the deletion. FreedAt must then report the
        // rectangle as freed, which proves that the command really destroyed it.
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(0, c.release(*this, word)) << c.name;
        EXPECT_EQ(nullptr, m_device.FindDrawable(word)) << c.name;
        EXPECT_GE(poison.FreedAt(rect), 0) << c.name;
        EXPECT_EQ(nullptr, CommandTasks().FindTask(handle)) << c.name << ": the motion still runs on a freed drawable";
        // Runs past the motion's 200 ms, so a step or an end state still pending would come due
        // now and touch the freed rectangle.
        Run(500);
        EXPECT_EQ(0, Call(211, {handle})) << c.name;
        EXPECT_EQ(0, CommandTasks().LiveCount()) << c.name;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
