/*
 * Tracks running tasks in a list of entries and cancels those that use an object about to go. An
 * entry counts as live by one of two tests: its own task pointer, which the task clears as its
 * owner slot, or another holder's slot that still has the value seen at entry. Words from scripts
 * are compared with the addresses of live entries and not dereferenced. Ended entries stay in the
 * list until DropEnded runs, so lookups test each entry for life themselves.
 */
#include "game/commands/command_task_table.h"

#include <algorithm>
#include <utility>

#include "framework/interfaces/task_scheduling.h"
#include "framework/util/lookup_report.h"

namespace {

// Task addresses are reduced to the 32-bit form in which scripts hold them, so both sides of a
// comparison have the same width.
std::uint32_t WordOf(const void* object) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}

}  // namespace

CommandTaskTable::~CommandTaskTable() { Clear(); }

void CommandTaskTable::EnterTask(TaskScheduler& scheduler, ScheduledTask* task, bool isEffect) {
    if (!task) return;
    DropEnded();
    if (Entry* const entry = Live(WordOf(task))) {
        // The effect mark can be gained but not lost: entering an effect again with the default
        // false leaves it an effect.
        entry->isEffect = entry->isEffect || isEffect;
        return;
    }
    // The entry must be in the list before its task field is handed out as the owner slot. List
    // nodes do not move when others are added or removed, so that address holds until this entry
    // is erased; a vector would break it.
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    entry.task = task;
    entry.scheduler = &scheduler;
    entry.isEffect = isEffect;
    task->SetOwner(&entry.task);
}

void CommandTaskTable::EnterHeldTask(TaskScheduler& scheduler, ScheduledTask* task, void* const* heldAt) {
    if (!task || !heldAt || !*heldAt) return;
    // A slot holds one task at a time: an entry through it is of an earlier task, which may have
    // had this task's address.
    ForgetHolder(heldAt);
    DropEnded();
    if (Live(WordOf(task))) return;
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    entry.task = task;
    entry.scheduler = &scheduler;
    entry.heldAt = heldAt;
    entry.heldValue = *heldAt;
}

void CommandTaskTable::ForgetHolder(const void* heldAt) {
    if (!heldAt) return;
    // Just the slot's address is compared, so this also works when what the slot holds is already
    // stale.
    m_entries.remove_if([heldAt](const Entry& entry) { return entry.heldAt == heldAt; });
}

void CommandTaskTable::AddObject(const ScheduledTask* task, std::uint32_t objectWord) {
    if (objectWord == 0) return;
    Entry* const entry = Live(WordOf(task));
    if (!entry) return;
    if (std::find(entry->objects.begin(), entry->objects.end(), objectWord) == entry->objects.end()) {
        entry->objects.push_back(objectWord);
    }
}

void CommandTaskTable::ForgetTask(const ScheduledTask* task) {
    Entry* const entry = Live(WordOf(task));
    if (!entry) return;
    // Ownership is dropped only if the task still names this entry's slot, so another owner's
    // claim is left alone. It comes before the erase, since the task would otherwise keep an
    // address inside a freed entry.
    if (!entry->heldAt && entry->task->IsOwnedThrough(&entry->task)) entry->task->DropOwner();
    entry->task = nullptr;
    DropEnded();
}

std::int32_t CommandTaskTable::CancelUsersOf(std::uint32_t objectWord) {
    if (objectWord == 0) return 0;
    DropEnded();
    // Gathered first: a task that ends writes its entry's slot, and its Finish may start or end
    // other tasks.
    std::vector<std::pair<TaskScheduler*, ScheduledTask*>> users;
    for (const Entry& entry : m_entries) {
        if (Alive(entry) && std::find(entry.objects.begin(), entry.objects.end(), objectWord) != entry.objects.end()) {
            users.emplace_back(entry.scheduler, entry.task);
        }
    }
    std::int32_t cancelled = 0;
    for (const auto& user : users) {
        // Compared as a key: a task that an earlier cancel's Finish ended is not touched.
        if (user.first->Cancel(user.second)) ++cancelled;
    }
    DropEnded();
    return cancelled;
}

ScheduledTask* CommandTaskTable::FindTask(std::uint32_t taskWord) {
    Entry* const entry = Live(taskWord);
    // Zero means no task was named, so it is not reported as a failed lookup.
    if (taskWord != 0) lookup_report::Found(taskWord, entry != nullptr);
    return entry ? entry->task : nullptr;
}

ScheduledTask* CommandTaskTable::FindEffect(std::uint32_t effectWord) {
    Entry* const entry = Live(effectWord);
    if (effectWord != 0) lookup_report::Found(effectWord, entry != nullptr);
    return entry && lookup_report::Kind(effectWord, entry->isEffect) ? entry->task : nullptr;
}

bool CommandTaskTable::Uses(std::uint32_t taskWord, std::uint32_t objectWord) {
    Entry* const entry = Live(taskWord);
    return entry && std::find(entry->objects.begin(), entry->objects.end(), objectWord) != entry->objects.end();
}

std::int32_t CommandTaskTable::LiveCount() {
    DropEnded();
    return static_cast<std::int32_t>(m_entries.size());
}

void CommandTaskTable::Clear() {
    // Each owned task must let go of its slot before the entries are freed, or its later end would
    // write into freed memory. Held entries have given no slot to their task and need no such
    // step.
    for (Entry& entry : m_entries) {
        if (!entry.heldAt && entry.task && entry.task->IsOwnedThrough(&entry.task)) entry.task->DropOwner();
    }
    m_entries.clear();
}

CommandTaskTable::Entry* CommandTaskTable::Live(std::uint32_t taskWord) {
    if (taskWord == 0) return nullptr;
    for (Entry& entry : m_entries) {
        if (Alive(entry) && WordOf(entry.task) == taskWord) return &entry;
    }
    return nullptr;
}

bool CommandTaskTable::Alive(const Entry& entry) {
    // For a held entry the holder's slot decides: if it held address A at entry and now holds null
    // or B, the entry is dead although its task field is still set.
    return entry.task && (!entry.heldAt || *entry.heldAt == entry.heldValue);
}

void CommandTaskTable::DropEnded() {
    m_entries.remove_if([](const Entry& entry) { return !Alive(entry); });
}

CommandTaskTable& CommandTasks() {
    static CommandTaskTable table;
    return table;
}
