// Address space the program keeps out of use on purpose: the ranges of freed blocks whose
// addresses scripts may still hold (game/script/handed_memory.*) stay reserved, so that such an
// address names no one's data. When an allocation finds no room for want of address space, the
// owner of those ranges is asked to give the oldest back and the allocation tries again:
// operator new through OnNewFailure, the handler the program's start-up installs, and the
// engine's own large buffers (pictures, screens) through Retrying.
//
// A range given back to the system is remembered as such: a word a script kept may still point
// there, so a plug-in's image, whose texts scripts read, is loaded elsewhere
// (framework/plugins/plugin_module.*). Safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kept_address_space {

// Gives back kept ranges, the oldest first, until some address space went back to the system:
// false when it keeps none that could.
using Releaser = bool (*)();

// The owner of the kept ranges (null: none). Answers the one it replaces, for a caller that
// puts it back.
Releaser SetReleaser(Releaser releaser);
// The owner now set.
Releaser CurrentReleaser();

// Asks the owner for address space: true when some went back to the system.
bool GiveBackOldest();

// Calls `allocate` until it answers something other than null, or the owner has nothing left
// to give back; answers its last answer.
template <class Allocate>
auto Retrying(Allocate allocate) -> decltype(allocate()) {
    for (;;) {
        auto got = allocate();
        if (got || !GiveBackOldest()) return got;
    }
}

// A std::new_handler: gives back kept address space so that operator new tries again, or
// throws std::bad_alloc when there is none to give.
void OnNewFailure();

// The owner gave [start, end) back to the system.
void NoteGivenBack(std::uintptr_t start, std::uintptr_t end);
// Whether any byte of [start, end) lies in a range given back.
bool GivenBack(std::uintptr_t start, std::uintptr_t end);

// Holds the free stretches of the ranges given back reserved while it lives, so that what is mapped
// meanwhile (a DLL's image) lands elsewhere.
class GivenBackHeld {
public:
    GivenBackHeld();
    ~GivenBackHeld();
    GivenBackHeld(const GivenBackHeld&) = delete;
    GivenBackHeld& operator=(const GivenBackHeld&) = delete;

    // Reserves the stretches that came free since (an image unloaded there).
    void HoldFreeRanges();

private:
    std::vector<void*> m_held;  // held: own (the reservations it made, released by the destructor)
};

}  // namespace kept_address_space
