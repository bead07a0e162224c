// The animation-data and image-set commands (510-540) on real QAG, QAD, strip and image-set files
// from the content writers, the real layer tasks on the second scheduler (fake clock), a real
// screen device, static and streaming buffers on the in-memory DirectSound and a recording panel
// for the part sets; a SOB program through the script machine; and the kept references under the
// poisoning delete.
#include "game/commands/animation_data_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "effects/objects/subtractive_random.h"
#include "game/commands/command_task_table.h"
#include "game/commands/script_effect_words.h"
#include "game/commands/script_object_lists.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/animation/cel_animation_task.h"
#include "scenario/animation/lip_sync_task.h"
#include "scenario/animation/random_strip_animation_task.h"
#include "tests/game/commands/animation_data_fixture.h"
#include "tests/game/commands/script_call_program.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/random_models.h"

namespace animcmdtest {
namespace SORAHANE_TEST_FILE {
namespace {

// A task of a kind these commands look for that is none of their classes (a plug-in's effect
// may claim any kind).
class ForeignTask final : public WithDeletingDestructor<ForeignTask, ScheduledTask> {
public:
    // The kind is given by the test, so one class can stand in for a cel animation (13000) or a
    // QAD animation (15000) while belonging to neither class.
    explicit ForeignTask(std::int32_t kind) : m_kind(kind) {}
    std::int32_t XM_METHOD Kind() override { return m_kind; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    // Finish only counts; it releases nothing itself. A test reads the count after a command to
    // tell a task that the command cancelled from one it passed over.
    void XM_METHOD Finish() override { ++finishes; }
    int finishes = 0;

private:
    std::int32_t m_kind;
};

// Helpers over the shared fixture: one turns a task word back into its live object, one plants a
// task that only shares a kind, and one builds the variable that the release commands take by
// address.
class AnimationDataCommands : public AnimationDataCommandTest {
protected:
    CelAnimationTask* Cel(std::uint32_t word) { return LiveCelAnimationTasks().Find(word); }
    ForeignTask* Foreign(std::int32_t kind) {
        // The task is handed to the scheduler and no test deletes it; the returned pointer is for
        // reading the finish count and for taking the task's word.
        auto* task = new ForeignTask(kind);
        EXPECT_EQ(0, m_scheduler.Add(task));
        return task;
    }
    // The word of a variable holding `handle`.
    std::uint32_t Variable(std::uint32_t handle) {
        // The release commands take the address of a variable, not the handle itself, so that they
        // can clear it. The variable has to lie in script memory, which is why its word comes from
        // Out and not from a local.
        const std::uint32_t variable = Out(4);
        script_memory::WriteWord(variable, handle);
        return variable;
    }
};

// Three animations on one canvas, two from QAG a and one from b, show that a release picks tasks
// by the data they play. The rest checks the release's answers: 0 when released and cleared, 1 for
// a null address or a null handle, 2 for a word that names no QAG.
TEST_F(AnimationDataCommands, ReleasingAQagCancelsExactlyItsCelAnimations) {
    const std::uint32_t screen = Screen();
    const std::uint32_t a = LoadQag("A.QAG");
    const std::uint32_t b = LoadQag("B.QAG");
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    const std::uint32_t a1 = StartCel(screen, a), a2 = StartCel(screen, a, 1), b1 = StartCel(screen, b);
    ASSERT_TRUE(a1 && a2 && b1);
    // A step with no time passed is enough for the started animations to have their sprites
    // counted on the canvas.
    Run(0);
    EXPECT_EQ(3, CanvasOf(screen)->Sprites().Count());

    const std::uint32_t variable = Variable(a);
    {
        // Freed memory is overwritten while this object lives, so an animation that still stepped
        // on the released QAG's data would read rubbish instead of passing by luck.
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(0, Call(511, {variable}));
        EXPECT_EQ(0, At(variable)) << "the variable is cleared";
        // 400 ms in all, longer than one pass of range 0 (200 ms) or of range 1 (50 ms), so an
        // animation that had outlived its data would have had to move on to another entry.
        for (int i = 0; i < 4; ++i) Run(100);
    }
    EXPECT_FALSE(Held(a1));
    EXPECT_FALSE(Held(a2));
    EXPECT_TRUE(Held(b1)) << "another QAG's animation keeps running";
    EXPECT_EQ(1, CanvasOf(screen)->Sprites().Count()) << "the ended ones took their sprites off the canvas";

    EXPECT_EQ(1, Call(511, {variable})) << "a null handle";
    EXPECT_EQ(1, Call(511, {0})) << "a null address";
    // The release cleared the variable, so the old handle is put back to play a script that kept a
    // copy. The answer is 2, and unlike after a success the variable keeps its value.
    script_memory::WriteWord(variable, a);
    EXPECT_EQ(2, Call(511, {variable})) << "a released QAG";
    EXPECT_EQ(U(a), U(At(variable)));
    EXPECT_EQ(-2, Call(513, {a, Name("B.QAG"), 0})) << "a word kept after the release names nothing";
    EXPECT_EQ(0, StartCel(screen, a));

    // A task with the cel animation's kind that plays no listed QAG. 512 must leave it alone, in
    // contrast to 519, which ends every task of the QAD kind.
    ForeignTask* foreign = Foreign(CelAnimationTask::kKind);
    EXPECT_EQ(0, Call(512, {}));
    Run(1);
    EXPECT_FALSE(Held(b1));
    EXPECT_EQ(0, QagList().Count());
    EXPECT_EQ(0, foreign->finishes) << "release-all ends the cel animations of the list, not every task of the kind";
}

// A reload keeps the object and its word and changes only the contents. The animations therefore
// have to end before loading starts, even when the load then fails and leaves the object empty.
TEST_F(AnimationDataCommands, ReloadCancelsFirstThenLoadsIntoTheSameObject) {
    const std::uint32_t screen = Screen();
    const std::uint32_t a = LoadQag("A.QAG");
    // The address is kept to compare after the failed load: finding the same object under the same
    // word proves that the reload neither replaced nor unlisted it.
    QagAnimation* const object = QagList().Find(a);
    const std::uint32_t cel = StartCel(screen, a);
    // A whole valid file with only its first byte changed, so the loader refuses it for the magic
    // and not for its length or contents.
    Bytes damaged = Qag(0x303030);
    damaged[0] = 'X';
    Write("BAD.QAG", damaged);
    {
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(2, Call(513, {a, Name("BAD.QAG"), 0})) << "the loader's code for a bad magic";
        Run(100);
    }
    EXPECT_FALSE(Held(cel)) << "cancelled before the data went";
    EXPECT_EQ(object, QagList().Find(a)) << "the word still names the emptied object";
    EXPECT_EQ(0, object->ItemCount());
    EXPECT_EQ(0, StartCel(screen, a)) << "nothing to play";
    // The emptied object can be filled again through the same word, after which it gives
    // animations once more.
    EXPECT_EQ(0, Call(513, {a, Name("B.QAG"), 1}));
    EXPECT_EQ(8, object->ImageAt(0).Depth()) << "the flag loads palette pictures";
    EXPECT_NE(0u, StartCel(screen, a));
    EXPECT_EQ(-2, Call(513, {0, Name("B.QAG"), 0}));
}

// 516 has one code for each reason to refuse and 515 answers 0 where it finds no cel animation.
// The expected entries follow the clock: range 0 is played once from time 0 and the next range is
// asked for at 100 ms.
TEST_F(AnimationDataCommands, StopAndValueFollowTheirLadder) {
    const std::uint32_t screen = Screen();
    const std::uint32_t a = LoadQag("A.QAG");
    const std::uint32_t cel = StartCel(screen, a, 0, 1);
    Run(0);
    EXPECT_EQ(0, Call(515, {cel}));
    Run(100);
    EXPECT_EQ(1, Call(515, {cel})) << "the entry shown";

    const std::uint32_t strip = U(Call(538, {Cells(Target()), 0, 0, 0, 0}));
    ASSERT_NE(0u, strip);
    // Its kind passes the check on the number, so only a look among the live cel animations can
    // tell that it must not be used as one.
    ForeignTask* const foreign = Foreign(CelAnimationTask::kKind);
    struct Row {
        const char* name;
        std::uint32_t task, mustBe0;
        std::int32_t stop, value;
    };
    // The fourth row differs between the two commands: 516 refuses the second word with -4, while
    // 515 takes only the task word and so still reports entry 1. The three other kinds of bad word
    // give 0 from 515.
    const Row rows[] = {
        {"no task", 0, 0, -1, 0},
        {"another kind", strip, 0, -3, 0},
        {"kind 13000 but no cel animation", WordOf(static_cast<ScheduledTask*>(foreign)), 0, -3, 0},
        {"a second word that is not 0", cel, 1, -4, 1},
        {"a word no scheduler holds", 0x10000u, 0, -2, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.stop, Call(516, {r.task, r.mustBe0, 5})) << r.name;
        EXPECT_EQ(r.value, Call(515, {r.task})) << r.name;
    }
    // The request does not cut range 0 short. At 100 ms half of its 200 ms is left, so the next
    // 100 ms bring entry 3, the first of range 1, and 50 ms later its single loop is over and the
    // task is gone.
    EXPECT_EQ(0, Call(516, {cel, 0, 1})) << "on with range 1, played once";
    Run(100);
    EXPECT_EQ(3, Call(515, {cel})) << "range 1's first entry";
    Run(50);
    EXPECT_FALSE(Held(cel));
    EXPECT_EQ(-2, Call(516, {cel, 0, 0})) << "after the task ended";
    EXPECT_EQ(0, Call(515, {cel}));
}

// A.QAG's range 0 plays for 200 ms and range 1 for 50 ms. 514's loops and the loops 516 asks of
// the next range are one length: two counts each within a day would otherwise hold the animation,
// and a wait on it, past a day together. Loops without end, and a hold, have no end to bound.
TEST_F(AnimationDataCommands, TheNextRangesLoopsCountWithTheStartsLoops) {
    // A day is 86,400,000 ms, and 86,400,000 / 50 = 1,728,000 loops of range 1.
    constexpr std::int32_t kDayOfRange1 = 1728000;
    // 216000 loops of range 0 take 216000 * 200 ms, half a day, so 864000 loops of range 1 just
    // fit and one more gives -5. One loop of range 0 lasts as long as four of range 1, so
    // kDayOfRange1 - 4 fits and - 3 does not. 432000 loops fill the day by themselves, leaving no
    // room for even one more. With -1 or 0 on one side only the other side is counted.
    const struct {
        std::int32_t startLoops, nextLoops, stop;
    } rows[] = {
        {216000, kDayOfRange1 / 2, 0},      {216000, kDayOfRange1 / 2 + 1, -5}, {1, kDayOfRange1 - 4, 0},
        {1, kDayOfRange1 - 3, -5},          {1, kDayOfRange1, -5},              {-1, kDayOfRange1, 0},
        {0, kDayOfRange1, 0},               {432000, 1, -5},                    {432000, 0, 0},
    };
    const std::uint32_t screen = Screen();
    const std::uint32_t a = LoadQag("A.QAG");
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.startLoops << " loops of range 0, then " << row.nextLoops
                                        << " of range 1");
        // Each row has an animation of its own, and no time is run between start and request, so
        // the start's loops count in full.
        const std::uint32_t cel = StartCel(screen, a, 0, row.startLoops);
        ASSERT_NE(0u, cel);
        EXPECT_EQ(row.stop, Call(516, {cel, 0, U(row.nextLoops)}));
        // An accepted request replaces the loop count at once; after -5 the count from the start
        // still stands, so a refusal leaves the running animation as it was.
        EXPECT_EQ(row.stop == 0 ? row.nextLoops : row.startLoops, Cel(cel)->Loops()) << "a refused request asks nothing";
    }
}

// Covers 514 with and without its options group, the refusals, which must leave no task behind,
// and the release of a screen whose animations are still running.
TEST_F(AnimationDataCommands, StartTakesItsOptionsAndDeletesWhatFails) {
    const std::uint32_t screen = Screen();
    const std::uint32_t a = LoadQag("A.QAG");
    const std::uint32_t plain = StartCel(screen, a);
    ASSERT_NE(0u, plain);
    EXPECT_EQ(1, Cel(plain)->GetSprite().X());
    EXPECT_EQ(2, Cel(plain)->GetSprite().Y());
    EXPECT_TRUE(Cel(plain)->GetSprite().IsVisible());
    EXPECT_TRUE(CommandTasks().Uses(plain, screen));
    EXPECT_TRUE(CommandTasks().Uses(plain, a));

    // An options word other than 0xFFFF brings the words after it into play: here x 10, y 20 and a
    // start delay of 50. The range's first entry lies at (5, 6), which gives 5 + 10 = 15 and 6 +
    // 20 = 26.
    const std::uint32_t placed = U(Call(514, {screen, a, 1, U(-1), 7, 10, 20, 0, 0, 50}));
    ASSERT_NE(0u, placed);
    EXPECT_EQ(15, Cel(placed)->GetSprite().X()) << "entry x + the option's x";
    EXPECT_EQ(26, Cel(placed)->GetSprite().Y());
    EXPECT_FALSE(Cel(placed)->GetSprite().IsVisible()) << "hidden for its start delay";

    // The two animations above stay alive during the refusals, so the loop compares with this
    // count and not with zero.
    const std::size_t live = LiveCelAnimationTasks().Size();
    const std::uint32_t image = Target();
    const struct {
        const char* name;
        std::uint32_t screen, qag, range;
        // With the options group when not 0: the start delay, which would otherwise hold a
        // negative word for weeks.
        std::uint32_t delay;
    } refused[] = {{"an image, no screen", image, a, 0, 0}, {"no QAG", screen, 0, 0, 0}, {"a forged QAG", screen, screen, 0, 0},
                   {"no such range", screen, a, 2, 0}, {"a negative range", screen, a, U(-1), 0},
                   {"a negative start delay", screen, a, 1, U(-1)},
                   {"a start delay past a day", screen, a, 1, 0x7FFFFFFFu}};
    for (const auto& r : refused) {
        // The delay is read only when the options are on. Rows without a delay pass the 0xFFFF
        // sentinel, so that each row is refused for its own reason and not for an option.
        const std::uint32_t options = r.delay != 0 ? 7 : 0xFFFF;
        EXPECT_EQ(0, Call(514, {r.screen, r.qag, r.range, 0, options, 0, 0, 0, 0, r.delay})) << r.name;
        EXPECT_EQ(live, LiveCelAnimationTasks().Size()) << r.name << ": the half-made task is deleted";
    }

    {
        testsupport::PoisonFreedMemory poison;
        // The screen goes while both animations still hold sprites on its canvas. They have to end
        // before the canvas is freed, or the step that follows would work on poisoned memory.
        ASSERT_EQ(0, m_device.ReleaseImage(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(screen))));
        Run(100);
    }
    EXPECT_FALSE(Held(plain)) << "the screen's release ended the animations on its canvas first";
    EXPECT_FALSE(Held(placed));
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

TEST_F(AnimationDataCommands, QadValuesAndReleasesCancelOnlyTheirOwnBgAnime) {
    const std::uint16_t header[6] = {0x1234, 0x8765, 3, 2, 4, 5};
    const std::vector<testsupport::QadFrameSpec> frames = {
        {0, 40, 1, 2, 0}, {1, 40, 3, 4, 2}, {-1, 0, 0, 0, 0}, {0, 40, 5, 6, 2}, {-1, -3, 0, 0, 0}};
    Write("Q.QAD", testsupport::WriteQad(header, {'a', 0, 'b', 'c'}, frames, {{Elg(2, 2, 0xFF102030u), 1, 2}}).bytes);
    const std::uint32_t q = U(Call(517, {Name("Q.QAD")}));
    const std::uint32_t r = U(Call(517, {Name("Q.QAD")}));
    ASSERT_NE(0u, q);
    // The two header words come back zero-extended: 0x8765 is 34661, not a negative number. The
    // last index, 4, is past the values 521 knows and gives 0.
    const std::int32_t expected[] = {2, 6, 0x1234, 0x8765, 0};
    for (std::uint32_t which = 0; which < 5; ++which) EXPECT_EQ(expected[which], Call(521, {q, which})) << which;
    EXPECT_EQ(0, Call(521, {0, 0}));
    // The word is a readable address in script memory but names no listed QAD, so it is turned
    // down by the lookup and not by a fault.
    EXPECT_EQ(0, Call(521, {WordOf(Block()), 0})) << "a forged word";
    EXPECT_EQ(0, Call(517, {Name("missing.qad")}));

    // Two "bg_anime" stand-ins whose animations the effect words' resolver recorded, as the
    // effect commands do around Setup.
    ForeignTask* const onQ = Foreign(15000);
    ForeignTask* const onR = Foreign(15000);
    // The resolver books an animation to the task whose scope is open, so each task is entered in
    // the table first and resolves its word inside its own scope. Without the record, 518 and 520
    // would have no way to tell whose data a task plays.
    for (auto pair : {std::make_pair(onQ, q), std::make_pair(onR, r)}) {
        CommandTasks().EnterTask(m_scheduler, pair.first, true);
        ScopedScriptEffectWords words(pair.first);
        ASSERT_NE(nullptr, EffectWords()->Animation(pair.second));
    }
    Write("BAD.QAD", Bytes{'Q', 'A', 'D', 0, 1});
    // The file has a right start but ends far too early. The load fails after the old contents are
    // gone, which is why value 0 reads 0 below although the word still finds its object.
    EXPECT_EQ(3, Call(520, {q, Name("BAD.QAD")})) << "the loader's code";
    EXPECT_EQ(1, onQ->finishes) << "cancelled before the reload";
    EXPECT_EQ(0, onR->finishes);
    EXPECT_EQ(0, Call(521, {q, 0})) << "the emptied object still answers";
    EXPECT_EQ(-2, Call(520, {0, Name("Q.QAD")}));

    // The release of r finishes only the task recorded for r, which the reload of q had left
    // untouched.
    const std::uint32_t variable = Variable(r);
    EXPECT_EQ(0, Call(518, {variable}));
    EXPECT_EQ(1, onR->finishes);
    EXPECT_EQ(0, Call(521, {r, 0}));
    EXPECT_EQ(0, Call(519, {}));
    EXPECT_EQ(0, QadList().Count());
}

// 519 ends every QAD animation task, whatever data it plays, before the list is emptied.
TEST_F(AnimationDataCommands, ReleaseAllQadCancelsEveryQadTask) {
    const std::uint16_t header[6] = {0x1234, 0x8765, 3, 2, 4, 5};
    Write("Q.QAD", testsupport::WriteQad(header, {'a', 0}, {{0, 40, 1, 2, 0}, {-1, 0, 0, 0, 0}},
                                         {{Elg(2, 2, 0xFF102030u), 1, 2}}).bytes);
    const std::uint32_t q = U(Call(517, {Name("Q.QAD")}));
    ASSERT_NE(0u, q);
    ForeignTask* const onQ = Foreign(15000);
    ForeignTask* const onNone = Foreign(15000);
    ForeignTask* const other = Foreign(13000);
    // Only onQ is entered and given an animation. onNone stays unknown to the table, so its finish
    // below can come only from its kind.
    CommandTasks().EnterTask(m_scheduler, onQ, true);
    {
        ScopedScriptEffectWords words(onQ);
        ASSERT_NE(nullptr, EffectWords()->Animation(q));
    }
    EXPECT_EQ(0, Call(519, {}));
    EXPECT_EQ(1, onQ->finishes);
    EXPECT_EQ(1, onNone->finishes) << "a QAD task of no listed data ends too";
    EXPECT_EQ(0, other->finishes) << "another kind stays";
    EXPECT_EQ(0, QadList().Count());
}

// Reads a set of four sprites back item by item (525) and as slices into arrays (526). The items
// differ in width, height and the last byte, so a swapped index or column shows up as a wrong
// number.
TEST_F(AnimationDataCommands, QgmSpriteItemsAndSlices) {
    // The items name their pictures from the underscore on, and the set's own name goes in front:
    // "_A.ELG" in SET.GMP is the file SET_A.ELG.
    for (const char* name : {"SET_A.ELG", "SET_B.ELG", "SET_C.ELG", "SET_D.ELG"}) Write(name, Elg(3, 2, 0xFF445566u));
    Write("SET.GMP", testsupport::QgmFile()
                         .Sprite({"_A.ELG", 1, 0, 0, 255, 1, 3, 2, 200})
                         .Sprite({"_B.ELG", 1, 0, 0, 255, 1, 2, 1, 0})
                         .Sprite({"_C.ELG", 1, 0, 0, 255, 1, 1, 2, 255})
                         .Sprite({"_D.ELG", 1, 0, 0, 255, 1, 3, 1, 3})
                         .Bytes());
    const std::uint32_t screen = Screen();
    EXPECT_EQ(-2, Call(522, {Target(), Name("SET.GMP"), 10, 0, 0})) << "no screen";
    ASSERT_EQ(0, Call(522, {screen, Name("SET.GMP"), 10, 0, 0}));
    ASSERT_EQ(4, Call(524, {}));
    EXPECT_EQ(4, CanvasOf(screen)->Sprites().Count());

    // Five words, one for each value 525 can give. Out fills them with 0xEE bytes, so an unwritten
    // word reads 0xEEEEEEEE, which is -286331154 as a signed number.
    const std::uint32_t outs = Out(20);
    EXPECT_EQ(0, Call(525, {4, outs, outs + 4, outs + 8, outs + 12, outs + 16})) << "index = count";
    EXPECT_EQ(U(-286331154), U(At(outs))) << "nothing written";
    EXPECT_EQ(1, Call(525, {0, outs, 0, outs + 8, outs + 12, outs + 16})) << "a null out is skipped";
    // The cast to Surface matters: the script's word is the address of that base, and an object
    // with several bases can have a different address for each.
    EXPECT_EQ(WordOf(static_cast<Surface*>(ScriptQgmSprites().ImageAt(0))), U(At(outs)));
    EXPECT_EQ(3, At(outs + 8));
    EXPECT_EQ(2, At(outs + 12));
    // The item's value is one byte; taken as signed, 200 would come out as -56.
    EXPECT_EQ(200, At(outs + 16)) << "zero-extended";
    EXPECT_EQ(1, Call(525, {1, 0, outs + 4, outs + 8, 0, 0}));
    EXPECT_EQ(WordOf(static_cast<Drawable*>(ScriptQgmSprites().SpriteAt(1))), U(At(outs + 4)));
    EXPECT_EQ(2, At(outs + 8));

    // Five arrays of five words; item first + i lands in element first + i.
    const std::uint32_t arrays = Out(100, 0x77);
    // Each array is 5 words, 20 bytes, so value 2 of item 3 lies at 20 * 2 + 4 * 3 = 52. The fifth
    // word of each array belongs to no item and must keep its fill.
    const auto element = [&](int array, int i) { return At(arrays + 20 * array + 4 * i); };
    const std::int32_t untouched = 0x77777777;
    // The slice is cut to the four items: from 2 for 3 gives only items 2 and 3. A negative first
    // with a count of 0 takes all of them, and a first equal to the item count takes none.
    const struct {
        std::int32_t first, count;
        std::set<int> copied;
    } slices[] = {{2, 3, {2, 3}}, {-1, 0, {0, 1, 2, 3}}, {4, 1, {}}, {1, 2, {1, 2}}};
    const std::int32_t values[4][3] = {{3, 2, 200}, {2, 1, 0}, {1, 2, 255}, {3, 1, 3}};
    for (const auto& s : slices) {
        // The fill is renewed for each slice, otherwise elements copied by the slice before would
        // pass for copied ones.
        std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(arrays)), 0x77, 100);
        // The answer is 1 even for the slice that copies nothing, unlike 531 for the parts, which
        // answers 0 there.
        EXPECT_EQ(1, Call(526, {U(s.first), U(s.count), arrays, arrays + 20, arrays + 40, arrays + 60, arrays + 80}));
        // Runs to 5, one more than there are items, so that a write past the last item is caught
        // in every array checked.
        for (int i = 0; i < 5; ++i) {
            const bool copied = s.copied.count(i) != 0;
            EXPECT_EQ(copied ? WordOf(static_cast<Drawable*>(ScriptQgmSprites().SpriteAt(i))) : U(untouched),
                      U(element(1, i)))
                << s.first << "," << s.count << " element " << i;
            for (int v = 0; v < 3; ++v)
                EXPECT_EQ(copied ? values[i][v] : untouched, element(2 + v, i)) << s.first << " value " << v;
        }
    }
    // An array whose slice runs past the region is refused before anything is written.
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(arrays)), 0x77, 100);
    // All four items need 16 bytes and only 8 are left before the end. The bad array is the last
    // argument, so the untouched first array proves that every range is checked before the first
    // write.
    const std::uint32_t regionEnd = WordOf(m_region.Bytes()) + commandtest::GuardedRegion::kSize;
    EXPECT_EQ(1, Call(526, {0, 0, arrays, 0, 0, 0, regionEnd - 8}));
    EXPECT_TRUE(TakeScriptFault());
    EXPECT_EQ(untouched, element(0, 0));
    EXPECT_TRUE(m_region.GuardsIntact());

    EXPECT_EQ(0, Call(523, {}));
    EXPECT_EQ(0, Call(524, {}));
    EXPECT_EQ(0, Call(525, {0, outs, 0, 0, 0, 0}));
}

