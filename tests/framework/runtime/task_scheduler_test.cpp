/*
 * Drives the task scheduler with a fake clock and probe tasks that record what is done to them. A
 * task is handed over by Add, stepped by RunDue or RunDueCatchUp once its due time has come, and
 * deleted by the scheduler, so results are read from logs kept outside the tasks. Cancel and Clear
 * call Finish, while a task that ends by its own Step or by its count is deleted without it.
 * Cancel leaves the task queued for a run or Clear to delete, and the last tests check this when
 * hooks change the queue in the middle of a run.
 */
#include "framework/interfaces/task_scheduling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "framework/interfaces/deleting_destructor.h"
#include "framework/runtime/time_span.h"
#include "tests/support/fake_clock.h"

using testsupport::FakeClock;

namespace {

TimeSpan Span(std::uint32_t ms) { return *TimeSpan::FromWord(static_cast<std::int32_t>(ms)); }

// What happened to one task; kept outside the task, which the scheduler deletes.
struct TaskLog {
    // Holds the time passed to each Step, which is the time of the run and not the due time: a
    // late run at 1350 for a task due at 1000 records 1350.
    std::vector<std::uint32_t> steps;
    int finishes = 0;
    bool deleted = false;
};

// A task that logs its calls and lets a test inject work into Step and Finish through hooks. The
// hooks run inside the scheduler's own call, which is how the tests reach Add, Cancel and Clear
// during a run.
class ProbeTask : public WithDeletingDestructor<ProbeTask, ScheduledTask> {
public:
    explicit ProbeTask(TaskLog& log, std::int32_t kind = 0) : m_log(log), m_kind(kind) {}
    ~ProbeTask() { m_log.deleted = true; }

    std::int32_t XM_METHOD Kind() override { return m_kind; }
    std::int32_t XM_METHOD Step(std::uint32_t now) override {
        m_log.steps.push_back(now);
        if (onStep) onStep();
        // Members are read here after the hook has run, so the scheduler must not delete a task
        // while its Step is active, even if the hook cancelled that task or cleared the scheduler.
        // A nonzero result ends the task; with finishAfterStep at 1 that is the first step.
        return finishAfterStep != 0 && static_cast<int>(m_log.steps.size()) >= finishAfterStep;
    }
    void XM_METHOD Finish() override {
        ++m_log.finishes;
        if (onFinish) onFinish();
    }

