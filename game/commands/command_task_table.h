// CommandTaskTable: for every task a command started on a task scheduler, the listed objects
// (surfaces by either face, sprites, drawables, fonts, animation data) the task uses, so that
// no task runs on after an object it uses was deleted: before the screen device deletes a listed
// object, its deletion notice reaches the table, which cancels every task using the object (the
// task reaches its end state while the object is still whole, and the scheduler deletes it at
// its next run). The listener that relays the notices is set up with the command's screen
// device (device_command_services.h).
//
// The table registers itself as each entered task's owner (ScheduledTask::SetOwner), so an
// entry knows when its task was cancelled, cleared or deleted, whoever did it, and a later task
// at a freed task's address never inherits the old entry. A task has one owner slot: a command
// enters only tasks nobody else holds through SetOwner.
//
// A task another holder keeps through its own owner slot (the scenario frame's layer effects,
// each in the frame's handle) is entered as held there: the table never becomes its owner, and
// its entry lives while that slot still names the task. The holder forgets its slot
// (ForgetHolder) before the slot's storage goes.
//
// Entries also say whether the task is an effect that command 218 made, which is how the effect
// commands tell an effect word from any other task's.
//
// Used on the thread that runs the scripts (the screen device's notices come from there too).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

class ScheduledTask;
class TaskScheduler;

class CommandTaskTable final {
public:
    CommandTaskTable() = default;
    ~CommandTaskTable();
    CommandTaskTable(const CommandTaskTable&) = delete;
    CommandTaskTable& operator=(const CommandTaskTable&) = delete;

    // Enters a task that a command started (or is about to start) on the scheduler; entering
    // it again only adds what is new. isEffect marks an effect of command 218.
    void EnterTask(TaskScheduler& scheduler, ScheduledTask* task, bool isEffect = false);
    // Enters a task whose owner slot (ScheduledTask::SetOwner) is heldAt, which names the task
    // now; the entry ends when the slot no longer holds what it holds now.
    void EnterHeldTask(TaskScheduler& scheduler, ScheduledTask* task, void* const* heldAt);
    // Drops the entries held through that slot, without reading it.
    void ForgetHolder(const void* heldAt);
    // Records that the task uses the object with that word: a listed object's address (either
    // face of a texture) or a screen's back buffer. Nothing for 0 or a task not entered.
    void AddObject(const ScheduledTask* task, std::uint32_t objectWord);
    // Takes the task out of the table (it forgets the table as its owner); for a task that never
    // started.
    void ForgetTask(const ScheduledTask* task);
    // Cancels every live task that uses the object; the number cancelled.
    std::int32_t CancelUsersOf(std::uint32_t objectWord);

    // The live entered task that the word names, or null (compared as a key, never touched).
    ScheduledTask* FindTask(std::uint32_t taskWord);
    // The same for an effect of command 218.
    ScheduledTask* FindEffect(std::uint32_t effectWord);
    bool Uses(std::uint32_t taskWord, std::uint32_t objectWord);
    // Entries whose tasks are still alive (ended ones are dropped first).
    std::int32_t LiveCount();
    // Lets go of every task (each one forgets the table as its owner).
    void Clear();

private:
    struct Entry {
        // Written null by the task when it is cancelled, cleared or deleted.
        ScheduledTask* task = nullptr;  // held: owner-slot
        TaskScheduler* scheduler = nullptr;
        bool isEffect = false;
        std::vector<std::uint32_t> objects;
        // A held entry: its holder's slot, and what the slot held when the task was entered.
        // Its owner has the table forget it (ForgetHolder) before the slot goes. held: owner-ends
        void* const* heldAt = nullptr;
        const void* heldValue = nullptr;  // held: key
    };
    // Whether the entry's task has not ended: a held entry's task may be gone with only its
    // holder's slot emptied, so the task is not read before the slot was.
    static bool Alive(const Entry& entry);
    Entry* Live(std::uint32_t taskWord);
    void DropEnded();

    std::list<Entry> m_entries;
};

// The program's table.
CommandTaskTable& CommandTasks();
