#include "game/script/handed_memory.h"

#include <windows.h>

#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <new>

#include "framework/runtime/recursive_lock.h"

namespace {

constexpr std::size_t kAlignment = 16;
// Room is reserved an arena at a time; a larger block gets an arena of its own size.
constexpr std::size_t kArenaBytes = 1u << 20;
constexpr std::size_t kReservationGrain = 1u << 16;
// A freed block waits until this much more has been freed after it before its room serves
// again, so that a word a script kept is refused for a while rather than naming the next text.
constexpr std::size_t kQuarantineBytes = 1u << 20;
constexpr int kFreedByte = 0xDD;

std::size_t RoundUp(std::size_t size, std::size_t grain) { return (size + grain - 1) / grain * grain; }

struct Arenas {
    RecursiveLock lock;
    // start -> end of each reservation.
    std::map<std::uintptr_t, std::uintptr_t> reserved;
    // Free ranges: start -> size, and size -> start for the best fit.
    std::map<std::uintptr_t, std::size_t> freeByStart;
    std::multimap<std::size_t, std::uintptr_t> freeBySize;
    // Live blocks: start -> size.
    std::map<std::uintptr_t, std::size_t> live;
    // Freed blocks not yet free, oldest first, and their bytes.
    std::deque<std::pair<std::uintptr_t, std::size_t>> quarantine;
    std::size_t quarantined = 0;

    void AddFree(std::uintptr_t start, std::size_t size) {
        freeByStart[start] = size;
        freeBySize.emplace(size, start);
    }
    void RemoveFree(std::map<std::uintptr_t, std::size_t>::iterator at) {
        auto [first, last] = freeBySize.equal_range(at->second);
        for (; first != last; ++first) {
            if (first->second == at->first) {
                freeBySize.erase(first);
                break;
            }
        }
        freeByStart.erase(at);
    }
    bool SameReservation(std::uintptr_t a, std::uintptr_t b) const {
        auto at = reserved.upper_bound(a);
        return at != reserved.begin() && b < std::prev(at)->second;
    }
};

// Built on first use and never destroyed: copies are freed by owners that go at exit.
Arenas& TheArenas() {
    static Arenas* arenas = new Arenas;
    return *arenas;
}

bool Reserve(Arenas& arenas, std::size_t need) {
    const std::size_t size = RoundUp(need > kArenaBytes ? need : kArenaBytes, kReservationGrain);
    void* const base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    try {
        arenas.reserved[start] = start + size;
        arenas.AddFree(start, size);
    } catch (const std::bad_alloc&) {
        arenas.reserved.erase(start);
        VirtualFree(base, 0, MEM_RELEASE);
        return false;
    }
    return true;
}

// Makes a block's room free, joined with its free neighbours in the same reservation so that
// large blocks find room. A reservation whose room is then all free goes back to the system, so
// that a game's peak of script blocks, files and modules does not stay taken from its pictures
// and saves: true then.
bool Release(Arenas& arenas, std::uintptr_t start, std::size_t size) {
    auto after = arenas.freeByStart.lower_bound(start);
    if (after != arenas.freeByStart.end() && after->first == start + size && arenas.SameReservation(start, after->first)) {
        size += after->second;
        arenas.RemoveFree(after);
    }
    auto before = arenas.freeByStart.lower_bound(start);
    if (before != arenas.freeByStart.begin()) {
        --before;
        if (before->first + before->second == start && arenas.SameReservation(before->first, start)) {
            start = before->first;
            size += before->second;
            arenas.RemoveFree(before);
        }
    }
    const auto reservation = arenas.reserved.find(start);
    if (reservation != arenas.reserved.end() && reservation->second == start + size) {
        arenas.reserved.erase(reservation);
        VirtualFree(reinterpret_cast<void*>(start), 0, MEM_RELEASE);
        return true;
    }
    try {
        arenas.AddFree(start, size);
    } catch (const std::bad_alloc&) {
        // The range stays out of use: still handed memory, still refused.
    }
    return false;
}

}  // namespace

namespace handed_memory {

void* Allocate(std::size_t size) {
    if (size > SIZE_MAX - kReservationGrain) return nullptr;
    const std::size_t need = RoundUp(size ? size : 1, kAlignment);
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    try {
        auto fit = arenas.freeBySize.lower_bound(need);
        // A new reservation comes zeroed: writing its pages would only commit them at once.
        bool zeroed = false;
        if (fit == arenas.freeBySize.end()) {
            if (!Reserve(arenas, need)) return nullptr;
            fit = arenas.freeBySize.lower_bound(need);
            zeroed = true;
        }
        const std::uintptr_t start = fit->second;
        const std::size_t room = fit->first;
        arenas.RemoveFree(arenas.freeByStart.find(start));
        arenas.live[start] = need;
        if (room > need) arenas.AddFree(start + need, room - need);
        void* const block = reinterpret_cast<void*>(start);
        if (!zeroed) std::memset(block, 0, need);
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Free(void* block) {
    if (!block) return;
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    const auto found = arenas.live.find(reinterpret_cast<std::uintptr_t>(block));
    if (found == arenas.live.end()) return;
    const std::pair<std::uintptr_t, std::size_t> freed(found->first, found->second);
    arenas.live.erase(found);
    try {
        arenas.quarantine.push_back(freed);
    } catch (const std::bad_alloc&) {
        // The range stays out of use: still handed memory, still refused.
        std::memset(block, kFreedByte, freed.second);
        return;
    }
    arenas.quarantined += freed.second;
    bool returned = false;
    while (arenas.quarantined > kQuarantineBytes) {
        const auto [start, size] = arenas.quarantine.front();
        arenas.quarantine.pop_front();
        arenas.quarantined -= size;
        const bool whole = Release(arenas, start, size);
        if (start == freed.first) returned = whole;
    }
    // The bytes stay readable to the program while their room is kept: overwritten, a read past
    // the free (the engine's own) finds no old text or number that passes for the one it had.
    if (!returned) std::memset(block, kFreedByte, freed.second);
}

const LoadedBlockMemory& ForLoadedFiles() {
    static const LoadedBlockMemory memory{&Allocate, &Free};
    return memory;
}

bool Holds(std::uintptr_t address) {
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    return arenas.SameReservation(address, address);
}

std::uintptr_t NextAbove(std::uintptr_t address) {
    Arenas& arenas = TheArenas();
    ScopedLock hold(arenas.lock);
    const auto above = arenas.reserved.upper_bound(address);
    return above == arenas.reserved.end() ? 0 : above->first;
}

}  // namespace handed_memory