    std::function<void()> onStep;
    std::function<void()> onFinish;
    int finishAfterStep = 0;  // 0: never reports the end itself

private:
    TaskLog& m_log;
    std::int32_t m_kind;
};

using Times = std::vector<std::uint32_t>;

// One row: a task added at addedAt, the times handed to the runs, and the times its steps should
// record. A count of 0 means no limit, and a period of 0 makes the task due at each run after its
// delay.
struct TimingCase {
    const char* name;
    std::uint32_t addedAt;
    std::uint32_t delay;
    std::uint32_t period;
    std::uint32_t count;
    bool catchUp;
    Times runs;
    Times steps;
    bool deleted;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TaskSchedulerTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TaskSchedulerTiming, StepsAtTheExpectedRuns) {
    const TimingCase& c = GetParam();
    // The clock only supplies the time of Add, from which the delay counts. It stays there,
    // because the runs are given their times; a run time of 0 would read the clock instead, so the
    // rows avoid it.
    FakeClock clock(c.addedAt);
    TaskScheduler scheduler(clock);
    TaskLog log;
    ASSERT_EQ(TaskScheduler::kAdded, scheduler.Add(new ProbeTask(log), Span(c.delay), Span(c.period), c.count));
    for (std::uint32_t now : c.runs) {
        if (c.catchUp) {
            scheduler.RunDueCatchUp(now);
        } else {
            scheduler.RunDue(now);
        }
    }
    EXPECT_EQ(c.steps, log.steps);
    EXPECT_EQ(c.deleted, log.deleted);
    // The count shows that an ended task has also left the queue, not only been deleted.
    EXPECT_EQ(c.deleted ? 0 : 1, scheduler.TaskCount());
    EXPECT_EQ(0, log.finishes);  // ending by itself or by count is not a Finish
}

// 0x40 = 64 ms before the 32-bit clock wraps to 0, so short delays and periods cross the wrap.
const std::uint32_t kNearWrap = 0xFFFFFFC0u;

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskSchedulerTiming,
    ::testing::Values(
        TimingCase{"NoPeriodNoCountStepsEveryRun", 1000, 0, 0, 0, false, {1000, 1000, 1001, 5000},
                   {1000, 1000, 1001, 5000}, false},
        TimingCase{"NoPeriodCountThreeStepsThreeTimes", 1000, 0, 0, 3, false, {1000, 1000, 1000, 1000},
                   {1000, 1000, 1000}, true},
        TimingCase{"DelayHoldsTheFirstStep", 1000, 50, 0, 0, false, {1000, 1049, 1050}, {1050}, false},
        TimingCase{"PeriodSpacesTheSteps", 1000, 0, 100, 0, false, {1000, 1050, 1099, 1100, 1150, 1200},
                   {1000, 1100, 1200}, false},
        TimingCase{"LateRunDropsMissedPeriods", 1000, 0, 100, 0, false, {1350, 1449, 1450},
                   {1350, 1450}, false},
        TimingCase{"CountEndsAPeriodicTask", 1000, 10, 100, 2, false, {1010, 1110, 1210}, {1010, 1110},
                   true},
        TimingCase{"WrapDoesNotFireEarly", kNearWrap, 0x20, 0x40, 0, false,
                   {0xFFFFFFDFu, 0xFFFFFFE0u, 0xFFFFFFF0u, 0x1F, 0x20}, {0xFFFFFFE0u, 0x20}, false},
        TimingCase{"WrapDoesNotStall", kNearWrap, 0x3F, 0, 0, false, {0xFFFFFFFEu, 0x10, 0x11},
                   {0x10, 0x11}, false},
        TimingCase{"CatchUpStepsEveryMissedPeriod", 1000, 0, 100, 0, true, {1350, 1399, 1400},
                   {1350, 1350, 1350, 1350, 1400}, false},
        TimingCase{"CatchUpStopsAtTheCount", 1000, 0, 100, 3, true, {1500}, {1500, 1500, 1500}, true},
        TimingCase{"CatchUpWithoutPeriodStepsOnce", 1000, 0, 0, 0, true, {1500, 1500}, {1500, 1500},
                   false},
        TimingCase{"CatchUpAcrossTheWrap", kNearWrap, 0x20, 0x40, 0, true, {0x25, 0x5F, 0x60},
                   {0x25, 0x25, 0x60}, false}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(TaskScheduler, RunDueAndCatchUpLeaveDifferentDueTimes) {
    FakeClock clock(1000);
    TaskScheduler plain(clock);
    TaskScheduler catchingUp(clock);
    TaskLog plainLog, catchUpLog;
    auto* plainTask = new ProbeTask(plainLog);
    auto* catchUpTask = new ProbeTask(catchUpLog);
    plain.Add(plainTask, TimeSpan::Zero(), TimeSpan::Of<100>());
    catchingUp.Add(catchUpTask, TimeSpan::Zero(), TimeSpan::Of<100>());
    plain.RunDue(1350);
    catchingUp.RunDueCatchUp(1350);
    EXPECT_EQ(1u, plainLog.steps.size());
    // RunDue counts the next period from the run, 1350 + 100. The catch-up run below keeps to the
    // original grid: 1000 + 4 * 100 = 1400.
    EXPECT_EQ(1450u, plainTask->DueTime());
    EXPECT_EQ(4u, catchUpLog.steps.size());
    EXPECT_EQ(1400u, catchUpTask->DueTime());
}

TEST(TaskScheduler, RunWithoutTimeReadsTheClock) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog log;
    scheduler.Add(new ProbeTask(log), TimeSpan::Of<30>());
    clock.SetMs(1029);
    // A time of 0 stands for the clock's present time, here 1029, one millisecond before the task
    // is due.
    scheduler.RunDue(0);
    clock.SetMs(1030);
    scheduler.RunDue(0);
    EXPECT_EQ(Times{1030}, log.steps);
}

TEST(TaskScheduler, AddRefusesNullAndTwice) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog log;
    auto* task = new ProbeTask(log);
    EXPECT_EQ(TaskScheduler::kNullTask, scheduler.Add(nullptr));
    EXPECT_EQ(TaskScheduler::kAdded, scheduler.Add(task));
    // The refusal leaves the first entry as it was, so the task is still queued once and will be
    // deleted once.
    EXPECT_EQ(TaskScheduler::kAlreadyQueued, scheduler.Add(task));
    EXPECT_EQ(1, scheduler.TaskCount());
    EXPECT_EQ(task, task->Key());
    EXPECT_TRUE(scheduler.Contains(task));
}