// The part counterpart of the sprite test: 530 reads one item, 531 a slice. Positions are signed
// 16-bit values and the last value is an unsigned byte, and the chosen numbers would change if
// either were widened the wrong way.
TEST_F(AnimationDataCommands, QgmPartItemsAndSlices) {
    for (const char* name : {"SET_A.ELG", "SET_B.ELG", "SET_C.ELG", "SET_D.ELG"}) Write(name, Elg(3, 2, 0xFF445566u));
    Write("SET.GMP", testsupport::QgmFile()
                         .Part({"_A.ELG", 4, 1, 2, 3, 1, -10, 11, 8})
                         .Part({"_B.ELG", 4, 4, 5, 6, 1, -32768, -13, 200})
                         .Part({"_C.ELG", 4, 4, 5, 6, 1, 14, 15, 250})
                         .Part({"_D.ELG", 4, 4, 5, 6, 1, 16, 17, 1})
                         .Bytes());
    ASSERT_EQ(0, Call(527, {Name("SET.GMP"), 100, 0, 0}));
    ASSERT_EQ(4, Call(529, {}));
    EXPECT_EQ(4u, m_panel.Parts().size());
    EXPECT_EQ(kPartGroup, m_panel.Parts()[0]->group);
    EXPECT_EQ(100, m_panel.Parts()[0]->id);

    const std::uint32_t outs = Out(16);
    EXPECT_EQ(0, Call(530, {4, outs, 0, 0, 0}));
    EXPECT_EQ(1, Call(530, {1, outs, outs + 4, outs + 8, outs + 12}));
    EXPECT_EQ(WordOf(ScriptQgmParts().PartAt(1)), U(At(outs)));
    // -32768 is the lowest 16-bit value; zero-extended it would read 32768.
    EXPECT_EQ(-32768, At(outs + 4)) << "sign-extended";
    EXPECT_EQ(-13, At(outs + 8));
    EXPECT_EQ(200, At(outs + 12)) << "zero-extended";

    // Room for two arrays of four words, 16 bytes each, at 0 and at 32. Items keep their own index
    // in the array: the slice from 2 writes at byte offsets 8 and 12 and leaves offset 4 as it
    // was.
    const std::uint32_t arrays = Out(64, 0x77);
    EXPECT_EQ(1, Call(531, {2, 3, arrays, 0, 0, arrays + 32}));
    EXPECT_EQ(0x77777777, At(arrays + 4));
    EXPECT_EQ(WordOf(ScriptQgmParts().PartAt(2)), U(At(arrays + 8)));
    EXPECT_EQ(WordOf(ScriptQgmParts().PartAt(3)), U(At(arrays + 12)));
    EXPECT_EQ(250, At(arrays + 32 + 8));
    EXPECT_EQ(0, Call(531, {4, 1, arrays, 0, 0, 0})) << "nothing copied";
    EXPECT_EQ(0, Call(528, {}));
    EXPECT_EQ(0, Call(529, {}));
}

