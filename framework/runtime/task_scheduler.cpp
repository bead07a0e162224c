/*
 * Keeps a queue of tasks it owns, steps those whose due time has come and deletes those that are
 * over. RunDue and RunDueCatchUp both go through RunWith and differ in how they treat missed
 * periods. A task may call back into the scheduler, so steps, pauses and endings happen under a
 * Walk, which raises a depth count. While that count is above zero a nested run does nothing and
 * Clear only marks tasks, so no node vanishes under a loop. A cancelled task therefore stays
 * queued, marked finished, until a later run deletes it.
 */
#include "framework/interfaces/task_scheduling.h"

#include <iterator>

#include "framework/util/kind_taken.h"
#include "framework/runtime/time_span.h"
#include "framework/util/lookup_report.h"

namespace {

// A negative kind matches every task; the test comes first, so the task is then not asked for its
// kind.
bool OfKind(ScheduledTask* task, std::int32_t kind) { return kind < 0 || lookup_report::KindTaken(task, task->Kind()) == kind; }

}  // namespace

// Marks the scheduler as busy for as long as it lives. Walks nest, hence a count rather than a
// flag: an inner walk that ends must not make the outer one look finished.
class TaskScheduler::Walk {
public:
    explicit Walk(TaskScheduler& scheduler) : m_scheduler(scheduler) { ++m_scheduler.m_walkDepth; }
    ~Walk() { --m_scheduler.m_walkDepth; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Calls visit(it) for every task queued when the walk began; visit moves `it` on (past
    // the node it may have erased). Tasks added meanwhile wait for the next walk.
    template <class Visit>
    void ForEachQueued(Visit visit) {
        TaskList& tasks = m_scheduler.m_tasks;
        if (tasks.empty()) return;
        const TaskList::iterator last = std::prev(tasks.end());
        for (TaskList::iterator it = tasks.begin();;) {
            // Compared before the visit, because the visit may erase this very node and leave
            // nothing to compare with.
            const bool atLast = it == last;
            visit(it);
            if (atLast) return;
        }
    }

private:
    TaskScheduler& m_scheduler;
};

TaskScheduler::TaskScheduler(Clock& clock) : m_clock(clock) {}

TaskScheduler::~TaskScheduler() {
    // Held through the whole teardown, so that a task's destructor calling back cannot start a
    // run. Each task leaves the list before it is deleted and can no longer be found there.
    Walk walk(*this);
    while (!m_tasks.empty()) {
        ScheduledTask* task = m_tasks.front();
        m_tasks.pop_front();
        Delete(task);
    }
}

void* XM_METHOD TaskScheduler::DeletingDestructor(std::uint32_t flags) {
    this->~TaskScheduler();
    if (flags & xm::kDeleteMemory) ::operator delete(this);
    return this;
}

// Takes over the task only when it answers kAdded; on a refusal the task stays with the caller. A
// count of 0 means no limit on the steps.
std::int32_t TaskScheduler::Add(ScheduledTask* task, TimeSpan delay, TimeSpan period, std::uint32_t count) {
    if (!task) return kNullTask;
    if (delay.IsEndless() || period.IsEndless()) return kRefusedSpan;
    // A counted task's last step comes after its delay and count - 1 periods: one length, refused
    // past the longest span as any of its parts would be.
    if (count != 0) {
        // With a delay of 100, a period of 50 and a count of 3, the last step is due at 100 + 2 *
        // 50 = 200, and that sum has to fit one span.
        const std::optional<TimeSpan> periods = period.Times(count - 1);
        if (!periods || !SpanInParts<2>::Of({delay, *periods})) return kRefusedSpan;
    }
    // A cancelled task that no run has removed yet still counts as queued, so adding it again is
    // refused.
    if (Contains(task)) return kAlreadyQueued;
    task->m_key = task;
    task->m_dueTime = m_clock.Now().After(delay);
    task->m_period = period.Ms();
    task->m_count = count;
    m_tasks.push_back(task);
    return kAdded;
}

std::int32_t XM_METHOD TaskScheduler::AddWords(ScheduledTask* task, std::uint32_t delay, std::uint32_t period,
                                               std::uint32_t count) {
    const std::optional<TimeSpan> delaySpan = TimeSpan::FromWord(static_cast<std::int32_t>(delay));
    const std::optional<TimeSpan> periodSpan = TimeSpan::FromWord(static_cast<std::int32_t>(period));
    if (!task) return kNullTask;
    if (!delaySpan || !periodSpan) return kRefusedSpan;
    return Add(task, *delaySpan, *periodSpan, count);
}

bool XM_METHOD TaskScheduler::Cancel(const void* key) {
    const std::uint32_t word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    Walk walk(*this);
    for (ScheduledTask* task : m_tasks) {
        if (task->m_key == key && !task->m_finished) {
            lookup_report::Found(word, true);
            // Only ends the task; the node stays in the list, and the next run that gets to it
            // erases and deletes it.
            EndFromOutside(task);
            return true;
        }
    }
    lookup_report::Found(word, false);
    return false;
}

void XM_METHOD TaskScheduler::CancelKind(std::int32_t kind) {
    Walk walk(*this);
    walk.ForEachQueued([&](TaskList::iterator& it) {
        ScheduledTask* task = *it++;
        // A negative kind is no wildcard here, unlike in PauseKind and ResumeKind: it is compared
        // as it stands.
        if (!task->m_finished && lookup_report::KindTaken(task, task->Kind()) == kind) EndFromOutside(task);
    });
}

void XM_METHOD TaskScheduler::Clear() {
    if (m_walkDepth > 0) {
        // Reached from a task that the scheduler is calling: the walk in progress still uses
        // the list, so the tasks are only ended here and the next run removes them.
        Walk walk(*this);
        walk.ForEachQueued([&](TaskList::iterator& it) {
            ScheduledTask* task = *it++;
            if (!task->m_finished) EndFromOutside(task);
        });
        return;
    }
    Walk walk(*this);
    TaskList doomed;
    // The tasks are moved out first, so one that Finish or a destructor adds meanwhile lands in
    // the emptied m_tasks and survives the clearing.
    doomed.swap(m_tasks);
    while (!doomed.empty()) {
        ScheduledTask* task = doomed.front();
        doomed.pop_front();
        // A task already ended from outside had its Finish then and must not get it twice.
        if (!task->m_finished) {
            task->ClearOwnerPointer();
            task->Finish();
        }
        Delete(task);
    }
}

bool XM_METHOD TaskScheduler::Contains(const void* key) {
    const std::uint32_t word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    for (ScheduledTask* task : m_tasks) {
        if (task->m_key == key) {
            lookup_report::Found(word, true);
            return true;
        }
    }
    lookup_report::Found(word, false);
    return false;
}

void TaskScheduler::SetNextTime(ScheduledTask* task, TimeSpan delay) {
    if (!delay.IsEndless() && Find(task) != m_tasks.end()) task->m_dueTime = m_clock.Now().After(delay);
}

void XM_METHOD TaskScheduler::SetNextTimeWords(ScheduledTask* task, std::uint32_t delay) {
    if (const std::optional<TimeSpan> span = TimeSpan::FromWord(static_cast<std::int32_t>(delay))) {
        SetNextTime(task, *span);
    }
}

bool XM_METHOD TaskScheduler::Pause(ScheduledTask* task) {
    if (Find(task) == m_tasks.end()) return false;
    Walk walk(*this);
    task->Pause(m_clock.Milliseconds());
    return true;
}

void XM_METHOD TaskScheduler::PauseKind(std::int32_t kind) {
    // Read once, so that all tasks paused by this call share the same moment.
    const std::uint32_t now = m_clock.Milliseconds();
    Walk walk(*this);
    walk.ForEachQueued([&](TaskList::iterator& it) {
        ScheduledTask* task = *it++;
        if (OfKind(task, kind)) task->Pause(now);
    });
}

bool XM_METHOD TaskScheduler::Resume(ScheduledTask* task) {
    if (Find(task) == m_tasks.end()) return false;
    Walk walk(*this);
    task->Resume(m_clock.Milliseconds());
    return true;
}

void XM_METHOD TaskScheduler::ResumeKind(std::int32_t kind) {
    const std::uint32_t now = m_clock.Milliseconds();
    Walk walk(*this);
    walk.ForEachQueued([&](TaskList::iterator& it) {
        ScheduledTask* task = *it++;
        if (OfKind(task, kind)) task->Resume(now);
    });
}

void XM_METHOD TaskScheduler::RunDueCatchUp(std::uint32_t now) {
    // Answers true when the task is over. Due at 100 with a period of 50 and now at 210, it steps
    // for 100, 150 and 200, then stops with 250 as the next due time. Each of these steps is
    // passed the same now, not its own due time.
    RunWith(now, [](ScheduledTask* task, TimePoint now) {
        for (;;) {
            if (task->Step(now.ClockWord()) != 0 || task->m_finished) return true;
            if (task->m_count != 0 && --task->m_count == 0) return true;
            const TimeSpan period = task->PeriodSpan();
            // Without a period the due time would never move past now and the loop would not end;
            // such a task gets one step per run. A task that paused itself in its step is not
            // caught up further.
            if (period.IsZero() || task->m_pauseCount > 0) return false;
            task->m_dueTime = task->m_dueTime.After(period);
            if (!now.HasReached(task->m_dueTime)) return false;
        }
    });
}

void XM_METHOD TaskScheduler::RunDue(std::uint32_t now) {
    // Due at 100 with a period of 50 and now at 210, the task steps once; 150 has passed as well,
    // so the next due time becomes 210 + 50 = 260.
    RunWith(now, [](ScheduledTask* task, TimePoint now) {
        if (task->Step(now.ClockWord()) != 0 || task->m_finished) return true;
        const bool countedOut = task->m_count != 0 && --task->m_count == 0;
        const TimeSpan period = task->PeriodSpan();
        if (!period.IsZero()) {
            task->m_dueTime = task->m_dueTime.After(period);
            // Missed periods are dropped, not caught up.
            if (now.HasReached(task->m_dueTime)) task->m_dueTime = now.After(period);
        }
        return countedOut;
    });
}

ScheduledTask* TaskScheduler::FindByKind(std::int32_t kind) {
    for (ScheduledTask* task : m_tasks) {
        if (!task->m_finished && lookup_report::KindTaken(task, task->Kind()) == kind) return task;
    }
    return nullptr;
}

// The pointers stay owned by the scheduler, and a later run or Clear may delete the tasks behind
// them.
std::vector<ScheduledTask*> TaskScheduler::TasksOfKind(std::int32_t kind) {
    std::vector<ScheduledTask*> found;
    for (ScheduledTask* task : m_tasks) {
        if (!task->m_finished && lookup_report::KindTaken(task, task->Kind()) == kind) found.push_back(task);
    }
    return found;
}

template <class StepDue>
void TaskScheduler::RunWith(std::uint32_t nowWord, StepDue stepDue) {
    // A run from inside a task that this scheduler is calling would step tasks twice and
    // remove nodes under the walk in progress.
    if (m_walkDepth > 0) return;
    // A word of 0 stands for the present clock time. All tasks of the run are measured against
    // this one moment, however long their steps take.
    const TimePoint now = nowWord == 0 ? m_clock.Now() : TimePoint::FromClock(nowWord);
    Walk walk(*this);
    walk.ForEachQueued([&](TaskList::iterator& it) {
        ScheduledTask* task = *it;
        bool finished = task->m_finished;
        // Pausing holds back only the step: a paused task that was ended is still removed below.
        if (!finished && task->m_pauseCount == 0 && now.HasReached(task->m_dueTime)) {
            finished = stepDue(task, now);
        }
        if (!finished) {
            ++it;
            return;
        }
        task->m_finished = true;
        // Out of the list before it is deleted, so a lookup made from its destructor does not meet
        // it. Finish is not called on this path; it belongs to tasks ended from outside.
        it = m_tasks.erase(it);
        Delete(task);
    });
}

// Compares addresses only and reads nothing through the argument, so it can be asked about a task
// that has already been deleted.
TaskScheduler::TaskList::iterator TaskScheduler::Find(const ScheduledTask* task) {
    for (TaskList::iterator it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (*it == task) return it;
    }
    return m_tasks.end();
}

void TaskScheduler::EndFromOutside(ScheduledTask* task) {
    task->ClearOwnerPointer();
    // Set before Finish, so that a Cancel or Clear made from inside Finish passes over this task
    // instead of ending it again.
    task->m_finished = true;
    task->Finish();
}

void TaskScheduler::Delete(ScheduledTask* task) { task->DeletingDestructor(xm::kDeleteMemory); }