TEST(TaskScheduler, PauseAndResumeShiftTheDueTime) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog log;
    auto* task = new ProbeTask(log);
    scheduler.Add(task, TimeSpan::Of<100>());
    clock.SetMs(1020);
    EXPECT_TRUE(scheduler.Pause(task));
    // The task was due at 1100, but a paused task is passed over.
    scheduler.RunDue(1300);
    clock.SetMs(1520);
    EXPECT_TRUE(scheduler.Resume(task));
    // The pause lasted 1520 - 1020 = 500 ms, and the due time moves by as much: 1100 + 500.
    EXPECT_EQ(1600u, task->DueTime());
    scheduler.RunDue(1599);
    scheduler.RunDue(1600);
    EXPECT_EQ(Times{1600}, log.steps);
}

TEST(TaskScheduler, PausesNestAndKindsSelectTasks) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog seven, eight;
    scheduler.Add(new ProbeTask(seven, 7));
    scheduler.Add(new ProbeTask(eight, 8));
    scheduler.PauseKind(7);
    // -1 selects tasks of any kind, so the task of kind 7 now has two pauses and the one of kind 8
    // has one.
    scheduler.PauseKind(-1);
    scheduler.RunDue(1000);
    EXPECT_TRUE(seven.steps.empty());
    EXPECT_TRUE(eight.steps.empty());
    scheduler.ResumeKind(-1);
    scheduler.RunDue(1000);
    EXPECT_TRUE(seven.steps.empty());  // still paused once
    EXPECT_EQ(1u, eight.steps.size());
    scheduler.ResumeKind(7);
    scheduler.RunDue(1000);
    EXPECT_EQ(1u, seven.steps.size());
}

// A task queued while the others were paused is not left paused by the resume of everything.
TEST(TaskScheduler, ResumeWithoutPauseLeavesTheTaskRunning) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog early, late;
    scheduler.Add(new ProbeTask(early));
    scheduler.PauseKind(-1);
    scheduler.Add(new ProbeTask(late));
    scheduler.ResumeKind(-1);
    scheduler.RunDue(1000);
    EXPECT_EQ(1u, early.steps.size());
    EXPECT_EQ(1u, late.steps.size());
}

TEST(TaskScheduler, SetNextTimeMovesTheDueTime) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog log;
    auto* task = new ProbeTask(log);
    scheduler.Add(task);
    clock.SetMs(1100);
    // The new delay counts from the clock at this call, 1100 + 25 = 1125, and replaces the old due
    // time of 1000.
    scheduler.SetNextTime(task, TimeSpan::Of<25>());
    scheduler.RunDue(1124);
    scheduler.RunDue(1125);
    EXPECT_EQ(Times{1125}, log.steps);
}

TEST(TaskScheduler, CancelFinishesOnceAndTheNextRunDeletesEvenWhilePaused) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog log;
    TaskPointer<ProbeTask> owner;
    auto* task = new ProbeTask(log, 5);
    owner.Reset(task);
    scheduler.Add(task);
    scheduler.Pause(task);
    // Cancel calls Finish at once and empties the owner's pointer, but the task stays in the
    // queue. The second Cancel and CancelKind must see that it has ended, or Finish would run
    // twice.
    EXPECT_TRUE(scheduler.Cancel(task));
    EXPECT_EQ(1, log.finishes);
    EXPECT_FALSE(owner);
    EXPECT_FALSE(scheduler.Cancel(task));
    scheduler.CancelKind(5);
    EXPECT_EQ(1, log.finishes);
    EXPECT_TRUE(scheduler.Contains(task));
    // Searching by kind skips a cancelled task, although Contains still finds it until the next
    // run.
    EXPECT_EQ(nullptr, scheduler.FindByKind(5));
    // The pause holds back only steps; the removal of an ended task goes ahead.
    scheduler.RunDue(1000);
    EXPECT_TRUE(log.deleted);
    EXPECT_TRUE(log.steps.empty());
    EXPECT_FALSE(scheduler.Contains(task));
    scheduler.Clear();
    EXPECT_EQ(1, log.finishes);
}

TEST(TaskScheduler, CancelKindEndsOnlyThatKind) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog a, b, c;
    scheduler.Add(new ProbeTask(a, 10000));
    auto* other = new ProbeTask(b, 10004);
    scheduler.Add(other);
    scheduler.Add(new ProbeTask(c, 10000));
    EXPECT_EQ(other, scheduler.FindByKind(10004));
    scheduler.CancelKind(10000);
    scheduler.RunDue(1000);
    EXPECT_EQ(1, a.finishes);
    EXPECT_EQ(1, c.finishes);
    EXPECT_EQ(0, b.finishes);
    // The task between the two cancelled ones keeps its turn in the run that removes its
    // neighbours.
    EXPECT_EQ(1u, b.steps.size());
    EXPECT_EQ(1, scheduler.TaskCount());
}