// Covers the making of a cell image (532) and its second set-up (537). Both have a sentinel of
// 0xFFFF that turns the colour key options off, but in 532 it is a word of its own while 537 also
// uses that word as the end state.
TEST_F(AnimationDataCommands, CellImageSetUpsTakeTheirOptionSentinels) {
    const std::uint32_t target = Target();
    const std::uint32_t plain = Cells(target);
    ASSERT_NE(0u, plain);
    CellImage* cells = CellImageList().Find(plain);
    EXPECT_EQ(4, cells->CellCount());
    EXPECT_EQ(5, cells->CellWidth());
    EXPECT_EQ(-1, cells->Strip()->ColourKey()) << "no options: no colour key";
    EXPECT_EQ(0, cells->DrawMode());
    EXPECT_EQ(nullptr, cells->Scratch());
    EXPECT_EQ(WordOf(cells->Strip()), U(Call(540, {plain})));

    // The tenth word is 1 and not 0xFFFF, so the key colour in the last word counts. The 1 after
    // the position 2, 3 asks for the backup of the target.
    const std::uint32_t keyed =
        U(Call(532, {Name("STRIP.ELG"), 4, 100, 0, target, 2, 3, 1, 0, 1, 0, 0x303030}));
    ASSERT_NE(0u, keyed);
    EXPECT_NE(-1, CellImageList().Find(keyed)->Strip()->ColourKey());
    EXPECT_EQ(2, CellImageList().Find(keyed)->DrawMode()) << "a keyed strip draws keyed";
    EXPECT_NE(nullptr, CellImageList().Find(keyed)->Scratch()) << "the flag keeps a backup";

    // None of the three refusals may leave a cell image in the list. The first answers 1 and not
    // 0, so a script cannot take every answer other than 0 for a handle.
    const std::size_t count = CellImageList().Count();
    EXPECT_EQ(1, Call(532, {Name("STRIP.ELG"), 4, 100, 0, 0, 2, 3, 0, 0, 0xFFFF, 0, 0})) << "no image";
    EXPECT_EQ(0, Call(532, {Name("STRIP.ELG"), 4, 100, target, target, 2, 3, 0, 0, 0xFFFF, 0, 0})) << "no sprite";
    EXPECT_EQ(0, Call(532, {Name("STRIP.ELG"), 0, 100, 0, target, 2, 3, 0, 0, 0xFFFF, 0, 0})) << "no cells";
    EXPECT_EQ(count, static_cast<std::size_t>(CellImageList().Count()));

    // 537's sentinel is its end-state word, which goes on as the end state.
    EXPECT_EQ(0, Call(537, {plain, Name("STRIP.ELG"), 2, 50, 0, target, 0, 0, 1, 0xFFFF, 1, 1, 0}));
    EXPECT_EQ(2, cells->CellCount());
    EXPECT_EQ(0xFFFF, cells->State());
    EXPECT_EQ(-1, cells->Strip()->ColourKey());
    EXPECT_EQ(0, Call(537, {plain, Name("STRIP.ELG"), 4, 50, 0, target, 0, 0, 1, 3, 1, 0, 0x303030}));
    EXPECT_EQ(3, cells->State());
    EXPECT_EQ(2, cells->DrawMode());
    EXPECT_EQ(1, Call(537, {plain, Name("STRIP.ELG"), 4, 50, 0, 0, 0, 0, 1, 3, 0, 0, 0})) << "no image";
    EXPECT_EQ(-2, Call(537, {0, Name("STRIP.ELG"), 4, 50, 0, target, 0, 0, 1, 3, 0, 0, 0}));
    EXPECT_EQ(0, Call(540, {0}));

    const std::uint32_t variable = Variable(keyed);
    EXPECT_EQ(0, Call(535, {variable}));
    EXPECT_EQ(0, At(variable));
    // A word kept after the release gets the same -2 from 537 as a null one, and 540 gives no
    // strip for it.
    EXPECT_EQ(-2, Call(537, {keyed, Name("STRIP.ELG"), 4, 50, 0, target, 0, 0, 1, 3, 0, 0, 0})) << "released";
    EXPECT_EQ(0, Call(540, {keyed}));
}