// The copy lists the unfinished tasks of the kind in queue order, and ending them through the
// scheduler while walking it leaves it whole.
TEST(TaskScheduler, TasksOfKindListsTheUnfinishedOnesInOrder) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog a, b, c, d;
    auto* first = new ProbeTask(a, 13000);
    auto* other = new ProbeTask(b, 13001);
    auto* ended = new ProbeTask(c, 13000);
    auto* last = new ProbeTask(d, 13000);
    for (ScheduledTask* task : std::vector<ScheduledTask*>{first, other, ended, last}) scheduler.Add(task);
    scheduler.Cancel(ended);
    // The result is a separate vector, and Cancel deletes nothing outside a run, so the pointers
    // in it stay valid through the loop below.
    const std::vector<ScheduledTask*> found = scheduler.TasksOfKind(13000);
    EXPECT_EQ((std::vector<ScheduledTask*>{first, last}), found);
    for (ScheduledTask* task : found) EXPECT_TRUE(scheduler.Cancel(task));
    EXPECT_TRUE(scheduler.TasksOfKind(13000).empty());
    EXPECT_EQ(1, a.finishes);
    EXPECT_EQ(1, d.finishes);
    EXPECT_EQ(0, b.finishes);
}

TEST(TaskScheduler, ClearFinishesUnfinishedTasksAndDeletesAll) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog running, cancelled;
    TaskPointer<ProbeTask> owner;
    auto* task = new ProbeTask(running);
    owner.Reset(task);
    scheduler.Add(task);
    auto* done = new ProbeTask(cancelled);
    scheduler.Add(done);
    scheduler.Cancel(done);
    // Clear calls Finish for the running task only, since the cancelled one had its call from
    // Cancel. Outside a run both are deleted before Clear returns.
    scheduler.Clear();
    EXPECT_EQ(1, running.finishes);
    EXPECT_EQ(1, cancelled.finishes);
    EXPECT_TRUE(running.deleted);
    EXPECT_TRUE(cancelled.deleted);
    EXPECT_FALSE(owner);
    EXPECT_EQ(0, scheduler.TaskCount());
}

// The scheduler's end tells every owner that its task is gone.
TEST(TaskScheduler, DestructionClearsOwnersPointers) {
    FakeClock clock(1000);
    TaskLog log;
    TaskPointer<ProbeTask> owner;
    ProbeTask* plainOwner = nullptr;
    {
        TaskScheduler scheduler(clock);
        owner.Reset(new ProbeTask(log));
        scheduler.Add(owner.Get());
        plainOwner = new ProbeTask(log);
        // A plain pointer can be registered as owner too; the task sets it to null when it goes,
        // as it does for a TaskPointer.
        plainOwner->SetOwner(&plainOwner);
        scheduler.Add(plainOwner);
    }
    EXPECT_FALSE(owner);
    EXPECT_EQ(nullptr, plainOwner);
    // Destroying the scheduler deletes its tasks without Finish; a caller that needs Finish has to
    // call Clear first.
    EXPECT_EQ(0, log.finishes);
}

// An owner that goes before the scheduler leaves nothing for the task to write into.
TEST(TaskScheduler, OwnerGoneFirstIsNotWrittenTo) {
    FakeClock clock(1000);
    TaskLog log;
    // Raw storage outlives the pointer object built in it, so its bytes can still be examined
    // after the explicit destructor call.
    alignas(TaskPointer<ProbeTask>) unsigned char storage[sizeof(TaskPointer<ProbeTask>)];
    {
        TaskScheduler scheduler(clock);
        auto* owner = new (storage) TaskPointer<ProbeTask>();
        owner->Reset(new ProbeTask(log));
        scheduler.Add(owner->Get());
        owner->~TaskPointer<ProbeTask>();
        // If the task still knew its old owner, its deletion at the end of the block would write
        // null here and break the 0xAB pattern.
        std::memset(storage, 0xAB, sizeof(storage));
    }
    EXPECT_TRUE(log.deleted);
    for (unsigned char byte : storage) EXPECT_EQ(0xAB, byte);
}