// Cell images point at sprites and at a target image they do not own. The device may delete either
// at any time, so both have to drop out of each cell image first, and a running strip has to
// survive the one and end with the other.
TEST_F(AnimationDataCommands, DeletedSpritesAndImagesLeaveTheCellImages) {
    const std::uint32_t target = Target();
    Sprite* a = nullptr;
    Sprite* b = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&a, m_device.FindImage(target), nullptr, 0, 0));
    ASSERT_EQ(0, m_device.CreateSprite(&b, m_device.FindImage(target), nullptr, 0, 0));
    const std::uint32_t first = Cells(target);
    const std::uint32_t second = Cells(target);
    for (std::uint32_t cells : {first, second}) {
        EXPECT_EQ(0, Call(533, {cells, WordOf(static_cast<Drawable*>(a))}));
        EXPECT_EQ(0, Call(533, {cells, WordOf(static_cast<Drawable*>(b))}));
    }
    // A sprite's word in the place of the cell image is ignored; the target counts that follow
    // show that nothing was added.
    EXPECT_EQ(0, Call(533, {WordOf(a), WordOf(static_cast<Drawable*>(b))})) << "no cell image: nothing";
    EXPECT_EQ(2u, CellImageList().Find(first)->Targets().size());
    // Removes b from the second cell image only. The first keeps a and b, the second just a, so
    // the release of a leaves one with a target and the other with none.
    EXPECT_EQ(0, Call(534, {second, WordOf(static_cast<Drawable*>(b))}));
    EXPECT_EQ(1u, CellImageList().Find(second)->Targets().size());

    const std::uint32_t strip = U(Call(538, {first, 0, 0, 0, 0}));
    ASSERT_NE(0u, strip);
    {
        testsupport::PoisonFreedMemory poison;
        // Both cell images list this sprite, so clearing it out of only one of them would leave a
        // dangling target in the other.
        ASSERT_EQ(0, m_device.ReleaseSprite(a));
        for (std::uint32_t cells : {first, second}) {
            for (Sprite* t : CellImageList().Find(cells)->Targets()) EXPECT_NE(a, t) << "a freed sprite stays a target";
        }
        // Two steps with the freed sprite's memory poisoned: a strip that still reported to it
        // would touch that memory here.
        Run(100);
        Run(100);
        EXPECT_TRUE(Held(strip)) << "the strip draws on and reports to the sprite left";

        // Without a target there is nothing to draw on, so the strip must be gone before the step
        // that follows. The cell image itself stays listed, with a null target.
        ASSERT_EQ(0, m_device.ReleaseImage(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(target))));
        Run(100);
    }
    EXPECT_FALSE(Held(strip)) << "the target's release ended the strip first";
    EXPECT_EQ(nullptr, CellImageList().Find(first)->Target());
    EXPECT_EQ(0, Call(538, {first, 0, 0, 0, 0})) << "no target until it is set up again";
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

// Checks that strips take their pauses from the one script generator, whose sequence a script can
// fix by its seed, and that releasing a cell image ends the strips on it and no others.
TEST_F(AnimationDataCommands, StripsDrawFromTheScriptGeneratorAndReleasesEndThem) {
    const std::uint32_t target = Target();
    const std::uint32_t cells = Cells(target);
    ScriptRandom().Seed(20261211);
    // A second model of the generator with the same seed foretells each number, so the pauses can
    // be compared exactly and not just by range.
    testsupport::SubtractiveModel model(20261211);
    // The cycle word 0x102 is 258, but its low byte is 2, which is what counts. The pause is 50
    // plus a draw from 0 to 999.
    const std::uint32_t first = U(Call(538, {cells, 0x102, 50, 1000, 1}));
    const std::uint32_t second = U(Call(538, {cells, 2, 50, 1000, 1}));
    ASSERT_TRUE(first && second);
    auto* const a = LiveRandomStripAnimationTasks().Find(first);
    auto* const b = LiveRandomStripAnimationTasks().Find(second);
    EXPECT_EQ(&ScriptRandom(), a->Generator());
    // Each start takes one number, in the order the strips were made. The two checks must keep
    // that order too, since each call moves the model on by one.
    EXPECT_EQ(static_cast<std::uint32_t>(50 + model.Next() % 1000), a->CurrentPause().Ms());
    EXPECT_EQ(static_cast<std::uint32_t>(50 + model.Next() % 1000), b->CurrentPause().Ms());
    EXPECT_EQ(2, a->CyclesLeft()) << "the cycles count by their low byte";
    EXPECT_TRUE(CommandTasks().Uses(first, cells));

    const std::uint32_t other = Cells(target);
    const std::uint32_t third = U(Call(538, {other, 0, 0, 0, 0}));
    EXPECT_EQ(0, Call(538, {0, 0, 0, 0, 0}));
    {
        testsupport::PoisonFreedMemory poison;
        // Both strips on this cell image must end although only one release is made; the strip on
        // the other cell image shares the target picture but not the cell image.
        EXPECT_EQ(0, Call(535, {Variable(cells)}));
        Run(10);
    }
    EXPECT_FALSE(Held(first));
    EXPECT_FALSE(Held(second));
    EXPECT_TRUE(Held(third)) << "another cell image's strip keeps running";
    EXPECT_EQ(0, Call(536, {}));
    Run(10);
    EXPECT_FALSE(Held(third));
}