// Tasks owning tasks of the same scheduler: either may be deleted first.
TEST(TaskScheduler, TasksOwningEachOtherGoInEitherOrder) {
    for (bool ownerFirst : {true, false}) {
        FakeClock clock(1000);
        TaskLog ownerLog, ownedLog;
        // The member is destroyed together with the owning task, so its link to the owned task has
        // to come apart correctly whichever of the two goes first.
        struct OwningTask : WithDeletingDestructor<OwningTask, ProbeTask> {
            using WithDeletingDestructor::WithDeletingDestructor;
            TaskPointer<ProbeTask> owned;
        };
        {
            TaskScheduler scheduler(clock);
            auto* owner = new OwningTask(ownerLog);
            auto* owned = new ProbeTask(ownedLog);
            owner->owned.Reset(owned);
            if (ownerFirst) {
                scheduler.Add(owner);
                scheduler.Add(owned);
            } else {
                scheduler.Add(owned);
                scheduler.Add(owner);
                scheduler.RunDue(1000);
                // Nothing has ended in this run, so the link must still be set before the
                // scheduler's end takes both tasks.
                EXPECT_TRUE(owner->owned);
            }
        }
        EXPECT_TRUE(ownerLog.deleted);
        EXPECT_TRUE(ownedLog.deleted);
    }
}

TEST(TaskScheduler, TaskAddedDuringARunWaitsForTheNextRun) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog adder, added;
    auto* task = new ProbeTask(adder);
    task->finishAfterStep = 1;
    // The new task is due at once, at 1000, so only the rule that a run keeps to the tasks it
    // started with holds it back.
    task->onStep = [&] { scheduler.Add(new ProbeTask(added)); };
    scheduler.Add(task);
    scheduler.RunDue(1000);
    EXPECT_TRUE(adder.deleted);
    EXPECT_TRUE(added.steps.empty());
    // The waiting task is picked up by either kind of run; without a period it steps once here as
    // well.
    scheduler.RunDueCatchUp(1000);
    EXPECT_EQ(1u, added.steps.size());
}

TEST(TaskScheduler, TaskCancellingOthersDuringARun) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog before, canceller, after;
    auto* first = new ProbeTask(before);
    scheduler.Add(first);
    auto* middle = new ProbeTask(canceller);
    scheduler.Add(middle);
    auto* last = new ProbeTask(after);
    scheduler.Add(last);
    // The hook cancels a task already passed, one still to come and the one now running, which are
    // the three positions a run has to handle.
    middle->onStep = [&] {
        scheduler.Cancel(first);
        scheduler.Cancel(last);
        scheduler.Cancel(middle);
    };
    scheduler.RunDue(1000);
    EXPECT_EQ(1u, before.steps.size());
    EXPECT_TRUE(after.steps.empty());
    // The last task is deleted when the run reaches it, without a step, and the canceller once its
    // own Step has returned.
    EXPECT_TRUE(after.deleted);
    EXPECT_TRUE(canceller.deleted);
    EXPECT_EQ(1, canceller.finishes);
    EXPECT_FALSE(before.deleted);  // already passed: the next run removes it
    EXPECT_EQ(1, before.finishes);
    scheduler.RunDue(1000);
    EXPECT_TRUE(before.deleted);
    EXPECT_EQ(1u, before.steps.size());
    EXPECT_EQ(0, scheduler.TaskCount());
}

TEST(TaskScheduler, TaskClearingTheSchedulerDuringARun) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog first, clearer, last;
    scheduler.Add(new ProbeTask(first));
    auto* task = new ProbeTask(clearer);
    task->onStep = [&] {
        // Within a run Clear calls Finish for all three tasks but leaves their deletion to the
        // run, which is still walking the queue.
        scheduler.Clear();
        scheduler.RunDue(1000);  // a run inside a run does nothing
    };
    scheduler.Add(task);
    scheduler.Add(new ProbeTask(last));
    scheduler.RunDue(1000);
    EXPECT_EQ(1u, first.steps.size());
    EXPECT_EQ(1u, clearer.steps.size());
    EXPECT_TRUE(last.steps.empty());
    EXPECT_EQ(1, first.finishes);
    EXPECT_EQ(1, clearer.finishes);
    EXPECT_EQ(1, last.finishes);
    EXPECT_TRUE(clearer.deleted);
    EXPECT_TRUE(last.deleted);
    // The first task had already been passed when Clear was called, so it takes another run to
    // delete it.
    scheduler.RunDue(1000);
    EXPECT_TRUE(first.deleted);
    EXPECT_EQ(0, scheduler.TaskCount());
}

TEST(TaskScheduler, FinishThatQueuesAFollowerSurvivesClear) {
    FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    TaskLog fading, follower;
    auto* task = new ProbeTask(fading);
    // The follower joins the queue while Clear is at work. Clear must take only the tasks it found
    // at its start, or the follower would be lost before its first step.
    task->onFinish = [&] { scheduler.Add(new ProbeTask(follower)); };
    scheduler.Add(task);
    scheduler.Clear();
    EXPECT_TRUE(fading.deleted);
    EXPECT_EQ(1, scheduler.TaskCount());
    scheduler.RunDue(1000);
    EXPECT_EQ(1u, follower.steps.size());
}

}  // namespace