// A lip sync reads a playing voice, so it needs a static buffer and must end before that buffer
// goes. Both ways of losing the buffer are tried: the release of one (607) and of all (602).
TEST_F(AnimationDataCommands, LipSyncTakesOnlyStaticBuffersAndEndsBeforeItsBufferGoes) {
    const std::uint32_t cells = Cells(Target());
    SoundBuffer* streaming = nullptr;
    testsupport::TsndSound sound;
    Write("LONG.TSN", testsupport::MakeTsnd(sound));
    ASSERT_EQ(0, m_sound.CreateStreamingBuffer(&streaming, "LONG.TSN", nullptr));
    const std::size_t live = LiveLipSyncTasks().Size();
    // The word names a live sound buffer, so the refusal comes from the buffer's type and not from
    // a failed lookup.
    EXPECT_EQ(0, Call(539, {cells, WordOf(streaming)})) << "a streaming buffer";
    EXPECT_EQ(live, LiveLipSyncTasks().Size()) << "nothing made";
    EXPECT_EQ(0, Call(539, {cells, 0}));
    EXPECT_EQ(0, Call(539, {cells, cells})) << "no buffer";

    SoundBuffer* const voice = PlayingVoice();
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(0, Call(539, {0, WordOf(voice)})) << "no cell image";
    const std::uint32_t task = U(Call(539, {cells, WordOf(voice)}));
    ASSERT_NE(0u, task);
    // The task is recorded as a user of both the voice and the cell image; this is what lets the
    // release of either find it.
    EXPECT_TRUE(CommandTasks().Uses(task, WordOf(voice)));
    EXPECT_TRUE(CommandTasks().Uses(task, cells));
    Run(100);
    EXPECT_TRUE(Held(task));
    {
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(0, Call(607, {Variable(WordOf(voice))}));
        Run(100);
    }
    EXPECT_FALSE(Held(task)) << "the lip sync ended before its buffer was deleted";

    // The first voice was deleted above, so the release of all buffers needs a new voice and a new
    // lip sync on it.
    SoundBuffer* const again = PlayingVoice();
    const std::uint32_t next = U(Call(539, {cells, WordOf(again)}));
    ASSERT_NE(0u, next);
    {
        testsupport::PoisonFreedMemory poison;
        EXPECT_EQ(0, Call(602, {}));
        Run(100);
    }
    EXPECT_FALSE(Held(next));
    EXPECT_EQ(0, CommandTasks().LiveCount());
}

// A script loads an animation, plays it on a screen, reads its entry, asks for the next range,
// and releases the data, which ends the animation.
TEST_F(AnimationDataCommands, AScriptPlaysAnAnimationThroughTheCommands) {
    const std::uint32_t screen = Screen();
    commandtest::CallProgram p;
    // 511 clears the handle through an address, so the script needs a word in its data; var:0
    // alone could not be passed. The copy below fills it just before the release.
    const std::string variable = p.Word("0");
    p.Call(510, {p.Text("A.QAG"), "0"}, "var:0");
    // 65535 is the sentinel 0xFFFF: no options, so the five zeros after it are not used.
    p.Call(514, {std::to_string(screen), "@var:0", "0", "-1", "65535", "0", "0", "0", "0", "0"}, "var:1");
    p.Call(515, {"@var:1"}, "var:2");
    p.Call(516, {"@var:1", "0", "2"}, "var:3");
    p.Call(516, {"@var:1", "1", "2"}, "var:4");
    p.Line("copy var:0, " + variable);
    p.Call(511, {variable}, "var:5");
    // The first release cleared the variable, so the second finds a null handle and answers 1. It
    // would be 2 if the old handle were still there.
    p.Call(511, {variable}, "var:6");
    p.Call(516, {"0", "0", "0"}, "var:7");
    commandtest::ProgramRun run;
    ASSERT_TRUE(testsupport::WriteFile(run.File("A.QAG"), Qag(0x101010)));
    ASSERT_EQ(kStepEnded, run.Run(p));
    EXPECT_NE(0, run.Var(0));
    const std::uint32_t task = U(run.Var(1));
    ASSERT_NE(0u, task);
    EXPECT_EQ(0, run.Var(2));
    EXPECT_EQ(0, run.Var(3));
    EXPECT_EQ(-4, run.Var(4));
    EXPECT_EQ(0, run.Var(5));
    EXPECT_EQ(0u, run.WordAt(variable)) << "the variable is cleared";
    EXPECT_EQ(1, run.Var(6));
    EXPECT_EQ(-1, run.Var(7));
    // The script has ended by now and the scheduler is stepped once here, so that the cancelled
    // animation and its sprite can be looked for after a frame.
    Run(1);
    EXPECT_FALSE(Held(task));
    EXPECT_EQ(0, CanvasOf(screen)->Sprites().Count());
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace animcmdtest

namespace animcmdtest {
namespace SORAHANE_TEST_FILE {
namespace {

// Fixed-seed blocks of hostile words for 510-540: region edges, a page that faults, names of
// files good and bad, live screens, images, sprites, QAG, QAD, cell images, buffers and tasks
// mixed with released ones. Each answer is one the command lists, nothing is written outside
// script memory, and what goes takes its tasks with it (the scheduler runs between the rounds).
class AnimationDataMutation : public AnimationDataCommandTest {};

// Every opcode gets 16 blocks of 16 words, 496 calls in all. A call passes when its answer is in
// the opcode's list and the guards around script memory are whole.
TEST_F(AnimationDataMutation, HostileWordsGetListedAnswersAndStayInScriptMemory) {
    for (const char* name : {"SET_A.ELG", "SET_B.ELG"}) Write(name, Elg(3, 2, 0xFF445566u));
    Write("SET.GMP", testsupport::QgmFile()
                         .Sprite({"_A.ELG", 1, 0, 0, 255, 1, 3, 2, 200})
                         .Sprite({"_B.ELG", 0, 1, 1, 255, 1})
                         .Bytes());
    Write("PARTS.GMP", testsupport::QgmFile().Magic(std::string("QGM\0", 4)).Part({"_A.ELG", 4, 1, 2, 3, 1, -10, 11, 8}).Bytes());
    testsupport::NoAccessPage noAccess;
    noAccess.Revoke();
    std::uint8_t* const base = m_region.Bytes();
    const std::size_t kRegion = commandtest::GuardedRegion::kSize;
    const std::uint32_t start = WordOf(base), end = start + static_cast<std::uint32_t>(kRegion);
    // The block takes the first 64 bytes of the region and the strings follow right behind it.
    constexpr std::uint32_t kBlockWords = 16;
    std::vector<std::uint32_t> texts;
    // Runs again after each call, because a command may have been given a string's address as the
    // place for its results. The strings lie at the same offsets each time, so their words do not
    // change.
    auto writeTexts = [&] {
        texts.clear();
        std::uint8_t* at = base + kBlockWords * 4;
        for (const char* text : {"A.QAG", "STRIP.ELG", "SET.GMP", "PARTS.GMP", "none.qag", ""}) {
            std::strcpy(reinterpret_cast<char*>(at), text);
            texts.push_back(WordOf(at));
            at += std::strlen(text) + 1;
        }
        // Eight bytes with no terminator up to the very end of the region: a name that starts here
        // has no end within script memory.
        std::memset(base + kRegion - 8, 'u', 8);
        texts.push_back(end - 8);
    };
    writeTexts();
    const std::vector<std::uint32_t> edges = {0u, 1u, 3u, 0xFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 4u,
                                              start, end, end - 4, end - 1, noAccess.Word()};
    std::vector<std::uint32_t> live, stale, made;
    auto makeLive = [&] {
        // The order matters to the code below, which takes the screen, the image, the QAG and the
        // cell image by index 0 to 3. The cel animation goes in last, with the voice right before
        // it.
        live = {Screen(), Target(), LoadQag("A.QAG"), Cells(Target())};
        Sprite* sprite = nullptr;
        if (m_device.CreateSprite(&sprite, m_device.FindImage(live[1]), nullptr, 0, 0) == 0)
            live.push_back(WordOf(static_cast<Drawable*>(sprite)));
        if (SoundBuffer* voice = PlayingVoice()) live.push_back(WordOf(voice));
        live.push_back(StartCel(live[0], live[2]));
    };
    makeLive();

    using Check = std::function<bool(std::int32_t)>;
    const auto in = [](std::set<std::int32_t> values) -> Check { return [values](std::int32_t r) { return values.count(r) != 0; }; };
    // A task command may answer 0 or the word of a task that the scheduler really holds; a word
    // that names nothing fails.
    const Check task = [this](std::int32_t r) { return r == 0 || Held(U(r)); };
    const Check codes = [](std::int32_t r) { return r >= -2 && r <= 13; };
    const Check any = [](std::int32_t) { return true; };
    // The rule for each opcode's answer. Handles are looked up in their list, releases have small
    // fixed sets, and the counts are bounded by the files written above: two sprites and one part.
    std::map<int, Check> listed = {
        {510, [](std::int32_t r) { return r == 0 || QagList().Find(U(r)); }},
        {511, in({0, 1, 2})}, {512, in({0})}, {513, codes}, {514, task}, {515, any}, {516, in({0, -1, -2, -3, -4})},
        {517, [](std::int32_t r) { return r == 0 || QadList().Find(U(r)); }},
        {518, in({0, 1, 2})}, {519, in({0})}, {520, codes}, {521, [](std::int32_t r) { return r >= 0 && r <= 0xFFFF; }},
        {522, codes}, {523, in({0})}, {524, [](std::int32_t r) { return r >= 0 && r <= 2; }}, {525, in({0, 1})},
        {526, in({1})}, {527, codes}, {528, in({0})}, {529, [](std::int32_t r) { return r >= 0 && r <= 1; }},
        {530, in({0, 1})}, {531, in({0, 1})},
        {532, [](std::int32_t r) { return r == 0 || r == 1 || CellImageList().Find(U(r)); }},
        {533, in({0})}, {534, in({0})}, {535, in({0, 1, 2})}, {536, in({0})}, {537, codes}, {538, task}, {539, task},
        {540, any}};

    // The seed is fixed, so a failing opcode and round come up again with the same choices.
    std::mt19937 random(20261211);
    for (int opcode = 510; opcode <= 540; ++opcode) {
        for (int round = 0; round < 16; ++round) {
            auto pick = [&]() -> std::uint32_t {
                // Live words have two chances in six; strings, released words, handles from
                // earlier answers and edge values have one each. Until there are released or made
                // words, 0 stands in for them.
                switch (random() % 6) {
                    case 0: return texts[random() % texts.size()];
                    case 1:
                    case 2: return live[random() % live.size()];
                    case 3: return stale.empty() ? 0 : stale[random() % stale.size()];
                    case 4: return made.empty() ? 0 : made[random() % made.size()];
                    default: return edges[random() % edges.size()];
                }
            };
            std::uint32_t* const block = reinterpret_cast<std::uint32_t*>(base);
            for (std::uint32_t i = 0; i < kBlockWords; ++i) block[i] = pick();
            // Odd rounds put 0 to 4 into every second word and leave the words between them
            // hostile.
            if (round % 2 == 1) {
                // Shaped to get past the first refusals: small numbers where counts and indexes go.
                for (std::uint32_t i = 1; i < kBlockWords; i += 2) block[i] = random() % 5;
            }
            // Rounds 1, 5, 9 and 13. Only the leading words are overwritten, and only for five
            // opcodes; the rest of the block keeps its random words.
            if (round % 4 == 1) {
                // Now and then the very words of a success, with the rest left random.
                const std::uint32_t target = live[1], cells = live[3], buffer = live[live.size() - 2];
                const std::map<int, std::vector<std::uint32_t>> good = {
                    {510, {texts[0], 0}},
                    {514, {live[0], live[2], 0, U(-1), 0xFFFF}},
                    {532, {texts[1], 4, 100, 0, target, 2, 3, 0, 0, 0xFFFF}},
                    {538, {cells, 0, 0, 0, 0}},
                    {539, {cells, buffer}}};
                const auto words = good.find(opcode);
                if (words != good.end()) std::copy(words->second.begin(), words->second.end(), block);
            }
            const std::int32_t result = static_cast<std::int32_t>(kCommandTable[opcode].handler(block));
            TakeScriptFault();
            ASSERT_TRUE(listed[opcode](result)) << "opcode " << opcode << " answered " << result;
            ASSERT_TRUE(m_region.GuardsIntact()) << "opcode " << opcode << " round " << round;
            // Only these opcodes answer with a word that names something. 0 and 1 are left out
            // because 532 uses both to refuse. The words stay in the list after their objects go,
            // so later blocks also use them stale.
            if (result != 0 && result != 1 && (opcode == 510 || opcode == 517 || opcode == 532 || opcode == 514 ||
                                               opcode == 538 || opcode == 539))
                made.push_back(U(result));
            writeTexts();
            Run(random() % 60);
            // Rounds 7 and 15 of each opcode. With the device's objects, the buffers and the lists
            // all gone, no task may be left in the command table.
            if (round % 8 == 7) {
                // Everything goes: the device's objects, the buffers and the lists.
                m_device.DestroyAllObjects();
                EXPECT_EQ(0, Call(602, {}));
                ClearScriptObjectLists();
                Run(1);
                EXPECT_EQ(0, CommandTasks().LiveCount()) << "opcode " << opcode;
                // The old words are kept before makeLive replaces them, so later rounds can pass
                // handles whose objects have been deleted.
                stale.insert(stale.end(), live.begin(), live.end());
                makeLive();
            }
        }
    }
    // Without this the test could pass with every block refused at its first word and the
    // commands' real work not reached.
    EXPECT_GT(made.size(), 5u) << "the blocks reach the commands' successes";
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace animcmdtest
